#include "TestChains.h"

#include <Brantel/BTLLogging.h>
#include <PlexaroCore/DataModel.h>

#include <exception>

#include "DynamicRecords.h"

namespace looptest {

void FillTestChainConfig(nvlhand::ChainConfig& config) {
    config.chainName = "TestChain";
    config.pollPeriodSecs = 5;
    config.samplesNeeded = 2;
    config.populateDynRecIndex = true;
    config.firstPage = 20;
    config.firstRow = 5;
    config.rowsPerPage = 10;
}

CTestChains::CTestChains(nvlhand::CHandlerBase& handler) : m_handler(handler) {
    m_handler.GetDataModel().GetChangeNotifier().RegisterSchema(*this);
}

CTestChains::~CTestChains() {
    m_handler.GetDataModel().GetChangeNotifier().DeregisterSchema(*this);
}

bool CTestChains::IsChainRecordSet(const nvldata::CHandler& handler,
                                   const nvldata::CRecordSet& recordSet) const {
    // Only this handler's own record set: another handler's items in the model are not ours.
    return recordSet.GetName() == c_chainRecordSet &&
           handler.GetName() == m_handler.GetHandlerName();
}

void CTestChains::OnRecordSetAdd(const nvldata::CHandler& handler,
                                 const nvldata::CRecordSet& recordSet) {
    if (!IsChainRecordSet(handler, recordSet)) return;
    try {
        // The chain machinery keeps its state on the record set, which the model hands out as
        // const to its listeners only.
        m_handler.OpenChain(*this, const_cast<nvldata::CRecordSet&>(recordSet));
    } catch (const std::exception& error) {
        btl::LogErr("Failed to open chain for record set [%s] - %s", recordSet.GetName().c_str(),
                    error.what());
    }
}

void CTestChains::OnRecordSetRemove(const nvldata::CHandler& handler,
                                    const nvldata::CRecordSet& recordSet) {
    if (!IsChainRecordSet(handler, recordSet)) return;
    try {
        m_handler.CloseChain(const_cast<nvldata::CRecordSet&>(recordSet));
    } catch (const std::exception& error) {
        // While the handler leaves the data model its chains have gone already.
        btl::LogDbg("Chain of record set [%s] not closed - %s", recordSet.GetName().c_str(),
                    error.what());
    }
}

void CTestChains::CustomiseRecordName(std::string& name) {
    looptest::CustomiseLinkRecordName(name);
}

}  // namespace looptest
