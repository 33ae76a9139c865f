// The text form of a status transaction, for protocol logs: one tag line per operation,
// indented by one TAB per open group add or edit.

#include <PlexaroCore/StatusXact.h>

#include <sstream>

namespace nvlstatus {

namespace {

std::string Dotted(const HierarchyItemID& path) {
    std::string text;
    for (std::size_t k = 0; k < path.size(); ++k) {
        if (k != 0) text += '.';
        text += std::to_string(path[k]);
    }
    return text;
}

class CStatusXactTextWriter : public IStatusXactApply {
public:
    explicit CStatusXactTextWriter(std::string& text) : m_text(text) {}

    void OnBeginXact() override { m_text += ".: Status Xact Begin:.\n"; }
    void OnEndXact() override { m_text += ".: Status Xact End :.\n"; }

    void OnBeginAdd(EStatusItemType type, EHierarchyPosition position, CStatusAdd& add) override {
        Open("<Begin Add");
        Attribute("Type", GetStatusItemTypeName(type));
        Attribute("Position", GetHierarchyPositionName(position));
        Close();
        ++m_depth;
        Open("<Adding Item");
        if (add.GetPath().empty())
            Attribute("DWORD ID", std::to_string(add.GetNumericID()));
        else
            Attribute("Vec ID", Dotted(add.GetPath()));
        Attribute("Metadata ID", std::to_string(add.GetMetadataID()));
        Attribute("Control ID", std::to_string(add.GetControlID()));
        Close();
        --m_depth;
        if (type == ItemGroup || type == ItemMultiGroup) ++m_depth;
    }

    void OnEndAdd(EStatusItemType type, EHierarchyPosition position) override {
        Lower();
        Open("<End Add");
        Attribute("Type", GetStatusItemTypeName(type));
        Attribute("Position ", GetHierarchyPositionName(position));
        Close();
    }

    void OnBeginEdit(EStatusItemType type, EHierarchyPosition position,
                     HierarchyItemID& path) override {
        Open("<Begin Edit");
        Attribute("Type", GetStatusItemTypeName(type));
        Attribute("Position", GetHierarchyPositionName(position));
        Attribute("Vec ID ", Dotted(path));
        Close();
        ++m_depth;
    }

    void OnEndEdit(EStatusItemType type, EHierarchyPosition position) override {
        Lower();
        Open("<End Edit");
        Attribute("Type", GetStatusItemTypeName(type));
        Attribute("Position ", GetHierarchyPositionName(position));
        Close();
    }

    void OnEditStatusData(std::uint32_t value) override { Edit("DWORD", std::to_string(value)); }
    void OnEditStatusData(const std::string& value) override { Edit("String", value); }
    void OnEditStatusData(std::int64_t value) override { Edit("Time_t", std::to_string(value)); }
    void OnEditStatusData(float value) override {
        std::ostringstream text;
        text << value;
        Edit("Float", text.str());
    }
    void OnEditStatusData(std::int32_t value) override { Edit("Int", std::to_string(value)); }
    void OnEditStatusData(bool value) override { Edit("Bool", value ? "1" : "0"); }

    void OnRemove(HierarchyItemID& path) override {
        Open("<Remove Item");
        Attribute("Vec ID", Dotted(path));
        Close();
    }

    void OnRemoveFromGroup(HierarchyItemID& item, HierarchyItemID& group) override {
        Open("<Remove Item");
        Attribute("Vec ID", Dotted(item) + " from group " + Dotted(group));
        Close();
    }

private:
    void Open(const char* tag) {
        m_text.append(static_cast<std::size_t>(m_depth), '\t');
        m_text += tag;
    }
    void Attribute(const char* name, const std::string& value) {
        m_text += ' ';
        m_text += name;
        m_text += "=\"";
        m_text += value;
        m_text += '"';
    }
    void Close() { m_text += ">\n"; }
    // An end without a matching group or edit begin keeps the depth at 0.
    void Lower() {
        if (m_depth > 0) --m_depth;
    }
    void Edit(const char* name, const std::string& value) {
        Open("<Edit Data");
        Attribute(name, value);
        Close();
    }

    std::string& m_text;
    int m_depth = 0;
};

}  // namespace

void CStatusXact::ToString(const CStatusXact& xact, std::string& text) {
    std::string dump;
    CStatusXactTextWriter writer(dump);
    xact.Apply(&writer);
    if (dump.size() >= 16000)
        text = "*** dump may be truncated ***\n" + dump;
    else
        text = std::move(dump);
}

}  // namespace nvlstatus
