#include <PlexaroClassicAdapter/HXBGHandler.h>

#include "ClassicHandImpl.h"

namespace nvlclassic {

CHXBGHandler::CHXBGHandler(StatusPageDef* pages, int pageCount, CommandDef* commands,
                           int commandCount, int flags)
    : m_impl(std::make_unique<impl::CClassicHandImpl>(this, static_cast<std::uint32_t>(flags))) {
    if (pages != nullptr) {
        for (int i = 0; i < pageCount; ++i) m_impl->AddStatusPageDef(pages[i]);
    }
}

CHXBGHandler::~CHXBGHandler() = default;

int CHXBGHandler::Run() {
    return m_impl->Run();
}

const char* CHXBGHandler::GetHandlerName() const {
    return m_impl->GetHandlerName().c_str();
}

const char* CHXBGHandler::GetHandlerDescription() const {
    return m_impl->GetHandlerDescription();
}

int CHXBGHandler::VSUpstream(CVSRecordData& data, CVSUpstreamErrorHandler* errorHandler) {
    return m_impl->VSUpstream(data, errorHandler);
}

int CHXBGHandler::DropRecord(const char* recordName, const char* recordSetName) {
    return m_impl->DropRecord(recordName, recordSetName);
}

int CHXBGHandler::ClearVSRecord(const char* name) {
    return m_impl->ClearVSRecord(name);
}

int CHXBGHandler::ClearVSRecord(const char* recordSetName, const char* recordName) {
    return m_impl->ClearVSRecord(recordSetName, recordName);
}

void CHXBGHandler::RefreshVSRecord(const char* name) {
    m_impl->RefreshVSRecord(name);
}

void CHXBGHandler::RefreshVSRecord(const char* recordSetName, const char* recordName) {
    m_impl->RefreshVSRecord(recordSetName, recordName);
}

void CHXBGHandler::GetVSFieldValue(const char* recordName, const char* fieldName,
                                   qz::QZString& value) {
    m_impl->GetVSFieldValue(recordName, fieldName, value);
}

void CHXBGHandler::GetVSFieldValue(const char* recordSetName, const char* recordName,
                                   const char* fieldName, qz::QZString& value) {
    m_impl->GetVSFieldValue(recordSetName, recordName, fieldName, value);
}

void CHXBGHandler::GetVSFieldValues(const char* recordName,
                                    qz::TValDlist<legacy::CFieldValue>& values) {
    m_impl->GetVSFieldValues(recordName, values);
}

void CHXBGHandler::GetVSFieldValues(const char* recordSetName, const char* recordName,
                                    qz::TValDlist<legacy::CFieldValue>& values) {
    m_impl->GetVSFieldValues(recordSetName, recordName, values);
}

qz::TPtrDlistIterator<qz::QZString> CHXBGHandler::GetTemplateNames() {
    return m_impl->GetTemplateNames();
}

int CHXBGHandler::GetTemplateForRecord(const char* recordName, qz::QZString& templateName) {
    return m_impl->GetTemplateForRecord(recordName, templateName);
}

int CHXBGHandler::GetTemplateForPFSPage(const char* pageName, qz::QZString& templateName) {
    return m_impl->GetTemplateForPFSPage(pageName, templateName);
}

int CHXBGHandler::GetTemplateConfig(const char* templateName, qz::QZString& config,
                                    HXBGTemplateType& type, bool report) {
    return m_impl->GetTemplateConfig(templateName, config, type, report);
}

int CHXBGHandler::GetTemplateProperty(const char* templateName, CPrivateProperty& property,
                                      HXBGTemplateType& type, bool report) {
    return m_impl->GetTemplateProperty(templateName, property, type, report);
}

int CHXBGHandler::GetTemplateMaxDynRecds(const char* templateName, int& maximum) {
    return m_impl->GetTemplateMaxDynRecds(templateName, maximum);
}

char CHXBGHandler::GetFtolMode() {
    const char mode = static_cast<char>(m_impl->GetFtolMode());
    return mode == 'P' || mode == 'S' ? mode : 'N';
}

int CHXBGHandler::GetFtolActivationState() {
    return m_impl->IsHandlerActivated() ? 1 : 0;
}

void CHXBGHandler::SendFtolPartnerData(qz::GAIpcStreamBuf* data) {
    m_impl->SendFtolPartnerData(data);
}

// The framework offers no component fail-over yet.
bool CHXBGHandler::IsComponentFailoverEnabled() const {
    return false;
}

int CHXBGHandler::PSUpstream(CVSRecordData& page) {
    return m_impl->PSUpstream(page);
}

int CHXBGHandler::IsPSKnownPage(const char* pageName) {
    return m_impl->IsPSKnownPage(pageName);
}

void CHXBGHandler::GetPSPages(CPageNameVector& pages) {
    m_impl->GetPSPages(pages);
}

int CHXBGHandler::IsPFKnownPage(const char* pageName) {
    return m_impl->IsPFKnownPage(pageName);
}

int CHXBGHandler::IsPFKnownPage(const char* recordSetName, const char* pageName) {
    return m_impl->IsPFKnownPage(recordSetName, pageName);
}

void CHXBGHandler::RefreshPSPages() {
    m_impl->RefreshPSPages();
}

// The framework keeps no page formatting configuration yet.
CPFSConfigDef* CHXBGHandler::GetPFSConfigDef() {
    return nullptr;
}

ITradeCaptureSink* CHXBGHandler::GetTradeCaptureSink() {
    return m_impl->GetTradeCaptureSink();
}

void CHXBGHandler::RegisterStatusPage(StatusPageDef* page) {
    if (page != nullptr) m_impl->RegisterStatusPage(*page);
}

nvlhand::CHandlerBase& CHXBGHandler::GetRealHandler() {
    return *m_impl;
}

nvlstatus::CStatusDataItem* CHXBGHandler::GetHandlerStatusPage(std::size_t index) {
    return m_impl->GetHandlerStatusPage(index);
}

void CHXBGHandler::QueueStaticRecordAdd(const qz::QZString& recordSetName, CVSRecordData& data) {
    m_impl->QueueStaticRecordAdd(recordSetName, data);
}

void CHXBGHandler::QueueStaticRecordAdd(const qz::QZString& recordSetName,
                                        const qz::QZString& recordName) {
    m_impl->QueueStaticRecordAdd(recordSetName, recordName);
}

void CHXBGHandler::QueueChainFileAddHdlr(const qz::QZString& recordName,
                                         const qz::QZString& recordSetName, int recordCount) {
    m_impl->QueueChainFileAddHdlr(recordName, recordSetName, recordCount);
}

void CHXBGHandler::OnStaticRecUpdate(CVSRecordData& data) {
    OnRecordDownstream(data.GetRecordSetStr(), data.GetNameStr(), data);
}

void CHXBGHandler::OnStaticRecordUpdate(const qz::QZString& recordSetName, CVSRecordData& data) {
    OnStaticRecUpdate(data);
}

void CHXBGHandler::OnStaticRecordAdd(const qz::QZString& recordSetName, CVSRecordData& data) {
    OnRecordDownstream(recordSetName, data.GetNameStr(), data);
}

void CHXBGHandler::OnStaticRecordDropEx(const qz::QZString& recordSetName,
                                        const qz::QZString& recordName,
                                        const nvldata::CRecord& record) {
    OnStaticRecordDrop(recordSetName, recordName);
}

void CHXBGHandler::OnDynamicRecordUpdate(const qz::QZString& recordSetName,
                                         const qz::QZString& recordName, CVSRecordData& data) {
    OnRecordDownstream(recordSetName, recordName, data);
}

void CHXBGHandler::OnDynamicRecordAdd(const qz::QZString& recordSetName,
                                      const qz::QZString& recordName, CVSRecordData& data) {
    OnRecordDownstream(recordSetName, recordName, data);
}

void CHXBGHandler::OnDynamicRecordDropEx(const qz::QZString& recordSetName,
                                         const qz::QZString& recordName,
                                         const nvldata::CRecord& record) {
    OnDynamicRecordDrop(recordSetName, recordName);
}

}  // namespace nvlclassic
