#include "DefinitionsReader.h"

#include <xercesc/sax/Locator.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/Attributes.hpp>

#include <charconv>
#include <cstdio>
#include <initializer_list>
#include <limits>
#include <utility>

#include "Brantel/BTLStringUtils.h"

namespace nvl::metadatadict::impl {
namespace {

// The narrow text of the system's code page, as the rest of the system keeps its texts.
std::string Narrow(const XMLCh* text) {
    std::string out;
    if (text == nullptr) return out;
    btl::ToCodePage(std::u16string(reinterpret_cast<const char16_t*>(text)), out,
                    btl::kCodePageAcp);
    return out;
}

bool IsWhiteSpace(XMLCh c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

struct ParameterElement {
    const char* name;
    EParameterType type;
};
constexpr ParameterElement kParameterElements[] = {
    {"List", List},         {"Bool", Bool},
    {"Integer", Integer},   {"IntegerRange", IntegerRange},
    {"Double", Double},     {"DoubleRange", DoubleRange},
    {"DateTime", DateTime}, {"DateTimeRange", DateTimeRange},
    {"Text", Text},
};

// Reads the attributes of one element: only the names in `allowed` may occur.
class AttributeReader {
public:
    AttributeReader(const xercesc::Attributes& attrs, const std::string& element,
                    std::initializer_list<const char*> allowed)
        : m_element(element) {
        for (XMLSize_t i = 0; i < attrs.getLength(); ++i) {
            std::string name = Narrow(attrs.getQName(i));
            bool known = false;
            for (const char* a : allowed) known = known || name == a;
            if (!known) {
                m_fault = "unknown attribute [" + name + "] of element [" + element + "]";
                return;
            }
            m_values.emplace_back(std::move(name), Narrow(attrs.getValue(i)));
        }
    }

    const std::string& Fault() const { return m_fault; }

    const std::string* Find(const char* name) const {
        for (const auto& [n, v] : m_values) {
            if (n == name) return &v;
        }
        return nullptr;
    }
    std::string Text(const char* name) const {
        const std::string* v = Find(name);
        return v != nullptr ? *v : std::string();
    }

    // A decimal number within [low, high]; empty text on success, else the fault.
    template <typename T>
    std::string Number(const char* name, T low, T high, bool required, T& out) const {
        const std::string* v = Find(name);
        if (v == nullptr) {
            return required ? "element [" + m_element + "] lacks attribute [" + name + "]"
                            : std::string();
        }
        T value{};
        const char* end = v->data() + v->size();
        const auto [ptr, ec] = std::from_chars(v->data(), end, value);
        if (v->empty() || ec != std::errc() || ptr != end || value < low || value > high) {
            return "bad number [" + *v + "] in attribute [" + name + "] of element [" + m_element +
                   "]";
        }
        out = value;
        return std::string();
    }

    // "true" or "false"; absent is false.
    std::string Flag(const char* name, bool& out) const {
        const std::string* v = Find(name);
        out = false;
        if (v == nullptr || *v == "false") return std::string();
        if (*v == "true") {
            out = true;
            return std::string();
        }
        return "bad flag [" + *v + "] in attribute [" + name + "] of element [" + m_element + "]";
    }

private:
    std::string m_element;
    std::string m_fault;
    std::vector<std::pair<std::string, std::string>> m_values;
};

}  // namespace

void CDefinitionsReader::Fail(const std::string& what) const {
    char line[64];
    const long long number = m_locator != nullptr ? m_locator->getLineNumber() : 0;
    std::snprintf(line, sizeof line, "line %lld: ", number);
    throw CDefinitionsError(line + what);
}

void CDefinitionsReader::startElement(const XMLCh*, const XMLCh*, const XMLCh* qname,
                                      const xercesc::Attributes& attrs) {
    const std::string name = Narrow(qname);
    switch (m_level) {
        case Level::None:
            if (name != "MetaResources") Fail("the document element must be [MetaResources]");
            StartRoot(attrs);
            return;
        case Level::Root:
            if (name != "Control") Fail("unexpected element [" + name + "] in [MetaResources]");
            StartControl(attrs);
            return;
        case Level::Control:
            if (name != "Command") Fail("unexpected element [" + name + "] in [Control]");
            StartCommand(attrs);
            return;
        case Level::Command:
            for (const auto& p : kParameterElements) {
                if (name == p.name) {
                    StartParameter(p.type, attrs);
                    return;
                }
            }
            Fail("unexpected element [" + name + "] in [Command]");
        case Level::Parameter:
            if (name != "Choice" || m_parameter->GetType() != List) {
                Fail("unexpected element [" + name + "] in a parameter");
            }
            StartChoice(attrs);
            return;
        case Level::Choice:
            Fail("unexpected element [" + name + "] in [Choice]");
    }
}

void CDefinitionsReader::StartRoot(const xercesc::Attributes& attrs) {
    AttributeReader a(attrs, "MetaResources", {});
    if (!a.Fault().empty()) Fail(a.Fault());
    m_level = Level::Root;
}

void CDefinitionsReader::StartControl(const xercesc::Attributes& attrs) {
    AttributeReader a(attrs, "Control", {"id", "description"});
    if (!a.Fault().empty()) Fail(a.Fault());
    uint16_t id = 0;
    const std::string fault = a.Number<uint16_t>("id", 1, 0xFFFF, true, id);
    if (!fault.empty()) Fail(fault);
    if (m_items.count(id) != 0) Fail("control [" + std::to_string(id) + "] is defined twice");
    m_control.emplace(id, a.Text("description"));
    m_level = Level::Control;
}

void CDefinitionsReader::StartCommand(const xercesc::Attributes& attrs) {
    AttributeReader a(attrs, "Command", {"id", "description"});
    if (!a.Fault().empty()) Fail(a.Fault());
    uint64_t id = 0;
    const std::string fault =
        a.Number<uint64_t>("id", 0, std::numeric_limits<uint64_t>::max(), true, id);
    if (!fault.empty()) Fail(fault);
    if (m_control->GetCommand(id) != nullptr) {
        Fail("command [" + std::to_string(id) + "] of control [" +
             std::to_string(m_control->GetID()) + "] is defined twice");
    }
    m_command.emplace(id, a.Text("description"));
    m_level = Level::Command;
}

void CDefinitionsReader::StartParameter(EParameterType type, const xercesc::Attributes& attrs) {
    const bool hasLimits = type == Integer;
    AttributeReader a(
        attrs, "parameter",
        hasLimits ? std::initializer_list<const char*>{"description", "default", "lower", "upper"}
                  : std::initializer_list<const char*>{"description", "default"});
    if (!a.Fault().empty()) Fail(a.Fault());
    bool usesDefault = false;
    std::string fault = a.Flag("default", usesDefault);
    if (!fault.empty()) Fail(fault);
    m_parameter.emplace(type, a.Text("description"), usesDefault);
    if (hasLimits) {
        int32_t lower = std::numeric_limits<int32_t>::min();
        int32_t upper = std::numeric_limits<int32_t>::max();
        fault = a.Number<int32_t>("lower", lower, upper, false, lower);
        if (fault.empty()) fault = a.Number<int32_t>("upper", lower, upper, false, upper);
        if (!fault.empty()) Fail(fault);
        m_parameter->SetIntegerLimits(lower, upper);
    }
    m_level = Level::Parameter;
}

void CDefinitionsReader::StartChoice(const xercesc::Attributes& attrs) {
    AttributeReader a(attrs, "Choice", {"value", "description"});
    if (!a.Fault().empty()) Fail(a.Fault());
    int32_t value = 0;
    const std::string fault = a.Number<int32_t>("value", std::numeric_limits<int32_t>::min(),
                                                std::numeric_limits<int32_t>::max(), true, value);
    if (!fault.empty()) Fail(fault);
    m_parameter->AddChoice(value, a.Text("description"));
    m_level = Level::Choice;
}

void CDefinitionsReader::endElement(const XMLCh*, const XMLCh*, const XMLCh*) {
    switch (m_level) {
        case Level::Choice:
            m_level = Level::Parameter;
            return;
        case Level::Parameter:
            if (m_parameter->GetType() == List && m_parameter->GetChoiceValues().empty()) {
                Fail("a [List] parameter without a [Choice]");
            }
            m_command->AddParameter(std::move(*m_parameter));
            m_parameter.reset();
            m_level = Level::Command;
            return;
        case Level::Command:
            m_control->AddCommand(std::move(*m_command));
            m_command.reset();
            m_level = Level::Control;
            return;
        case Level::Control: {
            const uint16_t id = m_control->GetID();
            m_items.emplace(id, std::move(*m_control));
            m_control.reset();
            m_level = Level::Root;
            return;
        }
        case Level::Root:
        case Level::None:
            m_level = Level::None;
            return;
    }
}

void CDefinitionsReader::characters(const XMLCh* chars, XMLSize_t length) {
    for (XMLSize_t i = 0; i < length; ++i) {
        if (!IsWhiteSpace(chars[i])) Fail("unexpected text between elements");
    }
}

void CDefinitionsReader::error(const xercesc::SAXParseException& e) {
    throw e;
}

void CDefinitionsReader::fatalError(const xercesc::SAXParseException& e) {
    throw e;
}

}  // namespace nvl::metadatadict::impl
