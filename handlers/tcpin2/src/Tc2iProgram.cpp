#include "Tc2iProgram.h"

#include <PlexaroCore/Config.h>
#include <PlexaroCore/ConfigItems.h>
#include <PlexaroCore/StatusModelBuilder.h>
#include <XmlConfigStore/Nuvolar3HandlerProps.h>
#include <XmlConfigStore/PersistDataProps.h>
#include <XmlConfigStore/PrivatePropertyXML.h>
#include <XmlConfigStore/RecordsetProps.h>

#include <exception>
#include <memory>
#include <unordered_set>

#include "Brantel/BTLLogging.h"
#include "Brantel/BTLPersist.h"
#include "HandlerFrame/HandlerStatusManager.h"
#include "Strandel/QZMemDevices.h"
#include "Strandel/QZStreams.h"
#include "Strandel/QZString.h"
#include "TcpInFrame/ActivityLogger.h"

namespace {

bool Flag(const nvlcfg::CRecordSet& recordSet, unsigned int id) {
    return !recordSet.Properties().IsPropertyNull(id) && recordSet.Properties().GetPropertyBool(id);
}

// The page block: a version byte; with version 2 an address set; the row-name prefix; the
// pad flag.
struct SPageBlock {
    CIpFilter contributors;
    std::string prefix;
    int32_t pad = 0;

    void ReadText(const std::string& text) {
        if (text.empty()) return;
        qz::CMemStreamBuf buffer(text.data(), text.size());
        qz::CPortableInputStream in(buffer);
        unsigned char version = 0;
        in.ReadUChar(version);
        if (version == 2) contributors.Read(in);
        qz::QZString value;
        in >> value;
        prefix.assign(value.data(), value.length());
        in.ReadInt(pad);
    }
};

}  // namespace

std::string CTc2iProgram::HandlerSettingsText(const nvlcfg::CHandler& handler) {
    std::string text;
    CNuvolar3HandlerProps::GetPortableConfigString(
        handler.Properties().GetPropertyString(nvlcfg::CHandler::PrivCfg), text);
    return text;
}

bool CTc2iProgram::PersistenceEnabled(const nvlcfg::CHandler& handler) {
    if (handler.Properties().IsPropertyNull(nvlcfg::CHandler::PersistData)) return false;
    CPersistDataProps props;
    CPrivatePropertyXML xml;
    xml.XmlConfigStoretoPrivateProperty(
        &props, handler.Properties().GetPropertyString(nvlcfg::CHandler::PersistData));
    return props.GetConfig().enabled;
}

void CTc2iProgram::ApplyActivityLogging(const STc2iSettings& settings) {
    if (settings.activityLogging == 0) {
        GetEngine()->ReleaseActivityLogger();
        return;
    }
    auto logger = std::make_shared<tcpi::CActivityLogger>();
    logger->Initialize(GetHandlerName(), static_cast<int64_t>(settings.maxActivityLogMB) << 20);
    GetEngine()->SetActivityLogger(logger);
}

void CTc2iProgram::OnConfigureEngine() {
    nvlcfg::CHandler* handler = GetConfigModel().Handlers().FindByName(GetHandlerName());
    if (handler == nullptr || handler->Properties().IsPropertyNull(nvlcfg::CHandler::PrivCfg)) {
        btl::LogAbort("Handler private configuration is missing.");
        return;
    }
    const STc2iSettings settings = ReadSettings(HandlerSettingsText(*handler));
    SetEnableOverLengthFieldValidation(settings.overLengthValidation != 0);
    SetEngine(nullptr);
    SetEngine(std::make_unique<tcpi::CEngine>(settings.port, this));
    for (const auto& address : settings.validClients) GetEngine()->SetClientCanConnect(address, true);
    SetClearRecordsWhenNoClients(settings.clearIfNoConnections != 0);
    ApplyActivityLogging(settings);
    for (const nvlcfg::CRecordSet& recordSet : handler->RecordSets()) ReadRecordSet(recordSet, false);
    GetEngine()->AddAllowedProtocol(tcpi::kRevision1_00aOld);
    GetEngine()->AddAllowedProtocol(tcpi::kRevision2_00a);
    if (PersistenceEnabled(*handler)) {
        GetEngine()->AddAllowedProtocol(tcpi::kRevision1_00b);
        GetEngine()->AddAllowedProtocol(tcpi::kRevision2_00b);
    }
    AddPrimaryStatusPage();
}

void CTc2iProgram::AddPrimaryStatusPage() {
    nvlhand::CHandlerStatusManager& manager = GetHandlerStatusManager();
    nvlstatus::CStatusDataItem* root = manager.GetStatusRoot();
    if (root == nullptr) return;
    const std::uint16_t metadataId = m_program == ETcpInProgram::ePvqlIn ? 201 : 200;
    try {
        const std::uint64_t id = root->AllocateID();
        nvlstatus::CStatusModelBuilder builder(manager);
        nvlstatus::CStatusDataItem* page = builder.AddStatusGroup(
            nvlstatus::StatusGroupDef(id, metadataId, 0, nvlstatus::posHandlerSubItem, root),
            false, nullptr, 0, true, false, true);
        if (page != nullptr) SetPrimaryStatusPageId(id);
    } catch (const std::exception& error) {
        btl::LogFatal("Logic error:  Unable to allocate status ID for sub item for Handler (%s)",
                      error.what());
    }
}

void CTc2iProgram::ReadRecordSet(const nvlcfg::CRecordSet& recordSet, bool deferTimestamps) {
    if (Flag(recordSet, nvlcfg::CRecordSet::PageBuildBased)) return;
    if (recordSet.Properties().IsPropertyNull(nvlcfg::CRecordSet::PrivCfg)) {
        btl::LogAbort("Record Set [%s]: Private configuration is missing.",
                      recordSet.GetName().c_str());
        return;
    }
    std::string block;
    std::string page;
    CRecordsetProps::GetPortableConfigString(
        recordSet.Properties().GetPropertyString(nvlcfg::CRecordSet::PrivCfg), block, page);
    const std::string& name = recordSet.GetName();
    if (Flag(recordSet, nvlcfg::CRecordSet::PageBased)) {
        SPageBlock pageBlock;
        pageBlock.ReadText(page);
        SetClientCanContribute(pageBlock.contributors.GetAddresses(), name);
        const int32_t height =
            recordSet.Properties().IsPropertyNull(nvlcfg::CRecordSet::rt_PageHeight)
                ? 0
                : recordSet.Properties().GetPropertyLong(nvlcfg::CRecordSet::rt_PageHeight);
        SetPageRowMapping(name, pageBlock.prefix, pageBlock.pad != 0, height);
    } else if (Flag(recordSet, nvlcfg::CRecordSet::DynRecdBased)) {
        CDynamicRecordSetConfig config;
        config.ReadText(block, m_program);
        SetClientCanContribute(config.ipFilter.GetAddresses(), name);
        if (deferTimestamps) ClearAllTimestampFields(name);
        for (const auto& [trigger, stamp] : config.timestampRules) {
            const STimestampRule rule{name, trigger, stamp};
            if (deferTimestamps) {
                m_pendingTimestamps.push_back(rule);
            } else {
                AddTimestampField(rule);
            }
        }
    } else {
        CStaticRecordSetConfig config;
        config.ReadText(block, m_program);
        SetClientCanContribute(config.ipFilter.GetAddresses(), name);
    }
}

void CTc2iProgram::OnHandlerEdit(const nvlcfg::CHandler& handler, nvlcfg::CHandler::PropIds id) {
    if (id != nvlcfg::CHandler::PrivCfg || GetEngine() == nullptr) return;
    if (handler.Properties().IsPropertyNull(nvlcfg::CHandler::PrivCfg)) {
        btl::LogFatal("Handler [%s]: Private configuration is missing.", handler.GetName().c_str());
        return;
    }
    if (PersistenceEnabled(handler)) GetEngine()->AddAllowedProtocol(tcpi::kRevision1_00b);
    const STc2iSettings settings = ReadSettings(HandlerSettingsText(handler));
    if (GetEngine()->ChangeListeningSocket(settings.port)) OnUpdateTCPPort();
    GetEngine()->SetAllValidClients(
        std::unordered_set<std::string>(settings.validClients.begin(), settings.validClients.end()));
    ApplyActivityLogging(settings);
    const bool clear = settings.clearIfNoConnections != 0;
    if (clear != GetClearRecordsWhenNoClients()) {
        SetClearRecordsWhenNoClients(clear);
        if (clear && GetEngine()->ConnectedClientCount() == 0) NoClientsConnected();
    }
    SetEnableOverLengthFieldValidation(settings.overLengthValidation != 0);
}

void CTc2iProgram::OnRecordSetEdit(const nvlcfg::CHandler&, const nvlcfg::CRecordSet& recordSet,
                                   nvlcfg::CRecordSet::PropIds id) {
    if (id != nvlcfg::CRecordSet::PrivCfg || GetEngine() == nullptr) return;
    if (Flag(recordSet, nvlcfg::CRecordSet::PageBuildBased)) return;
    GetEngine()->ClearContributors(recordSet.GetName());
    ReadRecordSet(recordSet, true);
}
