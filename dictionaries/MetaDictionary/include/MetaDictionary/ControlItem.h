#pragma once

// A control item: the set of commands that a status item with this control ID offers, with
// the text that names the item. Read-only once the dictionary is built.

#include <cstdint>
#include <map>
#include <string>

#include "MetaDictionary/ControlCommand.h"

namespace nvl::metadatadict {

class CControlItem {
public:
    // The commands by ID, in ascending order of the IDs.
    using Commands = std::map<uint64_t, CControlCommand>;

    CControlItem(uint16_t id, std::string description);

    uint16_t GetID() const { return m_id; }
    const std::string& GetDescription() const { return m_description; }
    const Commands& GetCommands() const { return m_commands; }
    // The command with `id`, or null. Valid while the item lives.
    const CControlCommand* GetCommand(uint64_t id) const;

    // Used while the dictionary is built: false (and nothing added) when the ID is taken.
    bool AddCommand(CControlCommand command);

private:
    uint16_t m_id;
    std::string m_description;
    Commands m_commands;
};

}  // namespace nvl::metadatadict
