#include "ClassicHandImpl.h"

#include "ClassicFtolPipe.h"
#include "PageStrip.h"
#include "SchemaWatcher.h"
#include "StatusPages.h"

#include <Brantel/BTLIpcAddress.h>
#include <Brantel/BTLLogging.h>
#include <Brantel/BTLMessageQueue.h>
#include <PLXPageStripEngine/PageStripEng.h>
#include <PlexaroCore/Config.h>
#include <PlexaroCore/ConfigItems.h>
#include <HandlerFrame/HandlerStatusManager.h>
#include <PlexaroCore/DataModel.h>
#include <XmlConfigStore/Nuvolar3HandlerProps.h>

namespace nvlclassic::impl {

namespace {

constexpr std::uint32_t c_encodingBits =
    HXBG_ENCODING_KOBS | HXBG_ENCODING_ANSI | HXBG_ENCODING_UTF8;

EFieldEncoding EncodingFromFlags(std::uint32_t flags) {
    if ((flags & HXBG_ENCODING_KOBS) != 0) return EFieldEncoding::Kobs;
    if ((flags & HXBG_ENCODING_ANSI) != 0) return EFieldEncoding::Ansi;
    if ((flags & HXBG_ENCODING_UTF8) != 0) return EFieldEncoding::Utf8;
    return EFieldEncoding::Ascii;
}

}  // namespace

std::int32_t CClassicHandImpl::ModeFromFlags(std::uint32_t flags) {
    std::int32_t mode = 0;
    if ((flags & HXBG_INPUT) != 0) {
        mode = eModeInput;
    } else if ((flags & HXBG_OUTPUT) != 0) {
        mode = eModeOutput;
    } else if ((flags & HXBG_VALUE_ADDED) != 0) {
        btl::LogFatal("The Plexaro Classic Handler Adapter does not support Value-Added Handlers");
        mode = eModeBoth;
    }
    if (__builtin_popcount(flags & c_encodingBits) > 1) {
        btl::LogFatal(
            "The Plexaro Classic Handler Adapter does not support multiple field encoding types");
    }
    if ((flags & HXBG_FTOL_PIPE) != 0) mode |= static_cast<std::int32_t>(eModeFtolPipes);
    return mode;
}

CClassicHandImpl::CClassicHandImpl(CHXBGHandler* owner, std::uint32_t flags)
    : CHandlerBase(ModeFromFlags(flags)),
      m_owner(owner),
      m_flags(flags),
      m_encoding(EncodingFromFlags(flags)) {
    if ((flags & HXBG_OUTPUT) != 0) {
        auto updater = std::make_unique<CClassicUpdater>(owner, this, &GetDataModel(), flags,
                                                         GetOutputLayer(), m_encoding);
        m_updater = updater.get();
        m_watcher = std::move(updater);
    } else if ((flags & HXBG_INPUT) != 0) {
        m_watcher = std::make_unique<CSchemaWatcher>(owner, this, &GetDataModel(), flags,
                                                     GetOutputLayer(), false);
    }
}

CClassicHandImpl::~CClassicHandImpl() {
    DestroyPageStripEngine();
    m_statusPages.reset();
    m_pageFormattingIndex.clear();
    m_pageDefs.clear();
    m_staticAddsWithData.clear();
    m_staticAddsByName.clear();
    m_chainFileAdds.clear();
    m_ftolPipe.reset();
    m_updater = nullptr;
    m_watcher.reset();
}

qz::TPtrDlistIterator<qz::QZString> CClassicHandImpl::GetTemplateNames() {
    static const qz::TPtrDlist<qz::QZString>* const empty = new qz::TPtrDlist<qz::QZString>();
    if (m_watcher) return m_watcher->GetTemplateNames();
    return qz::TPtrDlistIterator<qz::QZString>(*empty);
}

void CClassicHandImpl::OnStartup() {
    CreatePageStripEngine();
    BuildPageFormattingIndex();
    const qz::QZString config = ReadPrivateHandlerConfig();
    qz::TPtrDlist<CVSRecordDef> defs;
    if ((m_flags & HXBG_NO_RECORD_DEFS) == 0) BuildRecordDefs(defs);
    CreateFtolPipe();
    if (!m_statusPages) m_statusPages = std::make_unique<CStatusPages>(*m_owner, StatusManager());
    for (const StatusPageDef& def : m_pageDefs) m_statusPages->Create(def);

    struct DefsGuard {
        qz::TPtrDlist<CVSRecordDef>& defs;
        ~DefsGuard() { defs.clearAndDestroy(); }
    } guard{defs};
    qz::TPtrDlistIterator<CVSRecordDef> iterator(defs);
    m_owner->OnStartup(config, iterator);
    m_started = true;
    FlushDeferred();
}

void CClassicHandImpl::FlushDeferred() {
    while (!m_staticAddsWithData.empty()) {
        StaticAddWithData& entry = m_staticAddsWithData.front();
        m_owner->OnStaticRecordAdd(entry.recordSet, entry.data);
        m_staticAddsWithData.pop_front();
    }
    while (!m_staticAddsByName.empty()) {
        StaticAddByName& entry = m_staticAddsByName.front();
        m_owner->OnStaticRecordAdd(entry.recordSet, entry.record);
        m_staticAddsByName.pop_front();
    }
    while (!m_chainFileAdds.empty()) {
        ChainFileAdd& entry = m_chainFileAdds.front();
        m_owner->OnChainFileAddHdlr(entry.record, entry.recordSet, entry.count);
        m_chainFileAdds.pop_front();
    }
}

qz::QZString CClassicHandImpl::ReadPrivateHandlerConfig() {
    try {
        nvlcfg::CHandler* handler = GetConfigHandler();
        if (handler == nullptr) return qz::QZString();
        const auto& props = handler->Properties();
        if (props.IsPropertyNull(nvlcfg::CHandler::PrivCfg)) return qz::QZString();
        std::string text;
        CNuvolar3HandlerProps::GetPortableConfigString(
            props.GetPropertyString(nvlcfg::CHandler::PrivCfg), text);
        return qz::QZString(text.data(), text.size());
    } catch (const std::exception& error) {
        btl::LogErr("Failed to retrieve private handler configuration - %s", error.what());
    }
    return qz::QZString();
}

void CClassicHandImpl::BuildRecordDefs(qz::TPtrDlist<CVSRecordDef>& defs) {
    try {
        nvldata::CHandler* handler = GetHandler();
        if (handler == nullptr) return;
        handler->RecordSets().ForEachItem([&](nvldata::CRecordSet& recordSet) {
            const qz::QZString setName(recordSet.GetName().c_str());
            auto addFields = [&](CVSRecordDef& def) {
                const std::uint64_t count = recordSet.GetFieldDefCount();
                for (std::uint64_t fid = 0; fid < count; ++fid) {
                    const nvldata::CFieldDef& fieldDef = recordSet.GetFieldDef(fid);
                    if (!IsHandlerField(fieldDef)) continue;
                    const auto& props = fieldDef.Properties();
                    const std::uint32_t length =
                        props.IsPropertyNull(nvldata::CFieldDef::prop_Length)
                            ? 0
                            : static_cast<std::uint32_t>(
                                  props.GetPropertyLong(nvldata::CFieldDef::prop_Length));
                    auto* field = new CVSFieldDef(fieldDef.GetName().c_str(), length);
                    field->SetVSRecordDef(&def);
                    def.AddFieldDef(field);
                }
            };
            if (PropTrue(recordSet.Properties(), nvldata::CRecordSet::prop_DynamicRecords)) {
                qz::QZString name;
                DRComposeDynamicRecordName(setName, "*fake-rec-def*", name);
                auto* def = new CVSRecordDef(setName, name, 0, 1);
                defs.append(def);
                addFields(*def);
                return;
            }
            const std::int32_t pageBased =
                PropTrue(recordSet.Properties(), nvldata::CRecordSet::prop_PageBased) ? 1 : 0;
            recordSet.Records().ForEachItem([&](nvldata::CRecord& record) {
                auto* def = new CVSRecordDef(setName, record.GetName().c_str(), pageBased, 0);
                defs.append(def);
                addFields(*def);
            });
        });
    } catch (const std::exception& error) {
        btl::LogErr("Failed to build list of record definitions for OnStartup() - %s",
                    error.what());
    }
}

bool CClassicHandImpl::IsHandlerField(const nvldata::CFieldDef& fieldDef) const {
    // Output handlers take the contributed fields, input handlers the ones not calculated; a
    // field definition that leaves the property unset belongs to the handler.
    const auto& props = fieldDef.Properties();
    const std::uint32_t id = IsOutputHandler() ? nvldata::CFieldDef::prop_Contributed
                                               : nvldata::CFieldDef::prop_Calculated;
    if (id >= props.GetPropertyCount() || props.IsPropertyNull(id)) return true;
    return PropTrue(props, id) == IsOutputHandler();
}

void CClassicHandImpl::CreateFtolPipe() {
    if ((m_flags & HXBG_FTOL_PIPE) == 0 || GetFtolMode() == eFtolNone) return;
    if (!m_owner->IsFtolPipeEnabled()) return;
    btl::BTLIpcAddress address;
    bool accepts = false;
    if (!GetFtolPipeAddress(address, accepts, 0)) {
        btl::LogErr("Unable to retrieve fault-tolerance pipe address");
        return;
    }
    m_ftolPipe = std::make_unique<CClassicFtolPipe>(
        GetEvtMgr(), address, accepts, static_cast<IClassicFtolPipeSink&>(*this),
        accepts ? CClassicFtolPipe::ResolveShellPartner() : CPartnerAddresses());
}

void CClassicHandImpl::OnActivate(int kind) {
    if (kind == 1) m_owner->OnFtolActivate();
}

void CClassicHandImpl::OnTimerTick() {
    if (m_ftolPipe) m_ftolPipe->OnTimer();
    m_owner->OnTimer();
    if (m_statusPages) m_statusPages->Refresh();
}

void CClassicHandImpl::OnTaskMessage(const btl::MSG& message) {
    m_owner->OnTaskMessage(message.message, static_cast<std::uint64_t>(message.wParam),
                           static_cast<std::int64_t>(message.lParam));
}

void CClassicHandImpl::OnStopRequested(std::uint32_t) {
    m_owner->OnShutdown();
    ShutdownComplete();
}

void CClassicHandImpl::QueueStaticRecordAdd(const qz::QZString& recordSet, CVSRecordData& data) {
    if (m_started) {
        m_owner->OnStaticRecordAdd(recordSet, data);
    } else {
        m_staticAddsWithData.push_back(StaticAddWithData{recordSet, data});
    }
}

void CClassicHandImpl::QueueStaticRecordAdd(const qz::QZString& recordSet,
                                            const qz::QZString& record) {
    if (m_started) {
        m_owner->OnStaticRecordAdd(recordSet, record);
    } else {
        m_staticAddsByName.push_back(StaticAddByName{recordSet, record});
    }
}

void CClassicHandImpl::QueueChainFileAddHdlr(const qz::QZString& record,
                                             const qz::QZString& recordSet, int count) {
    if (m_started) {
        m_owner->OnChainFileAddHdlr(record, recordSet, count);
    } else {
        m_chainFileAdds.push_back(ChainFileAdd{record, recordSet, count});
    }
}

void CClassicHandImpl::SendFtolPartnerData(qz::GAIpcStreamBuf* data) {
    if (m_ftolPipe && data != nullptr) m_ftolPipe->Send(*data);
}

nvlstatus::CStatusManager* CClassicHandImpl::StatusManager() {
    return &GetHandlerStatusManager();
}

void CClassicHandImpl::RegisterStatusPage(const StatusPageDef& page) {
    if (!m_statusPages) m_statusPages = std::make_unique<CStatusPages>(*m_owner, StatusManager());
    m_statusPages->Create(page);
}

nvlstatus::CStatusDataItem* CClassicHandImpl::GetHandlerStatusPage(std::size_t index) {
    return m_statusPages ? m_statusPages->GetPageItem(index) : nullptr;
}

const char* CClassicHandImpl::GetHandlerDescription() {
    nvldata::CHandler* handler = GetHandler();
    if (handler == nullptr ||
        handler->Properties().IsPropertyNull(nvldata::CHandler::prop_Comment)) {
        return "";
    }
    m_description = handler->Properties().GetPropertyString(nvldata::CHandler::prop_Comment);
    return m_description.c_str();
}

}  // namespace nvlclassic::impl
