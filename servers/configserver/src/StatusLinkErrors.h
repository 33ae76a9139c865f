#pragma once

// The status link has no connected Status Server: the text names the connection.

#include <Brantel/BTLException.h>

#include <string>

class CStatusLinkDownException : public btl::BTLException {
public:
    explicit CStatusLinkDownException(const std::string& connection)
        : text_("CClientConnectorDisconnectedException: Endpoint [" + connection +
                "] not available") {}
    const char* what() const noexcept override { return text_.c_str(); }

private:
    std::string text_;
};
