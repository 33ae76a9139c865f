#pragma once

// CPrivatePropertyValidationException: thrown by a property block whose stored settings fail
// the block's own check (for example a configuration string whose checksum does not match),
// so that callers can tell invalid content apart from text that is not XML
// (CPrivatePropertyXMLParserException).

#include <exception>
#include <string>

class CPrivatePropertyValidationException : public std::exception {
public:
    // The message is "XML property validation error", followed by ": " and `detail` when
    // `detail` is not null. Never throws: when memory runs out, the message holds what was
    // built so far.
    explicit CPrivatePropertyValidationException(const char* detail = nullptr) noexcept;
    CPrivatePropertyValidationException(const CPrivatePropertyValidationException& other) noexcept;
    CPrivatePropertyValidationException& operator=(
        const CPrivatePropertyValidationException& other) noexcept;
    ~CPrivatePropertyValidationException() override;

    const char* what() const noexcept override;

private:
    std::string m_message;
};
