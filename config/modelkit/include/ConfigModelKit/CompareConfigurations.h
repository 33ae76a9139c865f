#pragma once
// CCompareConfigurations: compares an original configuration with a final one and says what
// the difference means for a running system: whether they are equal, whether the server must
// restart, which handlers must restart, and (by mode) the change transactions. Whether a
// running handler copes with a change is asked of its class (IHcdConfigChangesAction through
// CHcdManager, which must be usable); a class without a definition copes with nothing.
//
// Modes: CompareOnly computes the results only; HandlerXacts builds one transaction per handler
// present in both configurations (GetHandlerXact); ConfigXact writes every difference into the
// caller's transaction so that applying it to the original gives the final configuration.
//
// ConfigurationsAreEqual is false whenever anything differs, whatever stopped the comparison
// early (a class change, a restart, a record set dropped and re-added, a configuration
// property). Each comparison starts afresh; results stay readable until the next one. The
// comparer reads both configurations without changing them; transactions returned by
// GetHandlerXact belong to the comparer. One thread at a time; exceptions other than a class's
// std::exception while judging handler or record set configurations reach the caller.
#include <ConfigModelKit/ConfigXactEntityLocator.h>

#include <PlexaroCore/Config.h>
#include <PlexaroCore/ConfigXact.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

class IHcdConfigChangesAction;

class CCompareConfigurations {
public:
    enum EMode : std::int32_t { CompareOnly = 0, HandlerXacts = 1, ConfigXact = 2 };

    explicit CCompareConfigurations(EMode mode = CompareOnly, bool ignoreRuntime = false);
    CCompareConfigurations(const CCompareConfigurations&) = delete;
    CCompareConfigurations& operator=(const CCompareConfigurations&) = delete;
    ~CCompareConfigurations();

    // In mode ConfigXact a null transaction compares nothing (equal, no restarts).
    void CompareConfigurations(const nvlcfg::CConfig* original, nvlcfg::CConfig* final,
                               nvlcfg::CConfigXact* xact);
    // Mode CompareOnly only (other modes throw std::logic_error).
    void CompareHandlers(const nvlcfg::CHandler& original, const nvlcfg::CHandler& final,
                         bool compareRecords);

    bool ConfigurationsAreEqual() const { return !m_differs; }
    bool IsServerRestartRequired() const { return m_serverRestart; }
    bool HasAnyHandlerRestarts() const { return !m_restarts.empty(); }
    bool IsHandlerRestartRequired(const std::string& handlerName) const {
        return m_restarts.count(handlerName) != 0;
    }
    const std::set<std::string>& GetHandlerRestarts() const { return m_restarts; }
    // Mode HandlerXacts, no server restart and the handler not to be restarted: its
    // transaction (possibly empty), or null when there is none. Null otherwise.
    nvlcfg::CConfigXact* GetHandlerXact(const std::string& handlerName) const;

private:
    using RS = nvlcfg::CRecordSet;

    void CompareConfigurationsImpl(const nvlcfg::CConfig& original, const nvlcfg::CConfig& final,
                                   nvlcfg::CConfigXact* xact);
    void CompareHandlersImpl(const nvlcfg::CHandler& original, const nvlcfg::CHandler& final);
    void CompareProperties(const nvlcfg::CConfig::PropertySet& original,
                           const nvlcfg::CConfig::PropertySet& final);
    bool DoHandlerChecks(const nvlcfg::CHandler& original, const nvlcfg::CHandler& final,
                         unsigned int id);
    bool CanHandlerCopeWithPropertyChange(const std::string& className, unsigned int id,
                                          const std::string& oldValue,
                                          const std::string& newValue);
    const IHcdConfigChangesAction* GetChangeAction(const nvlcfg::CHandler& handler) const;
    bool CanHandlerCopeWithChange(const RS& recordSet, bool add) const;
    int CheckHandlerChange(const nvlcfg::CSource& source, bool add) const;
    int CheckHandlerChange(const nvlcfg::CField& field, bool add) const;
    int CheckHandlerChange(const nvlcfg::CRecord& record, bool add) const;
    int CheckHandlerChangeImpl(const RS& recordSet, int answer) const;
    int CheckRecordSetPropertyChange(const RS& recordSet, unsigned int id,
                                     const std::string& oldValue, const std::string& newValue);
    int CheckRecordSetPropertyChange(const RS& recordSet, unsigned int id, std::int32_t oldValue,
                                     std::int32_t newValue);
    int CheckRecordSetPropertyChangeImpl(const RS& recordSet, int answer) const;
    int CheckFieldPropertyChange(const nvlcfg::CField& field, unsigned int id,
                                 std::int32_t oldValue, std::int32_t newValue) const;
    int CheckFieldPropertyChange(const nvlcfg::CField& field, unsigned int id, bool value) const;
    int CheckFieldPropertyChangeImpl(const nvlcfg::CField& field, int answer) const;

    // Record set contents.
    void CompareAllRecordSetsInHandlers(const nvlcfg::CHandler& original,
                                        const nvlcfg::CHandler& final);
    void CompareRecordSets(const RS& original, const RS& final);
    bool DoRecordSetChecks(const RS& original, const RS& final, unsigned int id);
    bool CompareAllSourcesInRecordSets(const RS& original, const RS& final);
    bool CompareSources(const nvlcfg::CSource& original, const nvlcfg::CSource& final);
    bool CompareAllFieldsInRecordSets(const RS& original, const RS& final);
    bool CompareFields(const nvlcfg::CField& original, const nvlcfg::CField& final);
    bool DoFieldChecks(const nvlcfg::CField& original, const nvlcfg::CField& final,
                       unsigned int id);
    bool CompareAllRecordsInRecordSets(const RS& original, const RS& final);
    bool CompareRecords(const nvlcfg::CRecord& original, const nvlcfg::CRecord& final);
    bool CompareAllMappingsInRecords(const nvlcfg::CRecord& original,
                                     const nvlcfg::CRecord& final);
    void CompareSourceMappings(const nvlcfg::CSourceMapping& original,
                               const nvlcfg::CSourceMapping& final);
    // The handler cannot take the change: logs `text`, marks the handler for restart; true
    // (after `stopText`, if any) when the comparison of the item stops here.
    bool CannotCope(const nvlcfg::CHandler& handler, const char* text, const char* stopText);
    // A record set must be dropped and re-added: both ways accepted gives the drop and re-add,
    // otherwise a restart (and the drop and re-add all the same in mode ConfigXact).
    void DropAndAddOrRestart(const RS& original, const RS& final);

    // Writers.
    template <class Item>
    void CompareItemProperties(const Item& original, const Item& final, int level);
    void SetXactLevel(int level, const void* item, bool edit);
    void EnterHandler(const nvlcfg::CHandler& handler);
    void EnterRecordSet(const RS& recordSet);
    void CloseOpenHandler();
    void EnumerateFinal(int type, const nvlcfg::CHandler* handler, const RS* recordSet,
                        const nvlcfg::CRecord* record);
    void AddHandler(const nvlcfg::CHandler& handler);
    void RemoveHandler(const std::string& name);
    void AddRecordSet(const RS& recordSet);
    void RemoveRecordSet(const std::string& name, const nvlcfg::CHandler& handler);
    void DropAndAddRecordSet(const RS& original, const RS& final);
    void AddSource(const nvlcfg::CSource& source);
    void RemoveSource(const std::string& name, const RS& recordSet);
    void AddField(const nvlcfg::CField& field);
    void RemoveField(const std::string& name, const RS& recordSet);
    void AddRecord(const nvlcfg::CRecord& record);
    void RemoveRecord(const std::string& name, const RS& recordSet);
    void AddSourceMapping(const nvlcfg::CSourceMapping& mapping);
    void RemoveSourceMapping(const std::string& name, const nvlcfg::CRecord& record);
    void MarkHandlerForRestart(const std::string& name);
    void CleanUp();

    bool Writing() const { return m_mode != CompareOnly && Locator() != nullptr; }
    CConfigXactEntityLocator* Locator() const;
    nvlcfg::CConfigXact* Xact() const;

    const nvlcfg::CConfig* m_final = nullptr;
    bool m_serverRestart = false;
    std::map<std::string, std::unique_ptr<nvlcfg::CConfigXact>> m_handlerXacts;
    std::set<std::string> m_restarts;
    std::unique_ptr<nvlcfg::CConfigXact> m_handlerXact;
    std::unique_ptr<CConfigXactEntityLocator> m_handlerLocator;
    bool m_compareRecords = true;
    nvlcfg::CConfigXact* m_xact = nullptr;
    std::unique_ptr<CConfigXactEntityLocator> m_xactLocator;
    EMode m_mode;
    bool m_differs = false;
    bool m_ignoreRuntime;
};
