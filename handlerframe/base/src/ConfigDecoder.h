#pragma once

// nvlhand::impl::CConfigDecoder: finds the configuration item behind a data-model record set
// or record, and keeps the answer on the data item (found or not) so that later look-ups cost
// nothing.
//
// A cached answer is dropped when a configuration handler, record set or record is removed or
// renamed: the cache would otherwise point at a deleted item or answer for an old name. A
// negative answer stays while the configuration only grows (a dynamic record has no
// configuration record, and never gets one).
//
// It also keeps the framework's settings of each configuration record set (RecordSetCfg) on
// the record set: made on first use, read again when one of their properties changes, dropped
// when the record set is removed or renamed. The handler base registers the decoder before its
// other configuration listeners, so they see the settings already brought up to date.
//
// When a record set's page stripping, page formatting, chain file import or residual setting
// changes, the data-model record set of the same handler and name gets the matching "uses"
// flag, notified (inside the data transaction the caller has open). A data-model record set
// that cannot be updated is logged as a warning; the configuration change stands.
//
// Threads: the handler's event-loop thread, like both models.

#include <HandlerFrame/RecordSetCfg.h>
#include <PlexaroCore/Config.h>
#include <PlexaroCore/ConfigChange.h>
#include <PlexaroCore/Data.h>

#include <cstdint>
#include <memory>

class CPFSConfigDef;

namespace nvlhand::impl {

class CConfigDecoder : public nvlcfg::IConfigChange {
public:
    // Registers its slots with both models and listens to the configuration.
    CConfigDecoder(nvlcfg::CConfig& config, nvldata::CData& data);
    ~CConfigDecoder();
    CConfigDecoder(const CConfigDecoder&) = delete;
    CConfigDecoder& operator=(const CConfigDecoder&) = delete;

    // The configuration record set of the same handler and name, or null.
    nvlcfg::CRecordSet* GetConfigRecordSet(const nvldata::CRecordSet& recordSet);
    // The configuration record of the same handler, record set and name, or null.
    nvlcfg::CRecord* GetConfigRecord(const nvldata::CRecord& record);
    // The record set's decoded settings, made on first use; valid until the record set is
    // removed or renamed.
    RecordSetCfg& GetRecordSetConfig(const nvlcfg::CRecordSet& recordSet);
    // A new copy of the handler's page formatting configuration, null without one. Errors of
    // the settings and of the configuration stream reach the caller.
    static std::unique_ptr<CPFSConfigDef> GetPFSConfigDefCopy(const nvlcfg::CHandler& handler);

    void OnHandlerRemove(const nvlcfg::CHandler&) override { Invalidate(); }
    void OnHandlerRename(const nvlcfg::CHandler&, const std::string&) override { Invalidate(); }
    void OnRecordSetEdit(const nvlcfg::CHandler&, const nvlcfg::CRecordSet& recordSet,
                         nvlcfg::CRecordSet::PropIds id) override;
    void OnRecordSetRemove(const nvlcfg::CHandler&, const nvlcfg::CRecordSet& recordSet) override {
        DropRecordSetConfig(recordSet);
        Invalidate();
    }
    void OnRecordSetRename(const nvlcfg::CHandler&, const nvlcfg::CRecordSet& recordSet,
                           const std::string&) override {
        DropRecordSetConfig(recordSet);
        Invalidate();
    }
    void OnRecordRemove(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&,
                        const nvlcfg::CRecord&) override {
        Invalidate();
    }
    void OnRecordRename(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&, const nvlcfg::CRecord&,
                        const std::string&) override {
        Invalidate();
    }

private:
    // What a data item's slot holds: the generation it was filled in (0: never), whether the
    // configuration item was found, and the item.
    struct Cache {
        std::uint64_t generation;
        void* item;
    };
    static constexpr std::uint64_t c_notFound = 1;

    void Invalidate() { m_generation += 2; }
    nvlcfg::CHandler* FindHandler(const std::string& name);
    RecordSetCfg* FindRecordSetConfig(const nvlcfg::CRecordSet& recordSet) const;
    void DropRecordSetConfig(const nvlcfg::CRecordSet& recordSet);

    nvlcfg::CConfig& m_config;
    nvldata::CData& m_data;
    std::uint64_t m_recordSetSlot;
    std::uint64_t m_recordSlot;
    std::uint64_t m_recordSetCfgSlot;
    // Even; a cache filled with a "not found" answer stores generation + 1.
    std::uint64_t m_generation = 2;
};

}  // namespace nvlhand::impl
