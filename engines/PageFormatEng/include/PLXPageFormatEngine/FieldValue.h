#pragma once

// legacy::CFieldValue: one field of a record as a handler hands it to the page formatting
// engine, the field name and its value text.

#include <Strandel/QZString.h>

namespace legacy {

class CFieldValue {
public:
    CFieldValue() = default;
    CFieldValue(const qz::QZString& name, const qz::QZString& value)
        : m_name(name), m_value(value) {}

    const qz::QZString& GetName() const { return m_name; }
    const qz::QZString& GetValue() const { return m_value; }
    void SetName(const qz::QZString& name) { m_name = name; }
    void SetValue(const qz::QZString& value) { m_value = value; }

private:
    qz::QZString m_name;
    qz::QZString m_value;
};

}  // namespace legacy
