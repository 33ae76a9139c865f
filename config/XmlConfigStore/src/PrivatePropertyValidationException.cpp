#include "XmlConfigStore/PrivatePropertyValidationException.h"

CPrivatePropertyValidationException::CPrivatePropertyValidationException(
    const char* detail) noexcept {
    try {
        m_message = "XML property validation error";
        if (detail != nullptr) {
            m_message += ": ";
            m_message += detail;
        }
    } catch (...) {
        // Out of memory: keep the part of the message built so far.
    }
}

CPrivatePropertyValidationException::CPrivatePropertyValidationException(
    const CPrivatePropertyValidationException& other) noexcept
    : std::exception(other) {
    try {
        m_message = other.m_message;
    } catch (...) {
    }
}

CPrivatePropertyValidationException& CPrivatePropertyValidationException::operator=(
    const CPrivatePropertyValidationException& other) noexcept {
    if (this != &other) {
        std::exception::operator=(other);
        try {
            m_message = other.m_message;
        } catch (...) {
        }
    }
    return *this;
}

CPrivatePropertyValidationException::~CPrivatePropertyValidationException() = default;

const char* CPrivatePropertyValidationException::what() const noexcept {
    return m_message.c_str();
}
