#pragma once

// The exceptions of the named containers (nvlcmn::TContainer) and of the typed property sets
// (nvlcmn::TPropertySet) of the data and configuration models. All derive from
// btl::BTLException.
//
// A container exception holds its text, built when it is thrown: the class name and, when an
// item name is given, ": " and the name (the empty name is a name too). Copies copy the text.
// The property exceptions have fixed texts.

#include <Brantel/BTLException.h>

#include <string>

namespace nvlcmn {

class CContainerException : public btl::BTLException {
public:
    CContainerException() : CContainerException("CContainerException") {}
    const char* what() const noexcept override { return m_text.c_str(); }

protected:
    explicit CContainerException(const char* className) { Compose(className, nullptr); }
    CContainerException(const char* className, const std::string& name) {
        Compose(className, &name);
    }

private:
    void Compose(const char* className, const std::string* name) noexcept {
        try {
            m_text = className;
            if (name != nullptr) {
                m_text += ": ";
                m_text += *name;
            }
        } catch (...) {
            // Out of memory while composing: keep what was built.
        }
    }

    std::string m_text;
};

#define NVLCMN_CONTAINER_EXCEPTION(Name)                                             \
    class Name : public CContainerException {                                        \
    public:                                                                          \
        Name() : CContainerException(#Name) {}                                       \
        explicit Name(const std::string& name) : CContainerException(#Name, name) {} \
    };

// An item that must exist does not.
NVLCMN_CONTAINER_EXCEPTION(CNotFoundException)
// The name of an added item, or the new name of a rename, is taken.
NVLCMN_CONTAINER_EXCEPTION(CAlreadyExistsException)
// The change notifier refused a new item.
NVLCMN_CONTAINER_EXCEPTION(CAddRefusedException)

#undef NVLCMN_CONTAINER_EXCEPTION

#define NVLCMN_PROPERTY_EXCEPTION(Name, Text)                       \
    class Name : public btl::BTLException {                         \
    public:                                                         \
        const char* what() const noexcept override { return Text; } \
    };

// A property ID is not below the number of slots.
NVLCMN_PROPERTY_EXCEPTION(CUnknownPropId, "Unknown Property Id")
// The slot has another type than the operation.
NVLCMN_PROPERTY_EXCEPTION(CIncorrectPropType, "Incorrect Property Type")
// A value is read from a null slot.
NVLCMN_PROPERTY_EXCEPTION(CNullPropValue, "Null property value")
// The previous value is asked of a set that keeps none.
NVLCMN_PROPERTY_EXCEPTION(CPrevValueNotEnabled, "Previous value support not enabled")

#undef NVLCMN_PROPERTY_EXCEPTION

}  // namespace nvlcmn
