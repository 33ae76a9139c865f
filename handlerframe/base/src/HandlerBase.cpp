#include <HandlerFrame/HandlerBase.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "HandlerBaseImpl.h"

namespace nvlhand {

const std::uint32_t CHandlerBase::c_dwShutdownTimeout = 30000;

namespace {

// The process's arguments as the kernel recorded them at exec.
std::vector<std::string> CommandLine() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    std::string current;
    for (char c : all) {
        if (c == '\0') {
            args.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    return args;
}

std::int32_t ParseId(const std::string& text) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\0') return 0;
    return static_cast<std::int32_t>(value);
}

}  // namespace

CHandlerBase::CHandlerBase(std::int32_t mode) {
    const std::vector<std::string> args = CommandLine();
    std::int32_t id = 0;
    std::string name = "Unknown";
    if (args.size() >= 3) {
        id = ParseId(args[1]);
        name = args[2];
    }
    m_impl = std::make_unique<impl::CHandlerBaseImpl>(*this, id, name.c_str(),
                                                      static_cast<std::uint32_t>(mode));
}

CHandlerBase::CHandlerBase(std::int32_t id, const char* name, std::int32_t mode)
    : m_impl(std::make_unique<impl::CHandlerBaseImpl>(*this, id, name,
                                                      static_cast<std::uint32_t>(mode))) {}

CHandlerBase::~CHandlerBase() = default;

int CHandlerBase::Run() {
    return m_impl->Run();
}

const std::string& CHandlerBase::GetHandlerName() const {
    return m_impl->GetName();
}

std::int32_t CHandlerBase::GetHandlerId() const {
    return m_impl->GetId();
}

std::uint32_t CHandlerBase::GetMode() const {
    return m_impl->GetMode();
}

nvlcfg::CConfig& CHandlerBase::GetConfigModel() {
    return m_impl->GetConfig();
}

nvldata::CData& CHandlerBase::GetDataModel() {
    return m_impl->GetData();
}

btl::BTLEventManager& CHandlerBase::GetEvtMgr() {
    return m_impl->GetEvtMgr();
}

nvlcfg::CHandler* CHandlerBase::GetConfigHandler() {
    return m_impl->GetConfigHandler();
}

nvldata::CHandler* CHandlerBase::GetHandler() {
    return m_impl->GetDataHandler();
}

nvlcfg::CRecordSet* CHandlerBase::GetConfigRecordSet(const nvldata::CRecordSet& recordSet) {
    return m_impl->GetConfigDecoder().GetConfigRecordSet(recordSet);
}

const RecordSetCfg& CHandlerBase::GetRecordSetConfig(const nvlcfg::CRecordSet& recordSet) {
    return m_impl->GetConfigDecoder().GetRecordSetConfig(recordSet);
}

nvlcfg::CRecord* CHandlerBase::GetConfigRecord(const nvldata::CRecord& record) {
    return m_impl->GetConfigDecoder().GetConfigRecord(record);
}

bool CHandlerBase::IsInputHandler() const {
    return (m_impl->GetMode() & eModeInput) != 0;
}

bool CHandlerBase::IsOutputHandler() const {
    return (m_impl->GetMode() & eModeOutput) != 0;
}

ITradeCaptureSink* CHandlerBase::GetTradeCaptureSink() { return m_impl->GetTradeCaptureSink(); }

bool CHandlerBase::IsComponentFailoverEnabled() const {
    return m_impl->IsComponentFailoverEnabled();
}

bool CHandlerBase::IsHandlerActivated() const {
    return m_impl->IsLive();
}

bool CHandlerBase::IsInRunningState() const {
    const impl::ERunState state = m_impl->GetRunState();
    return state == impl::ERunState::Starting || state == impl::ERunState::Running;
}

CHandlerBase::EFtolMode CHandlerBase::GetFtolMode() const {
    const impl::CHandlerFtolSettings& settings = m_impl->GetFtolSettings();
    if (!settings.IsFaultTolerant()) return eFtolNone;
    return settings.IsPrimary() ? eFtolPrimary : eFtolSecondary;
}

bool CHandlerBase::GetFtolPipeAddress(btl::BTLIpcAddress& address, bool& secondary,
                                      std::size_t index) const {
    const impl::CHandlerFtolSettings& settings = m_impl->GetFtolSettings();
    if (!settings.IsFaultTolerant() || (m_impl->GetMode() & eModeFtolPipes) == 0) return false;
    if (!settings.GetPipeAddress(address, static_cast<std::int32_t>(index))) return false;
    secondary = !settings.IsPrimary();
    return true;
}

const CHandlerBaseConfig& CHandlerBase::GetHandlerBaseConfig() const {
    return m_impl->Config();
}

CHandlerStatusManager& CHandlerBase::GetHandlerStatusManager() {
    return m_impl->GetStatusManager();
}

CVPIManager& CHandlerBase::GetVPIManager() {
    return m_impl->GetVPIManager();
}

CFullTickManager& CHandlerBase::GetFullTickManager() {
    return m_impl->GetFullTickManager();
}

bool CHandlerBase::GetFullTickQueueStatus() {
    return m_impl->GetFullTickQueueStatus();
}

void CHandlerBase::SuspendHandler(const nvldata::CHandler& handler, bool suspend) {
    m_impl->SuspendHandler(handler, suspend);
}

void CHandlerBase::SuspendRecordset(const nvldata::CRecordSet& recordSet, bool suspend) {
    m_impl->SuspendRecordset(recordSet, suspend);
}

void CHandlerBase::SuspendRecord(const nvldata::CRecord& record, bool suspend) {
    m_impl->SuspendRecord(record, suspend);
}

void CHandlerBase::DoRecordSuspend(nvldata::CRecordSet* recordSet, nvldata::CRecord* record,
                                   bool suspend) {
    if (recordSet != nullptr && record != nullptr)
        m_impl->RunRecordSuspensionCommand(suspend ? 0 : 1, *recordSet, *record);
}

void CHandlerBase::Stop(std::uint32_t ms) {
    m_impl->StopImpl(ms);
}

void CHandlerBase::ShutdownComplete() {
    m_impl->ShutdownCompleteImpl();
}

void CHandlerBase::DestroyDataModel() {
    m_impl->DestroyDataModel();
}

void CHandlerBase::SetConfig(const CHandlerBaseConfig& config) {
    m_impl->Config() = config;
}

void CHandlerBase::ConfigureInputHandlerPersistence() { m_impl->ConfigureInputHandlerPersistence(); }

void CHandlerBase::FinaliseRecordSetPersistence(nvldata::CRecordSet& recordSet) {
    m_impl->FinaliseRecordSetPersistence(recordSet);
}

void CHandlerBase::FinaliseInputHandlerPersistence() { m_impl->FinaliseInputHandlerPersistence(); }

void CHandlerBase::FlushPersistentData(const nvldata::CRecordSet& recordSet) {
    m_impl->FlushPersistentData(recordSet);
}

void CHandlerBase::ConsolidatePersistentData(nvldata::CRecordSet& recordSet, bool flag) {
    m_impl->ConsolidatePersistentData(recordSet, flag);
}

unsigned char* CHandlerBase::GetRecordPersistData(const nvldata::CRecordSet& recordSet,
                                                  const nvldata::CRecord& record) {
    return m_impl->GetRecordPersistData(recordSet, record);
}

unsigned char* CHandlerBase::GetFieldDefPersistData(const nvldata::CRecordSet& recordSet,
                                                    const nvldata::CFieldDef& fieldDef) {
    return m_impl->GetFieldDefPersistData(recordSet, fieldDef);
}

unsigned char* CHandlerBase::GetFieldPersistData(const nvldata::CRecordSet& recordSet,
                                                 const nvldata::CRecord& record,
                                                 const nvldata::CFieldDef& fieldDef) {
    return m_impl->GetFieldPersistData(recordSet, record, fieldDef);
}

void CHandlerBase::UpdateRecordSetPersistChecksum(const nvldata::CRecordSet& recordSet) {
    m_impl->UpdateRecordSetPersistChecksum(recordSet);
}

void CHandlerBase::UpdateRecordPersistChecksum(const nvldata::CRecordSet& recordSet,
                                               const nvldata::CRecord& record) {
    m_impl->UpdateRecordPersistChecksum(recordSet, record);
}

nvldata::CRecordSet& CHandlerBase::OpenChain(IChainCustomiser& customiser,
                                             nvldata::CRecordSet& recordSet) {
    return m_impl->GetChainsAndPages().GetChainSubscriber().OpenChain(customiser, recordSet);
}

void CHandlerBase::RefreshChain(nvldata::CRecordSet& recordSet) {
    m_impl->GetChainsAndPages().GetChainSubscriber().RefreshChain(recordSet);
}

void CHandlerBase::CloseChain(nvldata::CRecordSet& recordSet) {
    m_impl->GetChainsAndPages().GetChainSubscriber().CloseChain(recordSet);
}

void CHandlerBase::ReParseChainFile(nvldata::CRecordSet& recordSet) {
    m_impl->GetChainsAndPages().ReParseChainFile(recordSet);
}

void CHandlerBase::EnableAutomaticPageStripping(bool enable) {
    m_impl->EnableAutomaticPageStripping(enable);
}

bool CHandlerBase::IsAutomaticPageStrippingEnabled() const {
    return m_impl->IsAutomaticPageStrippingEnabled();
}

nvldata::CRecordSet* CHandlerBase::GetPageStrippingDestinationRecordSet(
    const nvldata::CRecordSet& source) {
    return m_impl->GetPageStrippingDestinationRecordSet(source);
}

void CHandlerBase::RegisterPageFormattingEngine(CPFSEngine* engine) {
    m_impl->RegisterPageFormattingEngine(engine);
}

void CHandlerBase::DeregisterPageFormattingEngine(CPFSEngine* engine) {
    m_impl->DeregisterPageFormattingEngine(engine);
}

}  // namespace nvlhand
