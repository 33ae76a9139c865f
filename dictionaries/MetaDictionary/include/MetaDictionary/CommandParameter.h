#pragma once

// One parameter of a control command, as the control definitions declare it. A plain value
// class: copyable, read-only once the dictionary is built, safe to read from any thread.

#include <cstdint>
#include <string>
#include <vector>

namespace nvl::metadatadict {

// The kind of a parameter; the definitions name it by the element "List", "Bool", "Integer",
// "IntegerRange", "Double", "DoubleRange", "DateTime", "DateTimeRange" or "Text".
enum EParameterType : int32_t {
    List = 0,
    Bool = 1,
    Integer = 2,
    IntegerRange = 3,
    Double = 4,
    DoubleRange = 5,
    DateTime = 6,
    DateTimeRange = 7,
    Text = 8,
};

class CCommandParameter {
public:
    CCommandParameter(EParameterType type, std::string description, bool usesDefault);

    EParameterType GetType() const { return m_type; }
    const std::string& GetDescription() const { return m_description; }
    // True when the operator may leave the parameter at its default.
    bool UsesDefault() const { return m_usesDefault; }

    // The bounds of an Integer parameter; INT32_MIN and INT32_MAX when the definitions give none.
    int32_t GetIntegerLowerLimit() const { return m_lower; }
    int32_t GetIntegerUpperLimit() const { return m_upper; }
    void SetIntegerLimits(int32_t lower, int32_t upper);

    // The choices of a List parameter, pairwise in definition order.
    const std::vector<int32_t>& GetChoiceValues() const { return m_choiceValues; }
    const std::vector<std::string>& GetChoiceDescriptions() const { return m_choiceDescriptions; }
    void AddChoice(int32_t value, std::string description);

private:
    EParameterType m_type;
    std::string m_description;
    bool m_usesDefault;
    int32_t m_lower;
    int32_t m_upper;
    std::vector<int32_t> m_choiceValues;
    std::vector<std::string> m_choiceDescriptions;
};

}  // namespace nvl::metadatadict
