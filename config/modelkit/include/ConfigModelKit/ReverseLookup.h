#pragma once

// CReverseLookup: computes, in one pass over a whole configuration, which handlers take each
// input record set, record and field, and writes it into the input items as destination
// handler lists (rt_Handlers of record sets, records and fields; each ID once, in the order
// added). In the same pass it copies two hints: the row, column and length of a page-based
// input field into the output fields it feeds (rt_SourceRow, rt_SourceCol, rt_SourceLength),
// and a mark (rt_OutputFormatting) on an input field that feeds an output field with a format.
//
// The Configuration Server runs it, with a fresh object each time, as the last step of
// preparing a configuration, after handler types and page sizes are set.
//
// Every property is written with change notification. Every list of an input handler (record
// sets, records, fields) is cleared first, so a removed output handler drops out of them; the
// field hints are not reset. A null or unreadable flag reads as false, a null handler ID as 0,
// and references that name nothing are skipped: the pass always completes. Thread: the
// caller's; the configuration must not change during the pass.

#include <PlexaroCore/Config.h>

#include <cstdint>

class CReverseLookup : public nvlcfg::IConfigEnum {
public:
    CReverseLookup() = default;
    CReverseLookup(const CReverseLookup&) = default;
    CReverseLookup& operator=(const CReverseLookup&) = default;
    virtual ~CReverseLookup() = default;

    // Clears the lists of every input handler and rebuilds them from `config`.
    void PopulateValues(nvlcfg::CConfig* config);

    void OnEnumHandler(const nvlcfg::CHandler&) override {}
    void OnEnumRecordSet(const nvlcfg::CHandler& handler,
                         const nvlcfg::CRecordSet& recordSet) override;
    void OnEnumSource(const nvlcfg::CHandler& handler, const nvlcfg::CRecordSet& recordSet,
                      const nvlcfg::CSource& source) override;
    void OnEnumRecord(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&,
                      const nvlcfg::CRecord&) override {}
    void OnSourceMapping(const nvlcfg::CHandler& handler, const nvlcfg::CRecordSet& recordSet,
                         const nvlcfg::CRecord& record,
                         const nvlcfg::CSourceMapping& mapping) override;
    void OnEnumField(const nvlcfg::CHandler& handler, const nvlcfg::CRecordSet& recordSet,
                     const nvlcfg::CField& field) override;

private:
    void ClearExisting();
    static void AddDestinationHandler(nvlcfg::CRecordSet* recordSet, std::int32_t id);
    static void AddDestinationHandler(nvlcfg::CRecord* record, std::int32_t id);
    static void AddDestinationHandler(nvlcfg::CField* field, std::int32_t id);
    static void SetPageSourceFieldProperties(const nvlcfg::CField* input, nvlcfg::CField* output);
    static void SetInputFieldFormattingProperties(nvlcfg::CField* input,
                                                  const nvlcfg::CField* output);
    nvlcfg::CHandler* InputHandler(const nvlcfg::CSource& source) const;

    nvlcfg::CConfig* m_config = nullptr;
};
