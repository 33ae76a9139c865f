#pragma once

// nvlcfg::CConfigXactToStr: renders a replayed configuration transaction as indented text for
// logs, one line per operation, each indented by as many tabs as entities are open. Property
// edits are named by the innermost open entity's property names (an ID without a name is
// written in decimal). The writer must hold at least one open entity before a property edit;
// CConfigXact::ToString opens the configuration first. The stream is not owned.

#include <PlexaroCore/ConfigXact.h>

#include <iosfwd>
#include <vector>

namespace nvlcfg {

class CConfigXactToStr : public IConfigXactApply {
public:
    explicit CConfigXactToStr(std::ostream& out) : m_out(out) {}

    // Opens an entity without writing a line (ToString opens the configuration this way).
    void Push(Entity entity, bool added) { m_open.push_back({entity, added}); }

    void OnXactBegin() override;
    void OnXactEnd() override {}
    void OnBeginAdd(Entity entity, const std::string& name) override;
    void OnBeginEdit(Entity entity, const std::string& name) override;
    void OnEndEdit() override;
    void OnEditProperty(unsigned int id, const std::vector<std::int32_t>& values) override;
    void OnEditProperty(unsigned int id, const std::string& value) override;
    void OnEditProperty(unsigned int id, bool value) override;
    void OnEditProperty(unsigned int id, std::int32_t value) override;
    void OnEditPropertyNull(unsigned int id) override;
    void OnRemove(Entity entity, const std::string& name) override;

private:
    struct Open {
        Entity entity;
        bool added;
    };
    void Indent();
    void PropertyName(unsigned int id);
    void EndLine();

    std::ostream& m_out;
    std::vector<Open> m_open;
};

}  // namespace nvlcfg
