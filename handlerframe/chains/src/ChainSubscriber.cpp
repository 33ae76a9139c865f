#include <Brantel/BTLLogging.h>
#include <HandlerFrame/ChainSubscriber.h>
#include <HandlerFrame/HandlerHelpers.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroCore/Data.h>
#include <PlexaroCore/DataXactInfo.h>
#include <PlexaroCore/FieldDef.h>
#include <PlexaroCore/Handler.h>
#include <PlexaroCore/LocalData.h>
#include <PlexaroCore/RecordSet.h>

#include <memory>

namespace nvlhand::impl {

struct CChainSubscriber::CChainData : nvlcmn::ILocalData {
    std::unique_ptr<CChainSnapper> snapper;
    nvldata::CRecordSet* linkRecordSet = nullptr;
    ChainConfig config;
};

CChainSubscriber::CChainSubscriber(IChainHost& host)
    : m_host(host),
      m_statusPages(host.GetDataModel(), host),
      m_slot(host.GetDataModel().RecordSetLocalDataRegistrar().Register()) {}

CChainSubscriber::~CChainSubscriber() {
    for (nvldata::CRecordSet* rs : m_open)
        if (CChainData* data = GetData(*rs)) data->snapper.reset();
}

CChainSubscriber::CChainData* CChainSubscriber::GetData(const nvldata::CRecordSet& rs) const {
    return dynamic_cast<CChainData*>(rs.LocalData().Get(m_slot));
}

CChainSnapper* CChainSubscriber::GetSnapper(const nvldata::CRecordSet& recordSet) const {
    CChainData* data = GetData(recordSet);
    return data != nullptr ? data->snapper.get() : nullptr;
}

nvldata::CRecordSet* CChainSubscriber::GetLinkRecordSet(const nvldata::CRecordSet& rs) const {
    CChainData* data = GetData(rs);
    return data != nullptr ? data->linkRecordSet : nullptr;
}

nvldata::CRecordSet& CChainSubscriber::CreateLinkRecordSet(nvldata::CHandler& handler,
                                                           const std::string& name,
                                                           const std::string& served) {
    using R = nvldata::CRecordSet;
    using D = nvldata::CFieldDef;
    nvldata::CScopedDataXact xact(handler.RecordSets().GetRoot(),
                                  nvldata::CDataXactInfo::type_Unknown, true);
    R& rs = handler.RecordSets().Add(name);
    auto& props = rs.Properties();
    props.SetPropertyBool(R::prop_DynamicRecords, true, true);
    props.SetPropertyBool(R::prop_DynamicFields, false, true);
    props.SetPropertyBool(R::prop_PageBased, false, true);
    for (auto id : {R::prop_UsesPageFormatting, R::prop_UsesPageStripping,
                    R::prop_UsesChainFileImport, R::prop_UsesResidual})
        props.SetPropertyBool(id, false, true);
    props.SetPropertyBool(R::prop_FrameworkRecords, true, true);
    props.SetPropertyBool(R::prop_RunTimeCreated, true, true);
    props.SetPropertyString(R::prop_ServedRecordSet, served, true);
    auto addField = [&rs](const std::string& fieldName) {
        D& def = rs.FieldDefs().Add(fieldName);
        def.Properties().SetPropertyLong(D::prop_Length, 64, true);
        def.Properties().SetPropertyBool(D::prop_Contributed, false, true);
        def.Properties().SetPropertyBool(D::prop_Calculated, false, true);
    };
    for (int n = 1; n <= CChainSnapper::c_linkFieldCount; ++n) {
        std::string fieldName;
        nvlconst::BuildHandlerChainLinkFieldName(n, fieldName);
        addField(fieldName);
    }
    addField(nvlconst::GetHandlerChainNextLinkRecFieldName());
    return rs;
}

nvldata::CRecordSet& CChainSubscriber::OpenChain(IChainCustomiser& customiser,
                                                 nvldata::CRecordSet& recordSet) {
    ChainConfig config;
    m_host.OnGetChainConfig(recordSet, config);

    CChainData* data = GetData(recordSet);
    if (data != nullptr && data->snapper) {
        CChainSnapper& snapper = *data->snapper;
        snapper.SetCustomiser(customiser);
        if (config.chainName != snapper.GetChainName()) snapper.SetChainName(config.chainName);
        if (config.pollPeriodSecs != snapper.GetPollPeriod())
            snapper.SetPollPeriod(config.pollPeriodSecs);
        if (config.samplesNeeded != snapper.GetSamplesNeeded()) {
            snapper.SetSamplesNeeded(config.samplesNeeded);
            if (snapper.GetMatchingSampleCount() > config.samplesNeeded)
                snapper.SetMatchingSampleCount(config.samplesNeeded);
        }
        const ChainConfig& old = data->config;
        if (config.populateDynRecIndex != old.populateDynRecIndex ||
            config.firstPage != old.firstPage || config.firstRow != old.firstRow ||
            config.rowsPerPage != old.rowsPerPage)
            snapper.ForceResnap();
        data->config = config;
        return *data->linkRecordSet;
    }

    nvldata::CHandler& handler = recordSet.GetParent();
    nvlcfg::CRecordSet* configRecordSet = m_host.GetConfigRecordSet(recordSet);
    nvldata::CRecordSet& linkRecordSet = CreateLinkRecordSet(
        handler, c_linkRecordSetPrefix + recordSet.GetName(), recordSet.GetName());
    m_host.FinaliseRecordSetPersistence(linkRecordSet);
    if (data == nullptr) {
        data = new CChainData();
        recordSet.LocalData().Set(m_slot, data);
    }
    data->linkRecordSet = &linkRecordSet;
    data->snapper = std::make_unique<CChainSnapper>(
        config.chainName, config.pollPeriodSecs, config.samplesNeeded, customiser, linkRecordSet,
        *this, &recordSet, &m_statusPages, configRecordSet);
    m_open.insert(&recordSet);
    data->config = config;
    m_statusPages.GetChainInfo(linkRecordSet)->SetChainName(config.chainName);
    m_statusPages.CreateChainStatusPage(recordSet, config.chainName, linkRecordSet);
    return linkRecordSet;
}

void CChainSubscriber::RefreshChain(nvldata::CRecordSet& recordSet) {
    CChainData* data = GetData(recordSet);
    if (data != nullptr && data->snapper) {
        data->snapper->Reset();
        return;
    }
    btl::LogErr("LOGIC ERROR: Failed to refresh chain for record set [%s] - no chain open",
                recordSet.GetName().c_str());
    if (data != nullptr && data->linkRecordSet != nullptr)
        m_statusPages.GetChainInfo(*data->linkRecordSet)->SetError(CChainInfo::eOtherError, true);
}

void CChainSubscriber::CloseChain(nvldata::CRecordSet& recordSet) {
    m_open.erase(&recordSet);
    CChainData* data = GetData(recordSet);
    if (data == nullptr) return;
    data->snapper.reset();
    if (data->linkRecordSet != nullptr) {
        const std::string name = data->linkRecordSet->GetName();
        data->linkRecordSet = nullptr;
        nvldata::CHandler& handler = recordSet.GetParent();
        nvldata::CScopedDataXact xact(handler.RecordSets().GetRoot(),
                                      nvldata::CDataXactInfo::type_Unknown, true);
        if (handler.RecordSets().FindByName(name) != nullptr) handler.RecordSets().Remove(name);
    }
}

void CChainSubscriber::Tick(std::int64_t now) {
    // A snap may change the set of open chains' records; the set itself stays.
    for (nvldata::CRecordSet* rs : m_open)
        if (CChainSnapper* snapper = GetSnapper(*rs)) snapper->Tick(now);
}

void CChainSubscriber::OnChainSnapped(const std::list<std::string>& names, void* argument) {
    auto* recordSet = static_cast<nvldata::CRecordSet*>(argument);
    CChainData* data = GetData(*recordSet);
    if (data == nullptr || data->linkRecordSet == nullptr) return;
    CChainInfo* info = m_statusPages.GetChainInfo(*data->linkRecordSet);
    try {
        ResyncChainRecordSet(*recordSet, names, &data->config, info);
    } catch (const std::exception& e) {
        btl::LogErr("Chain [%s] could not be applied to record set [%s] - %s",
                    data->config.chainName.c_str(), recordSet->GetName().c_str(), e.what());
        info->SetError(CChainInfo::eOtherError, true);
    }
    const nvldata::CRecordSet& links = *data->linkRecordSet;
    m_statusPages.DisplayChainStatus(links);
    info->SaveCurrentStatus();
    m_statusPages.DisplayChainRecCount(links);
    m_statusPages.DisplayChainSnapTime(links);
    m_statusPages.DisplayChainAddCount(links);
    m_statusPages.DisplayChainDroppedCount(links);
    m_statusPages.DisplayChainDuplicateCount(links);
    info->SetError(CChainInfo::eOtherError, false);
    info->SetError(CChainInfo::eErrorKind4, false);
}

}  // namespace nvlhand::impl
