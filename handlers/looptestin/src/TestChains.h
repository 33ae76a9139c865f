#pragma once

// The test handler's page chain: a record set named exactly "CHAIN" gets its chain opened when
// it is added to this handler's data and closed when it goes. The chain is the three-record
// test chain that the input side writes into "Chain:CHAIN" (BuildTestChain); every member name
// read from a link field is followed as "Prefix." + the name, so its members are
// Prefix.ChainRec1 to Prefix.ChainRec42.
//
// Ownership: the handler owns this object; it registers with the handler's data model for its
// whole life. Threads: the handler's event-loop thread. Failures: an error opening or closing
// the chain is logged; the handler runs on.

#include <HandlerFrame/ChainConfig.h>
#include <HandlerFrame/HandlerBase.h>
#include <PlexaroCore/DataChange.h>

#include <string>

namespace looptest {

// The chain settings the test handler gives for every record set.
void FillTestChainConfig(nvlhand::ChainConfig& config);

class CTestChains final : public nvldata::IDataChangeSchema, public nvlhand::IChainCustomiser {
public:
    static constexpr const char* c_chainRecordSet = "CHAIN";

    // Registers with the handler's data model; the destructor deregisters.
    explicit CTestChains(nvlhand::CHandlerBase& handler);
    ~CTestChains();
    CTestChains(const CTestChains&) = delete;
    CTestChains& operator=(const CTestChains&) = delete;

    void OnRecordSetAdd(const nvldata::CHandler& handler,
                        const nvldata::CRecordSet& recordSet) override;
    void OnRecordSetRemove(const nvldata::CHandler& handler,
                           const nvldata::CRecordSet& recordSet) override;

    // The next link record is followed under the name it is given.
    void CustomiseLinkRecordName(std::string&, const std::string&) override {}
    // A member name read from a link field gets "Prefix." in front.
    void CustomiseRecordName(std::string& name) override;

    void OnDataEdit(const nvldata::CData&, nvldata::CData::PropIds) override {}
    void OnHandlerAdd(const nvldata::CHandler&) override {}
    void OnHandlerEdit(const nvldata::CHandler&, nvldata::CHandler::PropIds) override {}
    void OnHandlerRemove(const nvldata::CHandler&) override {}
    void OnHandlerRename(const nvldata::CHandler&, const std::string&) override {}
    void OnRecordSetEdit(const nvldata::CHandler&, const nvldata::CRecordSet&,
                         nvldata::CRecordSet::PropIds) override {}
    void OnRecordSetRename(const nvldata::CHandler&, const nvldata::CRecordSet&,
                           const std::string&) override {}
    void OnRecordAdd(const nvldata::CHandler&, const nvldata::CRecordSet&,
                     nvldata::CRecord&) override {}
    void OnRecordRemove(const nvldata::CHandler&, const nvldata::CRecordSet&,
                        nvldata::CRecord&) override {}
    void OnRecordRename(const nvldata::CHandler&, const nvldata::CRecordSet&,
                        const nvldata::CRecord&, const std::string&) override {}
    void OnRecordEdit(const nvldata::CHandler&, const nvldata::CRecordSet&, const nvldata::CRecord&,
                      nvldata::CRecord::PropIds) override {}
    void OnFieldDefAdd(const nvldata::CHandler&, const nvldata::CRecordSet&,
                       const nvldata::CFieldDef&) override {}
    void OnFieldDefEdit(const nvldata::CHandler&, const nvldata::CRecordSet&,
                        const nvldata::CFieldDef&, nvldata::CFieldDef::PropIds) override {}
    void OnFieldDefRemove(const nvldata::CHandler&, const nvldata::CRecordSet&,
                          const nvldata::CFieldDef&) override {}
    void OnFieldDefRename(const nvldata::CHandler&, const nvldata::CRecordSet&,
                          const nvldata::CFieldDef&, const std::string&) override {}

private:
    bool IsChainRecordSet(const nvldata::CHandler& handler,
                          const nvldata::CRecordSet& recordSet) const;

    nvlhand::CHandlerBase& m_handler;
};

}  // namespace looptest
