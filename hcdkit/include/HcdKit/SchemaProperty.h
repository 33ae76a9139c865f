#pragma once
// CSchemaProperty: a small named tree of settings that travels as one text. Each node has a
// name, an optional single value (absent and empty differ), a list of values and owned child
// nodes. asString writes the hexadecimal portable stream form; fromString rebuilds the node
// from it and throws (btl::BTLBufferUnderrunException or the stream's own error) on a short or
// damaged text, keeping what was read until then. Not copyable; one thread at a time.
#include <list>
#include <memory>
#include <optional>
#include <string>

namespace qz {
class QZString;
}

class CSchemaProperty {
public:
    CSchemaProperty();
    explicit CSchemaProperty(const std::string& name);
    CSchemaProperty(const std::string& name, const std::string& singleValue);
    CSchemaProperty(const CSchemaProperty&) = delete;
    CSchemaProperty& operator=(const CSchemaProperty&) = delete;
    ~CSchemaProperty();

    const std::string& GetName() const { return m_name; }
    const std::list<std::string>& GetValueList() const { return m_values; }
    const std::list<CSchemaProperty*>& GetPropertyList() const { return m_children; }

    void SetSingleValue(const std::string& value) { m_single = value; }
    void ClearSingleValue() { m_single.reset(); }
    // False (out unchanged) when there is no single value.
    bool GetSingleValue(std::string& out) const;

    void AddToValueList(const std::string& value) { m_values.push_back(value); }
    void ClearValueList() { m_values.clear(); }
    // Takes ownership of `child`.
    void AddToPropertyList(CSchemaProperty* child) { m_children.push_back(child); }
    void ClearPropertyList();

    void asString(qz::QZString& text) const;
    void fromString(const qz::QZString& text);

private:
    std::string m_name;
    std::optional<std::string> m_single;
    std::list<std::string> m_values;
    std::list<CSchemaProperty*> m_children;
};
