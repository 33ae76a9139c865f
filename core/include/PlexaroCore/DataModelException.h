#pragma once

// The base of every exception of the data model. Unlike the utility library's exceptions it
// derives from std::exception directly. Its message is a fixed base text followed, when a
// detail is given, by ": " and the detail; what() returns the message. Copies copy the message.
//
// Declare a kind with one of the macros below, inside namespace nvldata:
//   NVLDATA_DETAIL_EXCEPTION(Name, Base, "base text")  built from an optional detail
//   NVLDATA_FIXED_EXCEPTION(Name, Base, "base text")   built without a detail

#include <exception>
#include <string>

namespace nvldata {

class CDataModelException : public std::exception {
public:
    CDataModelException() : CDataModelException("CDataModelException", nullptr, 0) {}
    const char* what() const noexcept override { return m_message.c_str(); }

protected:
    // The int only keeps this apart from the public constructors of the derived kinds.
    CDataModelException(const char* base, const char* detail, int) {
        try {
            m_message = base;
            if (detail != nullptr) {
                m_message += ": ";
                m_message += detail;
            }
        } catch (...) {
            // Out of memory while composing: keep what was built.
        }
    }

private:
    std::string m_message;
};

}  // namespace nvldata

#define NVLDATA_DETAIL_EXCEPTION(Name, Base, Text)                                 \
    class Name : public Base {                                                     \
    public:                                                                        \
        explicit Name(const char* detail = nullptr) : Base(Text, detail, 0) {}     \
        explicit Name(const std::string& detail) : Name(detail.c_str()) {}         \
                                                                                   \
    protected:                                                                     \
        Name(const char* base, const char* detail, int) : Base(base, detail, 0) {} \
    };

#define NVLDATA_FIXED_EXCEPTION(Name, Base, Text)                                  \
    class Name : public Base {                                                     \
    public:                                                                        \
        Name() : Base(Text, nullptr, 0) {}                                         \
                                                                                   \
    protected:                                                                     \
        Name(const char* base, const char* detail, int) : Base(base, detail, 0) {} \
    };
