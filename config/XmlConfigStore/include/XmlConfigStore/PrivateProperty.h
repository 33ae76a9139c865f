#pragma once

// CPrivateProperty: a private property bag, the settings of a configuration item that the
// configuration model has no typed property for. A bag is a tree of named nodes; each node
// keeps an ordered list of text values and its sub-nodes by name (byte-wise order, case
// sensitive). Typed values are held as text and converted on every get and set:
//   string   the text itself             bool   "true"/"false"; read: "TRUE"/"FALSE" in any case
//   int      "%d"; read: numeric text truncated toward zero (outside 32 bits: INT32_MIN)
//   unsigned "%u"; read: numeric text truncated to 64 bits, low 32 bits kept
//   short    "%d"; read: as int, low 16 bits kept
//   unsigned short "%u"; read: as unsigned, low 16 bits kept
//   lists and sets: one value per element.
// A text is numeric when btl::IsStringNumeric accepts it with all its options off. The
// system's 32-bit `long` and `unsigned long` are this platform's int and unsigned int.
//
// Typed getters never throw on missing or malformed data: they leave the default. Every typed
// access works on the direct sub-node of the given name only. The bag is the base class of the
// property blocks, which override the two hooks. No locking: one thread at a time.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

class CPrivateProperty {
public:
    explicit CPrivateProperty(const std::string& name);
    CPrivateProperty(const CPrivateProperty& other);
    CPrivateProperty& operator=(const CPrivateProperty& other);  // also takes the other's name
    virtual ~CPrivateProperty();

    // The bag as private property XML: the root's sub-nodes (in name order), then its own
    // values, one element a line, lines joined by a single line feed, nothing escaped.
    virtual std::string toXML() const;
    // Called after text has been parsed into the bag; empty here.
    virtual void PostParseOperations();
    // Called before the bag is read from text; empty here.
    virtual void ResetConfigData();

    const std::string& GetName() const { return m_name; }
    std::vector<std::string>& Values() { return m_values; }
    const std::vector<std::string>& Values() const { return m_values; }
    std::map<std::string, CPrivateProperty>& Properties() { return m_properties; }
    const std::map<std::string, CPrivateProperty>& Properties() const { return m_properties; }

    // The direct sub-node of exactly that name, or null.
    CPrivateProperty* GetProperty(const std::string& name);
    const CPrivateProperty* GetProperty(const std::string& name) const;
    // The sub-node of that name, inserted empty when missing; an existing one is returned as
    // it is.
    CPrivateProperty& AddProperty(const std::string& name);
    // Removes all values and sub-nodes; the name stays.
    void Clear();

    void GetValueFromProperty(const char* name, short& out, short defaultValue) const;
    void GetValueFromProperty(const char* name, unsigned short& out,
                              unsigned short defaultValue) const;
    void GetValueFromProperty(const char* name, int& out, int defaultValue) const;
    void GetValueFromProperty(const char* name, unsigned int& out, unsigned int defaultValue) const;
    void GetValueFromProperty(const char* name, bool& out, bool defaultValue) const;
    void GetValueFromProperty(const char* name, std::string& out,
                              const std::string& defaultValue) const;
    // Integer lists and sets: when the sub-node has values, every numeric one (others are
    // skipped); otherwise the default.
    void GetValueFromProperty(const char* name, std::vector<int>& out,
                              const std::vector<int>& defaultValue) const;
    void GetValueFromProperty(const char* name, std::set<int>& out,
                              const std::set<int>& defaultValue) const;
    // String lists and sets: when the sub-node exists, its values (even none); otherwise the
    // default.
    void GetValueFromProperty(const char* name, std::vector<std::string>& out,
                              const std::vector<std::string>& defaultValue) const;
    void GetValueFromProperty(const char* name, std::set<std::string>& out,
                              const std::set<std::string>& defaultValue) const;
    // All values joined with no separator when there are any; otherwise the default.
    void GetValueFromProperty_ValuesToString(const char* name, std::string& out,
                                             const std::string& defaultValue) const;

    // Setters create the sub-node when missing and replace its values (its sub-nodes stay).
    void SetValueToProperty(const char* name, short value);
    void SetValueToProperty(const char* name, unsigned short value);
    void SetValueToProperty(const char* name, int value);
    void SetValueToProperty(const char* name, unsigned int value);
    void SetValueToProperty(const char* name, bool value);
    void SetValueToProperty(const char* name, const std::string& value);
    void SetValueToProperty(const char* name, const char* value);  // as std::string
    void SetValueToProperty(const char* name, const std::vector<int>& value);
    void SetValueToProperty(const char* name, const std::set<int>& value);
    void SetValueToProperty(const char* name, const std::vector<std::string>& value);
    void SetValueToProperty(const char* name, const std::set<std::string>& value);
    // Keeps a long text as values of at most `pieceLength` characters (the last one holds 1 to
    // pieceLength characters; the empty text gives one empty value). A piece length below 1
    // is taken as 1.
    void SetValueToProperty_StringToValues(const char* name, const std::string& text,
                                           int pieceLength);

protected:
    // Puts one tab before every line of `text` (at its start and after every line feed).
    static void IndentXML(std::string& text);
    // Every value of this node as a `value` element, one a line.
    std::string GetAllValuesAsXML() const;
    // Every sub-node's element, in name order, one a line.
    std::string GetAllPrivatePropsAsXML() const;
    // This node's `property` element.
    std::string GetThisPrivatePropsAsXML() const;

private:
    const CPrivateProperty* FirstValueOwner(const char* name) const;
    std::vector<std::string>& ValuesOf(const char* name);

    std::string m_name;
    std::vector<std::string> m_values;
    std::map<std::string, CPrivateProperty> m_properties;
};
