#pragma once

// The shape generators of the test handler in input mode:
//  - the dynamic adder and dropper adds and removes dynamic records ("DynRec<n>") and dynamic
//    field definitions ("DynFld<n>") in the handler's own record sets, at random rates;
//  - the test chain builder writes the link fields of the three-record test chain ("TestChain",
//    "1#TestChain", "2#TestChain") in the record set "Chain:CHAIN", once per program run.
// The numbers and the chain position live in CShapeState for the whole program.
//
// Threads: the handler's event-loop thread.

#include <PlexaroCore/DataEnum.h>
#include <PlexaroCore/DataModel.h>

#include <cstdint>
#include <string>

namespace looptest {

struct CShapeState {
    bool firstRun = true;
    std::int32_t dynamicRecordNumber = 0;
    std::int32_t dynamicFieldNumber = 0;
    std::int32_t chainPosition = 0;  // the next test chain record to write, 0 to 3
};

// One pass over one record set, through the enumeration of the handler's record sets.
class DynAdderDropper : public nvldata::IDataEnum {
public:
    explicit DynAdderDropper(CShapeState& state) : m_state(state) {}

    void OnHandler(nvldata::CHandler&) override {}
    void OnRecordSet(nvldata::CHandler& handler, nvldata::CRecordSet& recordSet) override;
    void OnFieldDef(nvldata::CHandler&, nvldata::CRecordSet&, nvldata::CFieldDef&) override {}
    void OnRecord(nvldata::CHandler&, nvldata::CRecordSet&, nvldata::CRecord&) override {}
    void OnField(nvldata::CHandler&, nvldata::CRecordSet&, nvldata::CRecord&, nvldata::CFieldDef&,
                 nvldata::CField&) override {}

private:
    CShapeState& m_state;
};

// Runs the adder and dropper over the record sets of `handlerName` in one data update
// transaction: 51 passes the first time, one pass after that. Logs a failure ("Failed to
// generate dynamic adds - %s") and returns.
void RunDynamicAdds(nvldata::CData& data, const std::string& handlerName, CShapeState& state);

// Writes what is due of the test chain into the handler's "Chain:CHAIN" record set on `layer`.
// Silent: a missing record set or record leaves the rest to a later call.
void BuildTestChain(nvldata::CData& data, nvldata::CHandler& handler, std::uint64_t layer,
                    CShapeState& state);

// The chain customiser's renaming of a record that a link field names: "Prefix." in front.
void CustomiseLinkRecordName(std::string& name);

}  // namespace looptest
