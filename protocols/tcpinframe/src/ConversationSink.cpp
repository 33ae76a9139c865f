#include "ConversationSink.h"

#include <PlexaroCore/DataModel.h>

#include <vector>

#include "Brantel/BTLLogging.h"
#include "Brantel/BTLStringUtils.h"
#include "Brantel/BTLUtf8.h"
#include "TcpInFrame/TcpInFrame.h"
#include "TcpInFrame/TraceServer.h"

namespace tcpi {

namespace {

bool PropBool(const nvldata::CRecordSet& set, std::uint32_t id) {
    return !set.Properties().IsPropertyNull(id) && set.Properties().GetPropertyBool(id);
}

bool IsDynamic(const nvldata::CRecordSet& set) {
    return PropBool(set, nvldata::CRecordSet::prop_DynamicRecords);
}

// Whether the value is longer than the field definition allows (in bytes for plain ASCII,
// else in display columns; invalid UTF-8 counts as too long).
bool IsOverLength(const nvldata::CFieldDef& def, const std::string& value) {
    if (def.Properties().IsPropertyNull(nvldata::CFieldDef::prop_Length)) return false;
    const int64_t max = def.Properties().GetPropertyLong(nvldata::CFieldDef::prop_Length);
    if (btl::IsStringASCII(value)) return static_cast<int64_t>(value.size()) > max;
    const int columns = btl::utf8::CountUtf8Columns(value, false, false, 0);
    return columns < 0 || columns > max;
}

class CFieldUpdateEnumerator : public fieldupdatecommand::CEnumerate {
public:
    CFieldUpdateEnumerator(CTcpInFrame& handler, nvldata::CHandler& dataHandler)
        : m_handler(handler), m_dataHandler(dataHandler) {}

protected:
    bool OnRecordSet(const fieldupdatecommand::CRecordSet& set, std::string& error,
                     CConversation_v1&) override {
        m_set = m_dataHandler.RecordSets().FindByName(set.GetName());
        if (m_set == nullptr) {
            error = "Field update for unknown record set [" + set.GetName() + "].";
            return false;
        }
        return true;
    }

    bool OnRecord(const fieldupdatecommand::CRecordSet& set,
                  const fieldupdatecommand::CRecord& record, std::string& error,
                  CConversation_v1&) override {
        m_record = m_set->Records().FindByName(record.GetName());
        if (m_record != nullptr) return true;
        if (!IsDynamic(*m_set)) {
            error = "Field update for unknown record [" + record.GetName() +
                    "] in static record set[" + set.GetName() + "].";
            return false;
        }
        if (!m_set->IsDynamicRecordAddAllowed()) {
            error = "Maximum dynamic records limit met for record set [" + set.GetName() +
                    "]. Record [" + record.GetName() + "] not added.";
            return false;
        }
        m_record = &m_set->Records().Add(record.GetName());
        return true;
    }

    bool OnField(const fieldupdatecommand::CRecordSet& set,
                 const fieldupdatecommand::CRecord& record, const fieldupdatecommand::CField& field,
                 std::string& error, CConversation_v1&) override {
        const bool pageBased = PropBool(*m_set, nvldata::CRecordSet::prop_PageBased);
        if (PropBool(*m_set, nvldata::CRecordSet::prop_PageBuildBased)) {
            error = "Record Set [" + set.GetName() +
                    "] does not accept updates as it generates updates from page building.";
            return false;
        }
        nvldata::CFieldDef* def = nullptr;
        if (pageBased) {
            const auto* rows = m_handler.FindPageRowMapping(set.GetName());
            if (rows == nullptr) {
                error = "No Page Row Mapping object found for Record Set [" + set.GetName() + "].";
                btl::LogErr("LOGIC ERROR: %s", error.c_str());
                return false;
            }
            const auto row = rows->find(field.GetName());
            if (row == rows->end()) {
                error = "Invalid row name [" + field.GetName() + "] supplied for Record Set [" +
                        set.GetName() + "].";
                return false;
            }
            def = m_set->FieldDefs().FindByName(row->second);
            if (def == nullptr) {
                error = "Data Model page row [" + row->second + "] not found in Record Set [" +
                        set.GetName() + "].";
                btl::LogErr("LOGIC ERROR: %s", error.c_str());
                return false;
            }
        } else {
            def = m_set->FieldDefs().FindByName(field.GetName());
            if (def == nullptr) {
                error = "Field update for unknown field [" + field.GetName() +
                        "] in record set [" + set.GetName() + "].";
                return false;
            }
        }
        const auto& props = def->Properties();
        if (!props.IsPropertyNull(nvldata::CFieldDef::prop_Calculated) &&
            props.GetPropertyBool(nvldata::CFieldDef::prop_Calculated)) {
            error = "Field update for derived field [" + field.GetName() + "] in record set [" +
                    set.GetName() + "] ignored.";
            return false;
        }
        const std::string& value = field.GetValue();
        if (m_handler.GetEnableOverLengthFieldValidation() && IsOverLength(*def, value)) {
            error = "Overlength update [" + value + "] for field [" + field.GetName() +
                    "] in record set [" + set.GetName() + "] rejected.";
            return false;
        }
        if (m_handler.IsIgnoredFieldValue(value)) return true;
        nvldata::CField& target = m_record->GetField(*def);
        const std::uint64_t layer = nvlhand::CHandlerBase::GetInputLayer();
        if (m_handler.IsClearingFieldValue(value)) {
            target.SetValueString(layer, std::string(), nvldata::CValue::orh_ASCII, false);
        } else {
            target.SetValueString(layer, value,
                                  btl::IsStringASCII(value) ? nvldata::CValue::orh_ASCII
                                                            : nvldata::CValue::orh_Unicode,
                                  false);
        }
        if (!pageBased && IsDynamic(*m_set)) m_handler.UpdateTimestampField(*m_record, *def);
        if (IsTracing()) TraceValue(record.GetName(), field.GetName(), value);
        return true;
    }

private:
    CTcpInFrame& m_handler;
    nvldata::CHandler& m_dataHandler;
    nvldata::CRecordSet* m_set = nullptr;
    nvldata::CRecord* m_record = nullptr;
};

class CRecordUpdateEnumerator : public recupdatecommand::CEnumerate {
public:
    explicit CRecordUpdateEnumerator(nvldata::CHandler& dataHandler) : m_dataHandler(dataHandler) {}

protected:
    bool OnRecordSet(const recupdatecommand::CRecordSet& set, std::string& error,
                     CConversation_v1&) override {
        m_set = m_dataHandler.RecordSets().FindByName(set.GetName());
        if (m_set == nullptr) {
            error = "Record update for unknown record set [" + set.GetName() + "].";
            return false;
        }
        if (!IsDynamic(*m_set)) {
            error = "Unable to modify static record set [" + set.GetName() +
                    "]. Record Update command failed.";
            return false;
        }
        return true;
    }

    bool OnRecord(const recupdatecommand::CRecordSet& set, const recupdatecommand::CRecord& record,
                  std::string& error, CConversation_v1& conversation) override {
        const bool exists = m_set->Records().FindByName(record.GetName()) != nullptr;
        if (record.IsDrop()) {
            if (exists) {
                m_set->Records().Remove(record.GetName());
            } else if (btl::GetLoggingLevel() > 5) {
                conversation.LogDbg("In RecordSet [%s] Record [%s] already dropped.",
                                    set.GetName().c_str(), record.GetName().c_str());
            }
            return true;
        }
        if (exists) {
            if (btl::GetLoggingLevel() > 5) {
                conversation.LogDbg("In RecordSet [%s] Record [%s] already added.",
                                    set.GetName().c_str(), record.GetName().c_str());
            }
            return true;
        }
        if (!m_set->IsDynamicRecordAddAllowed()) {
            error = "Maximum dynamic records limit met for record set [" + set.GetName() +
                    "]. Record [" + record.GetName() + "] not added.";
            return false;
        }
        m_set->Records().Add(record.GetName());
        return true;
    }

private:
    nvldata::CHandler& m_dataHandler;
    nvldata::CRecordSet* m_set = nullptr;
};

class CSynchronizeEnumerator : public synccommand::CEnumerate {
public:
    explicit CSynchronizeEnumerator(nvldata::CHandler& dataHandler) : m_dataHandler(dataHandler) {}

protected:
    bool OnRecordSet(const synccommand::CRecordSet& set, std::string& error,
                     CConversation_v1&) override {
        nvldata::CRecordSet* target = m_dataHandler.RecordSets().FindByName(set.GetName());
        if (target == nullptr) {
            error = "Record update for unknown record set [" + set.GetName() + "].";
            return false;
        }
        if (!IsDynamic(*target)) {
            error = "Unable to modify static record set [" + set.GetName() +
                    "]. Synchronize command failed.";
            return false;
        }
        std::vector<std::string> missing;
        target->Records().ForEachItem([&](nvldata::CRecord& record) {
            if (set.GetRecords().count(record.GetName()) == 0) missing.push_back(record.GetName());
        });
        for (auto it = missing.rbegin(); it != missing.rend(); ++it) target->Records().Remove(*it);
        for (const auto& name : set.GetRecords()) {
            if (target->Records().FindByName(name) != nullptr) continue;
            if (!target->IsDynamicRecordAddAllowed()) {
                error = "Maximum dynamic records limit met for record set [" + set.GetName() +
                        "] in Synchronize command. Not all records added.";
                return false;
            }
            target->Records().Add(name);
        }
        return true;
    }

private:
    nvldata::CHandler& m_dataHandler;
};

}  // namespace

bool CConversationSinkImpl_v1::OnSynchronize(synccommand::CCommand& command, std::string& error,
                                             CConversation_v1& conversation) {
    CSynchronizeEnumerator visitor(m_dataHandler);
    nvldata::CScopedDataXact xact(m_data, nvldata::CDataXactInfo::type_DataUpdate);
    return visitor.Enumerate(command, error, conversation);
}

bool CConversationSinkImpl_v1::OnFieldUpdate(fieldupdatecommand::CCommand& command,
                                             std::string& error, CConversation_v1& conversation) {
    CFieldUpdateEnumerator visitor(m_handler, m_dataHandler);
    nvldata::CScopedDataXact xact(m_data, nvldata::CDataXactInfo::type_DataUpdate);
    return visitor.Enumerate(command, error, conversation);
}

bool CConversationSinkImpl_v1::OnRecordUpdate(recupdatecommand::CCommand& command,
                                              std::string& error, CConversation_v1& conversation) {
    CRecordUpdateEnumerator visitor(m_dataHandler);
    nvldata::CScopedDataXact xact(m_data, nvldata::CDataXactInfo::type_DataUpdate);
    return visitor.Enumerate(command, error, conversation);
}

}  // namespace tcpi
