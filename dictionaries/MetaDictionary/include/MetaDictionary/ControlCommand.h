#pragma once

// One command that a control item offers: its ID within the item, the text shown for it and
// its parameters in definition order. Copyable; read-only once the dictionary is built.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "MetaDictionary/CommandParameter.h"

namespace nvl::metadatadict {

class CControlCommand {
public:
    using Parameters = std::vector<CCommandParameter>;

    CControlCommand(uint64_t id, std::string description);

    uint64_t GetID() const { return m_id; }
    const std::string& GetDescription() const { return m_description; }

    size_t GetNumParameters() const { return m_parameters.size(); }
    // The parameter at `index`, or null beyond the end. Valid while the command lives.
    const CCommandParameter* GetParameterAt(size_t index) const;
    Parameters::const_iterator GetParametersBegin() const { return m_parameters.begin(); }
    Parameters::const_iterator GetParametersEnd() const { return m_parameters.end(); }

    // Used while the dictionary is built.
    CCommandParameter& AddParameter(CCommandParameter parameter);

    bool operator<(const CControlCommand& other) const { return m_id < other.m_id; }

private:
    uint64_t m_id;
    std::string m_description;
    Parameters m_parameters;
};

}  // namespace nvl::metadatadict
