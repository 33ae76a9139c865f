#pragma once
// CConfigXactEntityLocator: a cursor over a configuration transaction that remembers which
// items are entered (handler, record set, one of source / field / record, source mapping) and
// writes the begin and end entries needed to move from one item to another. It reads only the
// items' names and owns nothing: the transaction and the items must outlive its use.
//
// Go<Level>(item, ...): when `item` is not the open item of that level, everything open below
// is ended (deepest first), the open item of the level is ended, and `item` is entered with
// BeginEdit (edit) or BeginAdd; null just closes the level. Entering a source, field or record
// first ends whichever of the other two is open. With closeChildren, everything below the
// level is ended in any case. Callers position parents first.
#include <PlexaroCore/ConfigItems.h>
#include <PlexaroCore/ConfigXact.h>

#include <string>

class CConfigXactEntityLocator {
public:
    explicit CConfigXactEntityLocator(nvlcfg::CConfigXact& xact) : m_xact(&xact) {}
    CConfigXactEntityLocator(const CConfigXactEntityLocator&) = default;
    CConfigXactEntityLocator& operator=(const CConfigXactEntityLocator&) = delete;
    virtual ~CConfigXactEntityLocator() = default;

    void GoHandler(const nvlcfg::CHandler* handler, bool closeChildren, bool edit);
    void GoRecordSet(const nvlcfg::CRecordSet* recordSet, bool closeChildren, bool edit);
    void GoSource(const nvlcfg::CSource* source, bool edit);
    void GoField(const nvlcfg::CField* field, bool edit);
    void GoRecord(const nvlcfg::CRecord* record, bool closeChildren, bool edit);
    void GoSourceMapping(const nvlcfg::CSourceMapping* mapping, bool edit);
    // Ends the open record set level and the open handler, if any.
    void CloseHandler();

    // The name written for an item; a derived locator may substitute names.
    virtual const std::string& GetRequiredName(nvlcfg::Entity entity, const std::string& name);

    nvlcfg::CConfigXact& GetXact() const { return *m_xact; }
    const nvlcfg::CHandler* GetOpenHandler() const { return m_handler; }
    const nvlcfg::CRecordSet* GetOpenRecordSet() const { return m_recordSet; }
    const nvlcfg::CRecord* GetOpenRecord() const { return m_record; }

private:
    void Enter(nvlcfg::Entity entity, const std::string& name, bool edit);
    void EndBelowHandler();
    void EndBelowRecordSet();
    void EndBelowRecord();
    void EndSource();
    void EndField();
    void EndRecord();

    nvlcfg::CConfigXact* m_xact;
    const nvlcfg::CHandler* m_handler = nullptr;
    const nvlcfg::CRecordSet* m_recordSet = nullptr;
    const nvlcfg::CSource* m_source = nullptr;
    const nvlcfg::CField* m_field = nullptr;
    const nvlcfg::CRecord* m_record = nullptr;
    const nvlcfg::CSourceMapping* m_mapping = nullptr;
};
