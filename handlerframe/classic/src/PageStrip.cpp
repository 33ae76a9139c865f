#include "PageStrip.h"

#include "ClassicHandImpl.h"
#include "SchemaWatcher.h"

#include <Brantel/BTLLogging.h>
#include <Brantel/BTLUtf8.h>
#include <PLXPageStripEngine/PageStripEng.h>
#include <PlexaroCore/DataModel.h>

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
    const bool wideAmbiguous = hint == nvldata::CValue::orh_TraditionalChinese ||
                               hint == nvldata::CValue::orh_Japanese;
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
    : m_handler(handler), m_layer(layer),
      m_xact(data, nvldata::CDataXactInfo::type_NoTransaction) {}

CPageStripApplicator::~CPageStripApplicator() { End(); }

void CPageStripApplicator::End() { m_xact.End(); }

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

// The framework gives no page strip settings per record set yet, so no record set qualifies
// and the handler strips no pages.
void CClassicHandImpl::CreatePageStripEngine() {}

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

namespace {

bool IsPageFormattedRecordSet(const nvldata::CRecordSet& recordSet) {
    return PropTrue(recordSet.Properties(), nvldata::CRecordSet::prop_PageBased) &&
           PropTrue(recordSet.Properties(), nvldata::CRecordSet::prop_UsesPageFormatting);
}

}  // namespace

int CClassicHandImpl::IsPFKnownPage(const char* pageName) {
    nvldata::CHandler* handler = GetHandler();
    if (handler == nullptr || pageName == nullptr) return 0;
    for (nvldata::CRecordSet& recordSet : handler->RecordSets()) {
        if (IsPageFormattedRecordSet(recordSet) &&
            recordSet.Records().FindByName(pageName) != nullptr) {
            return 1;
        }
    }
    return 0;
}

int CClassicHandImpl::IsPFKnownPage(const char* recordSetName, const char* pageName) {
    nvldata::CHandler* handler = GetHandler();
    if (handler == nullptr || recordSetName == nullptr || pageName == nullptr) return 0;
    nvldata::CRecordSet* recordSet = handler->RecordSets().FindByName(recordSetName);
    if (recordSet == nullptr || !IsPageFormattedRecordSet(*recordSet)) return 0;
    return recordSet->Records().FindByName(pageName) != nullptr ? 1 : 0;
}

}  // namespace nvlclassic::impl
