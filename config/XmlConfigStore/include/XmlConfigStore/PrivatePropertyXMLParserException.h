#pragma once

// CPrivatePropertyXMLParserException: thrown when private property XML text cannot be parsed
// (not well-formed, not valid UTF-8, or declaring a document type). The reason is in the
// error line logged just before it is thrown.

#include <exception>

class CPrivatePropertyXMLParserException : public std::exception {
public:
    const char* what() const noexcept override { return "CPrivatePropertyXMLParserException"; }
};
