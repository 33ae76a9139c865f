#pragma once

// CXmlConfigStoreException: thrown when the XML platform cannot be initialised and when a
// configuration file cannot be read (schema not loadable, file missing, unreadable or not
// well-formed, or declaring a document type). It carries no message of its own: the reason is
// in the error line logged just before it is thrown.

#include <exception>

class CXmlConfigStoreException : public std::exception {
public:
    const char* what() const noexcept override { return "CXmlConfigStoreException"; }
};
