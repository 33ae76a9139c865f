#include "ConfigDecoder.h"

#include <Brantel/BTLLogging.h>
#include <PlexaroCore/ConfigItems.h>
#include <PLXPageFormatEngine/PFSConfigDef.h>
#include <PlexaroCore/DataModel.h>
#include <Strandel/QZMemDevices.h>
#include <Strandel/QZStreams.h>
#include <XmlConfigStore/ChainFileImportProps.h>
#include <XmlConfigStore/HandlerPageFormattingProps.h>
#include <XmlConfigStore/PrivatePropertyXML.h>

#include <cstring>

namespace nvlhand::impl {

namespace {

template <class Cache>
Cache Load(const unsigned char* bytes) {
    Cache cache{};
    if (bytes != nullptr) std::memcpy(&cache, bytes, sizeof cache);
    return cache;
}

template <class Cache>
void Store(unsigned char* bytes, const Cache& cache) {
    std::memcpy(bytes, &cache, sizeof cache);
}

// Whether the record set imports its chain from a file; an unreadable setting counts as off.
bool ChainFileImportUsed(const nvlcfg::CRecordSet& recordSet) {
    try {
        CChainFileImportProps block;
        CPrivatePropertyXML().XmlConfigStoretoPrivateProperty(&block, &recordSet,
                                                              nvlcfg::CRecordSet::ChainFileImport);
        return block.GetConfig().enabled;
    } catch (const std::exception& error) {
        btl::LogErr("Chain file import settings of record set [%s] could not be read - %s",
                    recordSet.GetName().c_str(), error.what());
        return false;
    }
}

}  // namespace

CConfigDecoder::CConfigDecoder(nvlcfg::CConfig& config, nvldata::CData& data)
    : m_config(config),
      m_data(data),
      m_recordSetSlot(data.RecordSetLocalDataRegistrar().RegisterCustom(sizeof(Cache))),
      m_recordSlot(data.RecordLocalDataRegistrar().RegisterCustom(sizeof(Cache))),
      m_recordSetCfgSlot(config.RecordSetLocalDataRegistrar().Register()) {
    m_config.GetChangeNotifier().Register(*this);
}

CConfigDecoder::~CConfigDecoder() {
    m_config.GetChangeNotifier().Deregister(*this);
}

nvlcfg::CHandler* CConfigDecoder::FindHandler(const std::string& name) {
    try {
        return &m_config.Handlers().GetByName(name);
    } catch (const std::exception& error) {
        btl::LogErr("LOGIC ERROR: Failed to retrieve Config Model handler [%s]: %s", name.c_str(),
                    error.what());
        return nullptr;
    }
}

nvlcfg::CRecordSet* CConfigDecoder::GetConfigRecordSet(const nvldata::CRecordSet& recordSet) {
    const Cache cached = Load<Cache>(
        static_cast<const nvlcmn::CLocalData&>(recordSet.LocalData()).GetCustom(m_recordSetSlot));
    if (cached.generation == m_generation) return static_cast<nvlcfg::CRecordSet*>(cached.item);
    if (cached.generation == m_generation + c_notFound) return nullptr;

    nvlcfg::CHandler* handler = FindHandler(recordSet.GetParent().GetName());
    if (handler == nullptr) return nullptr;
    nvlcfg::CRecordSet* found = handler->RecordSets().FindByName(recordSet.GetName());
    Store(recordSet.LocalData().GetCustom(m_recordSetSlot),
          Cache{found != nullptr ? m_generation : m_generation + c_notFound, found});
    btl::LogDbg("CConfigDecoder::GetConfigRecordSet() %s Config Model record set [%s]",
                found != nullptr ? "found" : "did not find", recordSet.GetName().c_str());
    return found;
}

nvlcfg::CRecord* CConfigDecoder::GetConfigRecord(const nvldata::CRecord& record) {
    const Cache cached = Load<Cache>(
        static_cast<const nvlcmn::CLocalData&>(record.LocalData()).GetCustom(m_recordSlot));
    if (cached.generation == m_generation) return static_cast<nvlcfg::CRecord*>(cached.item);
    if (cached.generation == m_generation + c_notFound) return nullptr;

    nvlcfg::CRecord* found = nullptr;
    const nvldata::CRecordSet& recordSet = record.GetParent();
    if (nvlcfg::CHandler* handler =
            m_config.Handlers().FindByName(recordSet.GetParent().GetName())) {
        if (nvlcfg::CRecordSet* configSet = handler->RecordSets().FindByName(recordSet.GetName())) {
            found = configSet->Records().FindByName(record.GetName());
        }
    }
    Store(record.LocalData().GetCustom(m_recordSlot),
          Cache{found != nullptr ? m_generation : m_generation + c_notFound, found});
    return found;
}

RecordSetCfg* CConfigDecoder::FindRecordSetConfig(const nvlcfg::CRecordSet& recordSet) const {
    return static_cast<RecordSetCfg*>(recordSet.LocalData().Get(m_recordSetCfgSlot));
}

RecordSetCfg& CConfigDecoder::GetRecordSetConfig(const nvlcfg::CRecordSet& recordSet) {
    if (RecordSetCfg* cfg = FindRecordSetConfig(recordSet)) return *cfg;
    auto cfg = std::make_unique<RecordSetCfg>(RecordSetCfg::Decode(recordSet));
    recordSet.LocalData().Set(m_recordSetCfgSlot, cfg.get());
    return *cfg.release();
}

void CConfigDecoder::OnRecordSetEdit(const nvlcfg::CHandler& handler,
                                     const nvlcfg::CRecordSet& recordSet,
                                     nvlcfg::CRecordSet::PropIds id) {
    using C = nvlcfg::CRecordSet;
    using D = nvldata::CRecordSet;
    if (id != C::PageStripping && id != C::PageFormatting && id != C::ChainFileImport &&
        id != C::Residual) {
        return;
    }
    bool used = false;
    if (id == C::ChainFileImport) {
        used = ChainFileImportUsed(recordSet);
    } else {
        // A block made here reads every property, this one included.
        RecordSetCfg* cfg = FindRecordSetConfig(recordSet);
        if (cfg != nullptr) {
            cfg->DecodeProperty(recordSet, id);
        } else {
            cfg = &GetRecordSetConfig(recordSet);
        }
        used = id == C::PageStripping    ? cfg->pageStripping.enabled
               : id == C::PageFormatting ? cfg->pageFormattingUsed
                                         : cfg->residualUsed;
    }

    const char* name = id == C::PageStripping    ? "pid_rt_UsesPageStripping"
                       : id == C::PageFormatting ? "pid_rt_UsesPageFormatting"
                       : id == C::ChainFileImport ? "pid_rt_UsesChainFileImport"
                                                  : "pid_rt_UsesResidual";
    // The data model's copy is a convenience for its readers: failing to update it leaves
    // the configuration change in place.
    try {
        D& data = m_data.Handlers().GetByName(handler.GetName()).RecordSets().GetByName(
            recordSet.GetName());
        D::PropertySet& props = data.Properties();
        switch (id) {
        case C::PageStripping:
            props.SetPropertyBool(D::prop_UsesPageStripping, used, true);
            props.SetPropertyBool(D::prop_FrameworkRecords, used, true);
            break;
        case C::PageFormatting:
            props.SetPropertyBool(D::prop_UsesPageFormatting, used, true);
            break;
        case C::ChainFileImport:
            props.SetPropertyBool(D::prop_UsesChainFileImport, used, true);
            break;
        default:
            props.SetPropertyBool(D::prop_UsesResidual, used, true);
            break;
        }
    } catch (const std::exception& error) {
        btl::LogWarn("Config Decoder unable to update Data Model property [%s]: %s", name,
                     error.what());
    }
}

void CConfigDecoder::DropRecordSetConfig(const nvlcfg::CRecordSet& recordSet) {
    recordSet.LocalData().Set(m_recordSetCfgSlot, nullptr);
}

std::unique_ptr<CPFSConfigDef> CConfigDecoder::GetPFSConfigDefCopy(
    const nvlcfg::CHandler& handler) {
    // Reading the property checks that the handler has one (an unknown ID throws).
    if (handler.Properties().IsPropertyNull(nvlcfg::CHandler::PageFormatting)) return nullptr;
    CHandlerPageFormattingProps props;
    CPrivatePropertyXML().XmlConfigStoretoPrivateProperty(&props, &handler,
                                                          nvlcfg::CHandler::PageFormatting);
    const std::string& binary = props.GetConfig().pfsConfig;
    if (binary.empty()) return nullptr;
    auto config = std::make_unique<CPFSConfigDef>();
    qz::CMemStreamBuf buffer(binary.data(), binary.size());
    qz::CPortableInputStream in(buffer);
    in >> *config;
    return config;
}

}  // namespace nvlhand::impl
