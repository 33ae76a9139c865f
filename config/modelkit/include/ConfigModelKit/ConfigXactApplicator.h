#pragma once
// CConfigXactApplicator: performs a configuration transaction on a configuration, as the
// applier that nvlcfg::CConfigXact::Apply drives. It follows the transaction's position
// (level and current item of each level) and turns adds, edits, removals and property edits
// into changes of the target's items, through the containers and property sets, with change
// notification. Options: replace handlers (adding a handler replaces one of the same name) and
// mark deleted (removing a field or record sets its rt_Deleted instead; adding it back clears
// it).
//
// Errors are exceptions out of the operation (Apply catches them and stops the replay):
// CConfigXactApplyException for a missing parent or current item, the container and property
// exceptions for names and properties. Removing the current item of a level also clears it
// and what lies below, so no later operation reaches a destroyed item.
//
// Owns nothing; made on the caller's thread for one or more applications.
#include <PlexaroCore/Config.h>
#include <PlexaroCore/ConfigXact.h>

#include <exception>
#include <string>
#include <vector>

class CConfigXactApplyException : public std::exception {
public:
    // "Invalid config transaction", with ": " and the detail when one is given.
    explicit CConfigXactApplyException(const std::string& detail = std::string());
    const char* what() const noexcept override { return m_text.c_str(); }

private:
    std::string m_text;
};

class CConfigXactApplicator : public nvlcfg::IConfigXactApply {
public:
    explicit CConfigXactApplicator(nvlcfg::CConfig& target, bool replaceHandlers = false,
                                   bool markDeleted = false)
        : m_target(&target), m_replaceHandlers(replaceHandlers), m_markDeleted(markDeleted) {}

    void OnXactBegin() override;
    void OnXactEnd() override;
    void OnBeginAdd(nvlcfg::Entity entity, const std::string& name) override;
    void OnBeginEdit(nvlcfg::Entity entity, const std::string& name) override;
    void OnEndEdit() override;
    void OnEditProperty(unsigned int id, const std::vector<std::int32_t>& values) override;
    void OnEditProperty(unsigned int id, const std::string& value) override;
    void OnEditProperty(unsigned int id, bool value) override;
    void OnEditProperty(unsigned int id, std::int32_t value) override;
    void OnEditPropertyNull(unsigned int id) override;
    void OnRemove(nvlcfg::Entity entity, const std::string& name) override;

    // The names under which items are added and looked up for editing; the given name here.
    virtual const std::string& GetAddName(nvlcfg::Entity entity, const std::string& name);
    virtual const std::string& GetEditName(nvlcfg::Entity entity, const std::string& name);

    nvlcfg::Entity GetLevel() const { return m_level; }

private:
    void Reset();
    void CheckParent(const char* operation, nvlcfg::Entity entity, const std::string& name) const;
    // Clears the current item of `level` and of every level below it.
    void ClearFrom(nvlcfg::Entity level);
    template <class Edit>
    void EditCurrent(Edit&& edit);

    nvlcfg::CConfig* m_target;
    nvlcfg::CHandler* m_handler = nullptr;
    nvlcfg::CRecordSet* m_recordSet = nullptr;
    nvlcfg::CSource* m_source = nullptr;
    nvlcfg::CField* m_field = nullptr;
    nvlcfg::CRecord* m_record = nullptr;
    nvlcfg::CSourceMapping* m_mapping = nullptr;
    nvlcfg::Entity m_level = nvlcfg::Config;
    bool m_replaceHandlers;
    bool m_markDeleted;
};
