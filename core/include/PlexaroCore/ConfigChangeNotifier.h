#pragma once

// nvlcfg::CConfigChangeNotifier: delivers the changes of a configuration to its listeners.
//
// The configuration's notifier forwards: after its own listeners it gives every event inside a
// record set (the record set's own edits, renames and removal; its fields, records, sources
// and source mappings) to the listeners of that record set's notifier, which does not forward
// further. Handler and configuration events reach the configuration's listeners only.
//
// Listeners are not owned; they are called synchronously, in registration order, on the
// thread that makes the change, and must deregister before they are destroyed. A listener
// may register or deregister others while it is being called: the walk goes by position, so a
// listener appended during delivery hears the rest of that event.
//
// The On... operations are called by the containers and items of the model; others register
// and deregister only.

#include <string>
#include <vector>

namespace nvlcfg {

class CConfig;
class CHandler;
class CRecordSet;
class CField;
class CRecord;
class CSource;
class CSourceMapping;
class IConfigChange;

class CConfigChangeNotifier {
public:
    explicit CConfigChangeNotifier(bool forwardToRecordSet);
    CConfigChangeNotifier(const CConfigChangeNotifier&) = delete;
    CConfigChangeNotifier& operator=(const CConfigChangeNotifier&) = delete;
    ~CConfigChangeNotifier();

    // A listener is held once: registering again moves it to the end.
    void Register(IConfigChange& listener);
    // Unknown listeners are ignored.
    void Deregister(IConfigChange& listener);

    // Add: false (nobody told) when the name breaks its kind's rule; else every listener hears
    // it and the result is true.
    bool OnAdd(const CHandler& handler) const;
    bool OnAdd(const CRecordSet& recordSet) const;
    bool OnAdd(const CField& field) const;
    bool OnAdd(const CRecord& record) const;
    bool OnAdd(const CSource& source) const;
    bool OnAdd(const CSourceMapping& mapping) const;

    void OnRemove(const CHandler& handler) const;
    void OnRemove(const CRecordSet& recordSet) const;
    void OnRemove(const CField& field) const;
    void OnRemove(const CRecord& record) const;
    void OnRemove(const CSource& source) const;
    void OnRemove(const CSourceMapping& mapping) const;

    void OnRename(const CHandler& handler, const std::string& oldName) const;
    void OnRename(const CRecordSet& recordSet, const std::string& oldName) const;
    void OnRename(const CField& field, const std::string& oldName) const;
    void OnRename(const CRecord& record, const std::string& oldName) const;
    void OnRename(const CSource& source, const std::string& oldName) const;
    void OnRename(const CSourceMapping& mapping, const std::string& oldName) const;

    void OnEdit(const CHandler& handler, unsigned int id) const;
    void OnEdit(const CRecordSet& recordSet, unsigned int id) const;
    void OnEdit(const CField& field, unsigned int id) const;
    void OnEdit(const CRecord& record, unsigned int id) const;
    void OnEdit(const CSource& source, unsigned int id) const;
    void OnEdit(const CSourceMapping& mapping, unsigned int id) const;
    void OnEdit(const CConfig& config, unsigned int id) const;

    void OnXactComplete(const CConfig& config) const;

private:
    template <class F>
    void Deliver(F&& call) const;

    bool m_forward;
    std::vector<IConfigChange*> m_listeners;
};

}  // namespace nvlcfg
