#include "ClassicCommand.h"

#include "ClassicHandImpl.h"

#include <PlexaroCore/DataModel.h>

namespace nvlclassic::impl {

namespace {

void SetNumber(CClassicCommand& command, int value) {
    if (!command.number1Set) {
        command.number1 = value;
        command.number1Set = true;
    } else if (!command.number2Set) {
        command.number2 = value;
        command.number2Set = true;
    }
}

}  // namespace

CClassicCommand BuildClassicCommand(const std::vector<nvlstatus::CControlParam>& params) {
    CClassicCommand command;
    bool text1Set = false;
    bool text2Set = false;
    for (const nvlstatus::CControlParam& param : params) {
        switch (param.GetParamType()) {
            case nvlstatus::CControlParam::PT_Bool:
                SetNumber(command, param.GetBool() ? 1 : 0);
                break;
            case nvlstatus::CControlParam::PT_Int:
                SetNumber(command, param.GetInt());
                break;
            case nvlstatus::CControlParam::PT_String:
                if (!text1Set) {
                    command.text1 = param.GetString();
                    text1Set = true;
                } else if (!text2Set) {
                    command.text2 = param.GetString();
                    text2Set = true;
                }
                break;
            case nvlstatus::CControlParam::PT_IntRange:
                if (!command.number1Set && !command.number2Set) {
                    command.number1 = param.GetIntLower();
                    command.number2 = param.GetIntUpper();
                    command.number1Set = command.number2Set = true;
                }
                break;
            default:
                break;
        }
    }
    return command;
}

void CClassicHandImpl::DeliverCommand(std::uint64_t value,
                                      const std::vector<nvlstatus::CControlParam>& params,
                                      const nvldata::CRecordSet* recordSet,
                                      const nvldata::CRecord* record) {
    const CClassicCommand command = BuildClassicCommand(params);
    const std::string recordSetName = recordSet != nullptr ? recordSet->GetName() : "";
    const std::string recordName = record != nullptr ? record->GetName() : "";
    m_owner->OnCommand(static_cast<unsigned int>(value), recordSetName.c_str(), recordName.c_str(),
                       command.text1.c_str(), command.text2.c_str(), command.number1,
                       command.number2);
}

}  // namespace nvlclassic::impl

namespace nvlclassic::impl {

// The second value (the command the operator chose on the item) is the classic command ID; the
// first only says which item's control carried it.
void CClassicHandImpl::OnCommand(std::uint64_t, std::uint64_t option,
                                 const nvlstatus::ControlParams& params, const HierarchyItemID&,
                                 nvldata::CRecordSet* recordSet, nvldata::CRecord* record) {
    DeliverCommand(option, params, recordSet, record);
}

void CClassicHandImpl::OnSetHandlerControlID(nvlstatus::CStatusDataItem& item) {
    m_owner->OnSetHandlerControlID(item);
}

void CClassicHandImpl::OnSetRecordSetControlID(nvlstatus::CStatusDataItem& item,
                                               const nvldata::CRecordSet& recordSet) {
    m_owner->OnSetRecordSetControlID(item, recordSet);
}

void CClassicHandImpl::OnSetRecordControlID(nvlstatus::CStatusDataItem& item,
                                            const nvldata::CRecordSet& recordSet,
                                            const nvldata::CRecord& record) {
    m_owner->OnSetRecordControlID(item, recordSet, record);
}

void CClassicHandImpl::OnStatusRecordSetRemove(const nvldata::CRecordSet& recordSet,
                                               nvlstatus::CStatusDataItem& item) {
    m_owner->OnStatusRecordSetRemove(recordSet, item);
}

void CClassicHandImpl::OnStatusRecordRemove(const nvldata::CRecordSet& recordSet,
                                            const nvldata::CRecord& record,
                                            nvlstatus::CStatusDataItem& item) {
    m_owner->OnStatusRecordRemove(recordSet, record, item);
}

}  // namespace nvlclassic::impl
