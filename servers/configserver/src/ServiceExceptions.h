#pragma once

// Start-up failures of the Configuration Server: the text is the class name, then ": " and
// the detail when there is one.

#include <Brantel/BTLException.h>

#include <string>

class ServiceInitialiseException : public btl::BTLException {
public:
    explicit ServiceInitialiseException(const std::string& message = std::string())
        : text_(message.empty() ? "ServiceInitialiseException"
                                : "ServiceInitialiseException: " + message) {}
    const char* what() const noexcept override { return text_.c_str(); }

private:
    std::string text_;
};
