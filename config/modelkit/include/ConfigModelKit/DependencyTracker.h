#pragma once
// CDependencyTracker: indexes the references of output items (sources, source mappings,
// fields) by the input items they name, keeps those references consistent while the
// configuration is edited (renames followed, removals cleared, a source pointed elsewhere
// clears its lower references) and lists the output records fed by an input record.
//
// The changes a listener makes in answer to one edit form a cascade: the observer hears one
// OnDependentChangesBegin before and one OnDependentChangesEnd after the outermost cascade,
// also when a change throws (the exception then passes to the caller that made the edit).
//
// Lifecycle: Start indexes the configuration and registers the listeners; Stop empties the
// indexes and deregisters them. Stop before Start again, and before destroying the tracker or
// the configuration. One thread at a time (the one editing the configuration).
#include <PlexaroCore/Config.h>

#include <cstdint>
#include <vector>

#include "ConfigModelKit/DependencyTrackerListeners.h"

class ITrackerObserver {
public:
    virtual void OnDependentChangesBegin() = 0;
    virtual void OnDependentChangesEnd() = 0;

protected:
    ~ITrackerObserver() = default;
};

class CTrackerBase : public nvlcfg::IConfigEnum {
public:
    void OnEnumHandler(const nvlcfg::CHandler&) override {}
    void OnEnumRecordSet(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&) override {}
    void OnEnumSource(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&,
                      const nvlcfg::CSource&) override {}
    void OnEnumRecord(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&,
                      const nvlcfg::CRecord&) override {}
    void OnSourceMapping(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&, const nvlcfg::CRecord&,
                         const nvlcfg::CSourceMapping&) override {}
    void OnEnumField(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&,
                     const nvlcfg::CField&) override {}
    virtual ~CTrackerBase() = default;
    virtual void Start(nvlcfg::CConfig* config, ITrackerObserver* observer) = 0;
    virtual void Stop() = 0;

    nvlcfg::CConfig* GetConfig() const { return m_config; }
    // Opens and closes one cascade bracket; the observer hears the outermost one only.
    void BeginCascade();
    void EndCascade();
    std::uint64_t GetCascadeDepth() const { return m_cascadeDepth; }

    // Set by the caller while an input record removal should also remove the output records
    // left without any mapped input record.
    bool RemoveRelatedRecords = false;

protected:
    nvlcfg::CConfig* m_config = nullptr;
    ITrackerObserver* m_observer = nullptr;
    std::uint64_t m_cascadeDepth = 0;
};

class CDependencyTracker : public CTrackerBase {
public:
    CDependencyTracker() = default;
    CDependencyTracker(const CDependencyTracker&) = delete;
    CDependencyTracker& operator=(const CDependencyTracker&) = delete;
    ~CDependencyTracker() override = default;

    void Start(nvlcfg::CConfig* config, ITrackerObserver* observer) override;
    void Stop() override;

    // Appends the record of every source mapping that names `inputRecord` (once per mapping).
    void GetDestinationRecords(const nvlcfg::CRecord& inputRecord,
                               std::vector<const nvlcfg::CRecord*>& out) const;

    void OnEnumSource(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&,
                      const nvlcfg::CSource&) override;
    void OnSourceMapping(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&, const nvlcfg::CRecord&,
                         const nvlcfg::CSourceMapping&) override;
    void OnEnumField(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&,
                     const nvlcfg::CField&) override;

private:
    CSourceDependencyTracker m_sourceTracker;
    CMappingDependencyTracker m_mappingTracker;
    CFieldDependencyTracker m_fieldTracker;
};
