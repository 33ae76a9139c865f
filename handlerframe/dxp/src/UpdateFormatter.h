#pragma once

// CDataTransportUpdateFormatter: formats the dirty fields of one released record from its
// source (the record itself in the input layer, or its copy in layer 0) into the record's
// output layer. Each field passes the contributed filter, the static-text overlay of page
// records, spreadsheet-style formatting and partial updates; a full value is compared with the
// output value when duplicate statistics are on or the field was offered again, and is then
// written only when it differs. The blank pass writes nulls.
//
// One per transport; set up by FormatRecord before each record. Threads: the handler's
// event-loop thread. Per field it reuses its scratch values, so scalar fields allocate nothing.

#include <PlexaroCore/UpdateTracker.h>
#include <PlexaroCore/Value.h>

#include <cstdint>
#include <string>

namespace nvldata {
class CRecord;
class CField;
class CFieldDef;
}  // namespace nvldata
namespace nvlrules {
class CFormattingFailureHandler;
}

namespace nvlhand {
class CVPIManager;
}

namespace nvlhand::impl::dxp {

class CDataTransport;
class CFilterFormattingInterface;
class CCacheFieldDefStatus;

class CDataTransportUpdateFormatter : public nvldata::utils::IUpdateTrackerValuelessFieldEnum {
public:
    enum EPass { pass_Normal, pass_Blank };

    CDataTransportUpdateFormatter(CDataTransport& transport, std::uint64_t targetLayer,
                                  nvlrules::CFormattingFailureHandler& failureHandler,
                                  const CVPIManager& postUserManager);

    void Setup(EPass pass, nvldata::CRecord& target, nvldata::CRecord& source,
               std::uint64_t sourceLayer, nvldata::utils::CUpdateTracker* compareTracker);
    void SetPass(EPass pass) { m_pass = pass; }
    void SetHandlerInterface(CFilterFormattingInterface* handlerInterface) {
        m_handlerInterface = handlerInterface;
    }
    void SetRecordSetInterface(CFilterFormattingInterface* recordSetInterface) {
        m_recordSetInterface = recordSetInterface;
    }
    CFilterFormattingInterface* GetHandlerInterface() const { return m_handlerInterface; }
    CFilterFormattingInterface* GetRecordSetInterface() const { return m_recordSetInterface; }

    void OnField(nvldata::CRecord& record, std::uint64_t fieldId) {
        OnFieldPartial(record, fieldId, 0, 0);
    }
    void OnFieldPartial(nvldata::CRecord& record, std::uint64_t fieldId, std::uint64_t start,
                        std::uint64_t end);

    // Tracker enumeration: a full change, or a partial one with its character range.
    void OnUTEValuelessField(nvldata::CRecord& record, std::uint64_t fieldId) override {
        OnField(record, fieldId);
    }
    void OnUTEValuelessFieldPartial(nvldata::CRecord& record, std::uint64_t fieldId,
                                    std::uint64_t from, std::uint64_t to) override {
        OnFieldPartial(record, fieldId, from, to);
    }

private:
    void FormatBlank(std::uint64_t fieldId);
    // Keeps the field's earlier output values when its settings ask for history.
    void KeepHistory(const CCacheFieldDefStatus& cache, nvldata::CField& field,
                     const nvldata::CValue& value);
    void FormatNormal(std::uint64_t fieldId, std::uint64_t start, std::uint64_t end);
    void ApplyPartial(std::uint64_t fieldId, const nvldata::CValue& source, std::uint64_t start,
                      std::uint64_t end);
    void WriteFull(std::uint64_t fieldId, const nvldata::CFieldDef& fieldDef,
                   const nvldata::CValue& value);
    // Lays the value's text over the record's static text of the field's page row; false when
    // the record has no such line or nothing was overlaid.
    bool OverlayStaticText(const nvldata::CFieldDef& fieldDef, nvldata::CValue& value);
    void CountChanged();
    void CountDuplicate();
    bool HandlerStats() const;
    bool RecordSetStats() const;

    CDataTransport& m_transport;
    const std::uint64_t m_targetLayer;
    nvlrules::CFormattingFailureHandler& m_failureHandler;
    const CVPIManager& m_postUserManager;
    EPass m_pass = pass_Normal;
    nvldata::CRecord* m_target = nullptr;
    nvldata::CRecord* m_source = nullptr;
    std::uint64_t m_sourceLayer = 1;
    nvldata::utils::CUpdateTracker* m_compareTracker = nullptr;
    CFilterFormattingInterface* m_handlerInterface = nullptr;
    CFilterFormattingInterface* m_recordSetInterface = nullptr;
    nvldata::CValue m_value;
    nvldata::CValue m_formatted;
    std::string m_text;
};

}  // namespace nvlhand::impl::dxp
