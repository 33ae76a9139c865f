#pragma once

// The exceptions of the Calcetta expression engine. The core data model throws the same
// classes from its value operations (NumericOverflow, CannotConvert, DivideByZero), so that an
// expression's evaluation reports them as its own and clients catch them by class. The
// classes live wholly in this header.

#include <Brantel/BTLException.h>

#include <string>

namespace nvl::calcetta {

// The engine found its own state inconsistent.
class CalcettaException : public btl::BTLException {
public:
    CalcettaException() = default;
    const char* what() const noexcept override {
        return "Internal Calcetta Error. Please report this to technical support.";
    }
};

class DivideByZero : public CalcettaException {
public:
    const char* what() const noexcept override { return "Divide by zero"; }
};

class OutOfRange : public CalcettaException {
public:
    const char* what() const noexcept override { return "Out of Range"; }
};

// A floating-point result is infinite or not a number when it is stored into a value.
class NumericOverflow : public CalcettaException {
public:
    const char* what() const noexcept override { return "Numeric Overflow"; }
};

// A Calcetta exception whose message is a fixed lead text, then ": " and a detail when one is
// given (a null detail gives the lead text alone).
class CalcettaDetailException : public CalcettaException {
public:
    const char* what() const noexcept override { return m_message.c_str(); }

protected:
    CalcettaDetailException(const char* lead, const char* detail)
        : m_message(btl::detail::DetailText(lead, detail)) {}

private:
    std::string m_message;
};

// An operand or argument cannot be coerced to the type an operator or function needs; the
// detail is the raw text of the value that failed to convert.
class CannotConvert : public CalcettaDetailException {
public:
    explicit CannotConvert(const char* text = nullptr)
        : CalcettaDetailException("Cannot convert string to the desired type", text) {}
    explicit CannotConvert(const std::string& text) : CannotConvert(text.c_str()) {}
};

// A field lookup does not know the name.
class FieldNotFound : public CalcettaDetailException {
public:
    explicit FieldNotFound(const char* name = nullptr)
        : CalcettaDetailException("Field not found", name) {}
    explicit FieldNotFound(const std::string& name) : FieldNotFound(name.c_str()) {}
};

// Raised by an expression's own Raise function.
class UserException : public CalcettaDetailException {
public:
    explicit UserException(const char* text = nullptr)
        : CalcettaDetailException("User Exception", text) {}
    explicit UserException(const std::string& text) : UserException(text.c_str()) {}
};

}  // namespace nvl::calcetta
