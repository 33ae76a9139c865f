#include "DynamicRecords.h"

#include <Brantel/BTLLogging.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroCore/FieldDef.h>

#include <exception>

#include "UpdateGenerators.h"

namespace looptest {

namespace {

const char* const c_chainRecordSet = "Chain:CHAIN";
const char* const c_chainRecords[] = {"TestChain", "1#TestChain", "2#TestChain"};
constexpr std::int32_t c_linksPerRecord = 14;

// A boolean property that holds true; a null one throws CNullPropValue.
template <class Props>
bool IsTrue(const Props& properties, std::uint32_t id) {
    return properties.GetPropertyBool(id);
}

}  // namespace

void DynAdderDropper::OnRecordSet(nvldata::CHandler&, nvldata::CRecordSet& recordSet) {
    const std::string& name = recordSet.GetName();
    if (name == c_chainRecordSet || name == "CHAIN") return;
    const auto& properties = recordSet.Properties();

    const bool dynamicRecords = IsTrue(properties, nvldata::CRecordSet::prop_DynamicRecords);
    if (dynamicRecords && !recordSet.Records().empty() && TestRand() % 100 < 33) {
        const std::string first = recordSet.Records().begin()->GetName();
        recordSet.Records().Remove(first);
    }
    if (dynamicRecords && recordSet.IsDynamicRecordAddAllowed()) {
        ++m_state.dynamicRecordNumber;
        recordSet.Records().Add("DynRec" + std::to_string(m_state.dynamicRecordNumber));
    }

    // Field definitions change only where the record set was told it may have dynamic ones.
    if (!properties.IsPropertyChanged(nvldata::CRecordSet::prop_DynamicFields) ||
        properties.IsPropertyNull(nvldata::CRecordSet::prop_DynamicFields) ||
        !properties.GetPropertyBool(nvldata::CRecordSet::prop_DynamicFields)) {
        return;
    }
    if (!recordSet.FieldDefs().empty() && TestRand() % 100 < 25) {
        const std::string first = recordSet.FieldDefs().begin()->GetName();
        recordSet.FieldDefs().Remove(first);
    }
    if (TestRand() % 100 < 50) {
        ++m_state.dynamicFieldNumber;
        nvldata::CFieldDef& fieldDef =
            recordSet.FieldDefs().Add("DynFld" + std::to_string(m_state.dynamicFieldNumber));
        fieldDef.Properties().SetPropertyBool(nvldata::CFieldDef::prop_PadToLength, false, true);
        fieldDef.Properties().SetPropertyBool(nvldata::CFieldDef::prop_Calculated, false, true);
    }
}

void RunDynamicAdds(nvldata::CData& data, const std::string& handlerName, CShapeState& state) {
    try {
        nvldata::CScopedDataXact scope(data, nvldata::CDataXactInfo::type_DataUpdate);
        DynAdderDropper adder(state);
        nvldata::CDataEnumParams params(adder);
        params.SetType(nvldata::CDataEnumParams::enum_HandlerRecordSets);
        params.SetHandler(handlerName);
        int passes = 1;
        if (state.firstRun) {
            state.firstRun = false;
            passes += 50;
        }
        for (int pass = 0; pass < passes; ++pass) data.Enumerate(params);
    } catch (const std::exception& error) {
        btl::LogErr("Failed to generate dynamic adds - %s", error.what());
    }
}

void BuildTestChain(nvldata::CData& data, nvldata::CHandler& handler, std::uint64_t layer,
                    CShapeState& state) {
    try {
        nvldata::CRecordSet* chain = handler.RecordSets().FindByName(c_chainRecordSet);
        if (chain == nullptr) return;
        nvldata::CScopedDataXact scope(data, static_cast<nvldata::CDataXactInfo::EXactType>(-1));
        for (; state.chainPosition < 3; ++state.chainPosition) {
            const std::int32_t k = state.chainPosition;
            if (!scope.IsStarted() && !data.IsXactInProgress()) {
                scope.Start(nvldata::CDataXactInfo::type_DataResync);
            }
            nvldata::CRecord* record = chain->Records().FindByName(c_chainRecords[k]);
            if (record == nullptr) return;
            std::string fieldName;
            for (std::int32_t link = 1; link <= c_linksPerRecord; ++link) {
                nvlconst::BuildHandlerChainLinkFieldName(link, fieldName);
                record->GetField(fieldName).SetValueString(
                    layer, "ChainRec" + std::to_string(k * c_linksPerRecord + link),
                    nvldata::CValue::orh_ASCII);
            }
            if (k < 2) {
                record->GetField(nvlconst::GetHandlerChainNextLinkRecFieldName())
                    .SetValueString(layer, c_chainRecords[k + 1], nvldata::CValue::orh_ASCII);
            }
        }
    } catch (const std::exception&) {
        // A record that lacks a link field is tried again on a later tick.
    }
}

void CustomiseLinkRecordName(std::string& name) {
    name.insert(0, "Prefix.");
}

}  // namespace looptest
