#include "PageStrip.h"

#include "ClassicHandImpl.h"
#include "SchemaWatcher.h"

#include <Brantel/BTLLogging.h>
#include <Brantel/BTLStringUtils.h>
#include <Brantel/BTLUtf8.h>
#include <HandlerFrame/RecordSetCfg.h>
#include <PLXPageStripEngine/ExtractRules.h>
#include <PLXPageStripEngine/PageStripEng.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroCore/Config.h>
#include <PlexaroCore/ConfigItems.h>
#include <PlexaroCore/DataModel.h>

#include <filesystem>
#include <string>

namespace nvlclassic::impl {

int CVSPageUpdate::MoveNext() {
    m_current = m_position();
    return m_current != nullptr ? 1 : 0;
}

int CVSPageUpdate::GetFragment(int& row, int& column, qz::QZString& text) {
    if (m_current == nullptr) return 0;
    const int result = m_owner.OnPageRowDecode(m_current->GetName(), row);
    if (result == 0) return 0;
    column = static_cast<int>(m_current->GetStart());
    const std::string value(m_current->GetValue(), m_current->GetValueLength());
    const nvldata::CValue::EOrigReprHint hint = m_current->GetOrigReprHint();
    const bool wideAmbiguous =
        hint == nvldata::CValue::orh_TraditionalChinese || hint == nvldata::CValue::orh_Japanese;
    std::string flattened;
    if (btl::utf8::Utf8FlattenColumns(value, flattened, wideAmbiguous, false, '?')) {
        text = qz::QZString(flattened.data(), flattened.size());
    } else {
        text = qz::QZString(value.data(), value.size());
    }
    return result;
}

void CVSPageUpdate::Reset() {
    m_position.reset();
    m_current = nullptr;
}

CPageStripApplicator::CPageStripApplicator(nvldata::CData& data, nvldata::CHandler& handler,
                                           std::uint64_t layer)
    : m_handler(handler),
      m_layer(layer),
      m_xact(data, nvldata::CDataXactInfo::type_NoTransaction) {}

CPageStripApplicator::~CPageStripApplicator() {
    End();
}

void CPageStripApplicator::End() {
    m_xact.End();
}

void CPageStripApplicator::Use() {
    if (m_used && m_xact.IsStarted()) return;
    m_used = true;
    if (!m_xact.IsStarted()) m_xact.Start(nvldata::CDataXactInfo::type_DataUpdate);
}

void CPageStripApplicator::OnPSAdd(const char* group, const char* record) {
    try {
        Use();
        m_handler.RecordSets().GetByName(group).Records().Add(record);
    } catch (const std::exception& error) {
        btl::LogErr("Page stripping OnPSAdd( %s, %s ) failed - %s", group, record, error.what());
    }
}

void CPageStripApplicator::OnPSDrop(const char* group, const char* record) {
    try {
        Use();
        m_handler.RecordSets().GetByName(group).Records().Remove(record);
    } catch (const std::exception& error) {
        btl::LogErr("Page stripping OnPSDrop( %s, %s ) failed - %s", group, record, error.what());
    }
}

void CPageStripApplicator::OnPSData(const char* group, const char* record, const char* field,
                                    const char* value) {
    try {
        Use();
        m_handler.RecordSets()
            .GetByName(group)
            .Records()
            .GetByName(record)
            .GetField(field)
            .SetValueString(m_layer, value, nvldata::CValue::orh_ASCII);
    } catch (const std::exception& error) {
        btl::LogErr("Page stripping OnPSData( %s, %s, %s, %s ) failed - %s", group, record, field,
                    value, error.what());
    }
}

namespace {

// The folder name made from the handler's name must stay inside the cache folder.
bool IsSafeFolderPart(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\") == std::string::npos;
}

}  // namespace

// Every configured record set whose page stripping is switched on and carries a strip
// configuration becomes one page group of the handler's one engine; the engine and its
// page-image folder are made for the first of them.
void CClassicHandImpl::CreatePageStripEngine() {
    nvlcfg::CHandler* handler = GetConfigHandler();
    if (handler == nullptr) return;
    for (nvlcfg::CRecordSet& recordSet : handler->RecordSets()) {
        const nvlhand::PageStrippingSettings& config =
            GetRecordSetConfig(recordSet).pageStripping;
        if (!nvlhand::IsPageStrippingWanted(config)) continue;
        if (!m_pageStripEng) {
            if (!IsSafeFolderPart(GetHandlerName())) {
                btl::LogErr(
                    "Page images of handler [%s] cannot be kept: the name does not make "
                    "a folder name inside the cache folder",
                    GetHandlerName().c_str());
                return;
            }
            std::string folder;
            btl::FormatString(folder, "%s/%s-PAGEIMG", nvlconst::GetFileLocationCache().c_str(),
                              GetHandlerName().c_str());
            CPageImageData::SetPersistDir(folder.c_str());
            std::error_code ignored;  // an existing folder is fine
            std::filesystem::create_directories(folder, ignored);
            CExtractRuleManager::Initialize();
            m_pageStripEng = std::make_unique<CPageStripEng>();
        }
        m_pageStripEng->AddPageGroupConfiguration(recordSet.GetName().c_str(),
                                                  config.definitionFile, config.binaryConfig,
                                                  config.pages, 0);
    }
}

void CClassicHandImpl::DestroyPageStripEngine() {
    if (!m_pageStripEng) return;
    m_pageStripEng.reset();
    CExtractRuleManager::Shutdown();
}

int CClassicHandImpl::PSUpstream(CVSRecordData& page) {
    if (!m_pageStripEng || GetHandler() == nullptr) return 0;
    try {
        CPageStripApplicator applicator(GetDataModel(), *GetHandler(), GetInputLayer());
        CVSPageUpdate update(page, *m_owner);
        return m_pageStripEng->ApplyPageUpdate(page.GetName(), &update, &applicator);
    } catch (const std::exception& error) {
        btl::LogErr("Failed to strip page [%s] - %s", page.GetName(), error.what());
    }
    return 0;
}

void CClassicHandImpl::RefreshPSPages() {
    if (!m_pageStripEng || GetHandler() == nullptr) return;
    try {
        CPageStripApplicator applicator(GetDataModel(), *GetHandler(), GetInputLayer());
        m_pageStripEng->RefreshAll(&applicator);
    } catch (const std::exception& error) {
        btl::LogErr("Failed to refresh page-stripped pages - %s", error.what());
    }
}

int CClassicHandImpl::IsPSKnownPage(const char* pageName) {
    if (!m_pageStripEng || pageName == nullptr) return 0;
    return m_pageStripEng->IsPageKnown(pageName);
}

void CClassicHandImpl::GetPSPages(CPageNameVector& pages) {
    if (!m_pageStripEng) return;
    for (const qz::QZString& name : m_pageStripEng->GetPages()) pages.push_back(name);
}

void CClassicHandImpl::BuildPageFormattingIndex() {
    nvlcfg::CHandler* handler = GetConfigHandler();
    if (handler == nullptr) return;
    for (nvlcfg::CRecordSet& recordSet : handler->RecordSets()) {
        if (!GetRecordSetConfig(recordSet).pageFormattingUsed) continue;
        for (nvlcfg::CRecord& record : recordSet.Records()) {
            m_pageFormattingIndex[record.GetName()] = recordSet.GetName();
        }
    }
}

namespace {

// A page-based record set with page formatting in use (`formatted`) that holds a configured
// record `page`. A page-based property that is null or not a flag counts as false: the classic
// services answer, they do not throw.
bool HoldsFormattedPage(const nvlcfg::CRecordSet& recordSet, bool formatted, const char* page) {
    if (!PropTrue(recordSet.Properties(), nvlcfg::CRecordSet::PageBased)) return false;
    return formatted && recordSet.Records().FindByName(page) != nullptr;
}

}  // namespace

int CClassicHandImpl::IsPFKnownPage(const char* pageName) {
    nvlcfg::CHandler* handler = GetConfigHandler();
    if (handler == nullptr || pageName == nullptr) return 0;
    for (nvlcfg::CRecordSet& recordSet : handler->RecordSets()) {
        if (HoldsFormattedPage(recordSet, GetRecordSetConfig(recordSet).pageFormattingUsed,
                               pageName))
            return 1;
    }
    return 0;
}

int CClassicHandImpl::IsPFKnownPage(const char* recordSetName, const char* pageName) {
    nvlcfg::CHandler* handler = GetConfigHandler();
    if (handler == nullptr || recordSetName == nullptr || pageName == nullptr) return 0;
    nvlcfg::CRecordSet* recordSet = handler->RecordSets().FindByName(recordSetName);
    return recordSet != nullptr &&
                   HoldsFormattedPage(*recordSet, GetRecordSetConfig(*recordSet).pageFormattingUsed,
                                      pageName)
               ? 1
               : 0;
}

}  // namespace nvlclassic::impl
