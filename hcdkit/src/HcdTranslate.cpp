#include "HcdKit/HcdTranslate.h"

#include <Brantel/BTLChecksum.h>
#include <Brantel/BTLException.h>
#include <Brantel/BTLLogging.h>
#include <PlexaroCore/AuditInterfaces.h>
#include <XmlConfigStore/PrivateProperty.h>

#include <cstring>

namespace {

const char* const kHandlerConfig = "BinaryConfig";
const char* const kRecordSetConfig = "RecsetBinaryConfig";
const char* const kPageConfig = "PageBinaryConfig";
const char* const kNotConfigured = "Not=Configured";

qz::QZString Entry(const CPrivateProperty& bag, const char* name) {
    std::string text;
    bag.GetValueFromProperty_ValuesToString(name, text, "");
    return qz::QZString(text.data(), text.size());
}

std::string ToStd(const qz::QZString& s) {
    return std::string(s.data(), strnlen(s.data(), s.length()));
}

// Stores the definition's text with its checksum under `name`.
void StoreWithChecksum(CPrivateProperty& bag, const char* name, const qz::QZString& text) {
    std::string stored = ToStd(text);
    btl::AppendChecksum(stored);
    bag.AddProperty(name);
    bag.SetValueToProperty(name, stored);
}

// A bag entry's text without its checksum, as the typed blocks give it.
qz::QZString ConfigWithoutChecksum(const CPrivateProperty& bag, const char* name) {
    std::string text;
    bag.GetValueFromProperty_ValuesToString(name, text, "");
    if (btl::ValidateChecksum(text)) {
        std::string bare;
        btl::RemoveChecksum(text, bare);
        text = bare;
    }
    return qz::QZString(text.data(), text.size());
}

}  // namespace

// ---- construction and identity ----

CHcdTranslate::CHcdTranslate(IHcdOld* old) : m_old(old) {
    m_old->SetIdentity(static_cast<IHcdIdentity*>(this));
}

CHcdTranslate::~CHcdTranslate() {
    m_old->Release();
    delete m_extra;
}

const char* CHcdTranslate::GetClassNameA() const {
    return m_old->GetClassName();
}
const char* CHcdTranslate::GetLongName() const {
    return m_old->GetLongName();
}
std::size_t CHcdTranslate::GetNumFtolPorts() const {
    return m_old->GetNumFtolPorts();
}

void CHcdTranslate::IdentityInitialiser() {
    if (!HasFeatures(0xFFFF)) AddFeatures(m_old->GetFeatures());
}

// ---- summaries ----

bool CHcdTranslate::ConvertSummaryList(const qz::QZString& text, HcdSummaryList& lines) {
    lines.clear();
    const std::string all = ToStd(text);
    std::size_t pos = 0;
    while (pos < all.size()) {
        std::size_t end = all.find('|', pos);
        if (end == std::string::npos) end = all.size();
        if (end > pos) {
            const std::string token = all.substr(pos, end - pos);
            const std::size_t eq = token.find('=');
            if (eq != std::string::npos)
                lines.emplace_back(token.substr(0, eq), token.substr(eq + 1));
        }
        pos = end + 1;
    }
    return true;
}

bool CHcdTranslate::GetHandConfigSummary(const CPrivateProperty& handlerBag,
                                         HcdSummaryList& lines) const {
    qz::QZString config = Entry(handlerBag, kHandlerConfig);
    qz::QZString summary;
    try {
        if (m_old->IsSupportNvl4CfgIf()) {
            m_old->GetHandConfigSummary(config, summary);
            if (config.length() == 0) m_old->GetHandPropertySummary(handlerBag, summary);
        } else {
            m_old->GetHandConfigSummary(config, summary);
            m_old->GetHandPropertySummary(handlerBag, summary);
        }
    } catch (const btl::BTLBufferUnderrunException&) {
        btl::LogErr(
            "A malformed configuration was encountered for the handler [%s]. Possibly this "
            "configuration was saved with an outdated version of Nuvolar 3.",
            m_old->GetLongName());
        summary = kNotConfigured;
    }
    ConvertSummaryList(summary, lines);
    return true;
}

bool CHcdTranslate::GetRecordSetConfigSummary(const CPrivateProperty& recordSetBag,
                                              HcdSummaryList& lines, std::int32_t pageType,
                                              bool dynamic, bool dynamicFields) const {
    const qz::QZString config = Entry(recordSetBag, kRecordSetConfig);
    const qz::QZString pageConfig = Entry(recordSetBag, kPageConfig);
    qz::QZString summary;
    try {
        m_old->GetTmplConfigSummary(summary, pageType, config, pageConfig, dynamic, dynamicFields);
        if (!m_old->IsSupportNvl4CfgIf() || summary.length() == 0)
            m_old->GetTmplPropertySummary(summary, pageType, recordSetBag, dynamic, dynamicFields);
    } catch (const btl::BTLBufferUnderrunException&) {
        btl::LogErr(
            "A malformed configuration was encountered for the handler [%s]. Possibly this "
            "configuration was saved with an outdated version of Nuvolar 3.",
            m_old->GetLongName());
        summary = kNotConfigured;
    }
    ConvertSummaryList(summary, lines);
    return true;
}

// ---- property pages ----

bool CHcdTranslate::GetHandConfigPropPage(CPropertyPage*& page,
                                          const CPrivateProperty& handlerBag) {
    const qz::QZString config = Entry(handlerBag, kHandlerConfig);
    try {
        if (m_old->GetHandConfigPropPage(page, config) != 0) return true;
        return m_old->GetHandPropertyPropPage(page, handlerBag) != 0;
    } catch (const btl::BTLBufferUnderrunException&) {
        return m_old->GetHandConfigPropPage(page, qz::QZString()) != 0;
    }
}

void CHcdTranslate::EndHandConfigPropPage(bool ok, CPropertyPage* page,
                                          CPrivateProperty& handlerBag) {
    if (m_old->IsSupportNvl4CfgIf()) {
        m_old->EndHandPropertyPropPage(ok, page, handlerBag);
        return;
    }
    m_old->EndHandPropertyPropPage(ok, page, handlerBag);
    qz::QZString text;
    m_old->EndHandConfigPropPage(ok, page, text);
    // A cancelled page must not overwrite the stored settings.
    if (ok) StoreWithChecksum(handlerBag, kHandlerConfig, text);
}

bool CHcdTranslate::GetTmplConfigPropPage(CPropertyPage*& page, std::int32_t pageType,
                                          const CPrivateProperty& recordSetBag, bool dynamic,
                                          bool dynamicFields, IHcdRecordSetCallbackIf* callback) {
    delete m_extra;
    m_extra = nullptr;
    m_extra = new CExtraTmplInfoTranslate(callback);
    qz::QZString pageConfig = Entry(recordSetBag, kPageConfig);
    qz::QZString config = Entry(recordSetBag, kRecordSetConfig);
    int answer = m_old->GetTmplConfigPropPage(page, pageType, pageConfig, config, dynamic,
                                              dynamicFields, m_extra);
    if (answer == 0)
        answer = m_old->GetTmplPropertyPropPage(page, pageType, recordSetBag, dynamic,
                                                dynamicFields, m_extra);
    return answer != 0;
}

void CHcdTranslate::EndTmplConfigPropPage(bool ok, CPropertyPage* page, std::int32_t pageType,
                                          CPrivateProperty& recordSetBag, bool dynamic,
                                          bool dynamicFields) {
    m_old->EndTmplPropertyPropPage(ok, page, pageType, recordSetBag, dynamic, dynamicFields);
    if (m_old->IsSupportNvl4CfgIf()) return;
    qz::QZString pageConfig;
    qz::QZString config;
    m_old->EndTmplConfigPropPage(ok, page, pageType, pageConfig, config, dynamic, dynamicFields);
    if (ok) {
        StoreWithChecksum(recordSetBag, kPageConfig, pageConfig);
        StoreWithChecksum(recordSetBag, kRecordSetConfig, config);
    }
}

void CHcdTranslate::DoFieldChooserDialog(CWnd* parent, bool dynamic,
                                         const CPrivateProperty& handlerBag,
                                         const CPrivateProperty& recordSetBag,
                                         std::string& fieldName, int& choice, bool pageBased,
                                         IHcdRecordSetCallbackIf* callback) {
    const qz::QZString handlerConfig = ConfigWithoutChecksum(handlerBag, kHandlerConfig);
    const qz::QZString recordSetConfig = ConfigWithoutChecksum(recordSetBag, kRecordSetConfig);
    CExtraTmplInfoTranslate extra(callback);
    qz::QZString field(fieldName.data(), fieldName.size());
    if (m_old->IsSupportNvl4CfgIf())
        m_old->DoFieldChooserDialogEx(parent, dynamic, handlerBag, recordSetBag, handlerConfig,
                                      recordSetConfig, field, choice, pageBased, &extra);
    else
        m_old->DoFieldChooserDialog(parent, dynamic, handlerConfig, recordSetConfig, field, choice,
                                    pageBased, &extra);
    fieldName = ToStd(field);
}

// ---- generic and validation ----

std::int32_t CHcdTranslate::GetPageTypeInfo(PageTypeInfo*& table) const {
    return m_old->GetPageTypeInfo(table);
}

EHelpTopicIds CHcdTranslate::GetHelpID() const {
    return m_old->GetHelpID();
}

int CHcdTranslate::GetMaxFields(bool pageBased, bool dynamic) const {
    return m_old->GetMaxFields(pageBased, dynamic);
}

void CHcdTranslate::StartHandlerRecordSetGrouping(const std::string& handlerName) {
    m_old->StartHandlerRecordSetGrouping(qz::QZString(handlerName.data(), handlerName.size()));
}

bool CHcdTranslate::IsRecordSetGroupingCorrect(const std::string& recordSetName,
                                               IHcdRecordSetValidationIf* recordSet) {
    return m_old->IsRecordSetGroupingCorrect(
        qz::QZString(recordSetName.data(), recordSetName.size()), recordSet);
}

bool CHcdTranslate::IsFieldValid(const std::string& fieldName, bool pageBased, bool dynamic,
                                 std::string& error, const CPrivateProperty& recordSetBag,
                                 const std::string& previousName,
                                 IHcdRecordSetCallbackIf* callback) const {
    const qz::QZString config = Entry(recordSetBag, kRecordSetConfig);
    CExtraTmplInfoTranslate extra(callback);
    const qz::QZString field(fieldName.data(), fieldName.size());
    const qz::QZString previous(previousName.data(), previousName.size());
    qz::QZString errorText;
    int answer;
    if (!m_old->IsSupportNvl4CfgIf()) {
        answer =
            m_old->IsFieldValid(field, pageBased, dynamic, errorText, config, previous, &extra);
        if (answer != 0)
            answer = m_old->IsFieldValid(field, pageBased, dynamic, errorText, recordSetBag,
                                         previous, &extra);
    } else if (config.length() != 0) {
        answer =
            m_old->IsFieldValid(field, pageBased, dynamic, errorText, config, previous, &extra);
    } else {
        answer = m_old->IsFieldValid(field, pageBased, dynamic, errorText, recordSetBag, previous,
                                     &extra);
    }
    error = ToStd(errorText);
    return answer != 0;
}

bool CHcdTranslate::IsRecordValid(const std::string& recordName, bool pageBased, bool dynamic,
                                  std::string& error) const {
    qz::QZString errorText;
    const int answer = m_old->IsRecordValid(qz::QZString(recordName.data(), recordName.size()),
                                            pageBased, dynamic, errorText);
    error = ToStd(errorText);
    return answer != 0;
}

// ---- auditing ----

bool CHcdTranslate::GenerateHandlerConfigChanges(const CPrivateProperty& oldBag,
                                                 const CPrivateProperty& newBag,
                                                 IAuditConfigChangeItem* item) const {
    HcdSummaryList oldLines;
    HcdSummaryList newLines;
    GetHandConfigSummary(oldBag, oldLines);
    GetHandConfigSummary(newBag, newLines);
    item->AddChangeValueSet(oldLines, newLines);
    return true;
}

bool CHcdTranslate::GetRecordSetConfigSummary(const CPrivateProperty& oldBag,
                                              const CPrivateProperty& newBag, std::int32_t pageType,
                                              bool dynamic, bool dynamicFields,
                                              IAuditConfigChangeItem* item) const {
    HcdSummaryList oldLines;
    HcdSummaryList newLines;
    GetRecordSetConfigSummary(oldBag, oldLines, pageType, dynamic, dynamicFields);
    GetRecordSetConfigSummary(newBag, newLines, pageType, dynamic, dynamicFields);
    item->AddChangeValueSet(oldLines, newLines);
    return true;
}

// ---- paths and upgrading ----

void CHcdTranslate::GetHandlerConfigurationPaths(const CPrivateProperty& handlerBag,
                                                 std::vector<std::string>& paths) const {
    const qz::QZString config = Entry(handlerBag, kHandlerConfig);
    if (m_old->IsSupportNvl4CfgIf() && config.length() == 0)
        m_old->GetHandlerConfigurationPaths(handlerBag, paths);
    else
        m_old->GetHanlderConfigurationPaths(config, paths);
}

void CHcdTranslate::GetRecordSetConfigurationPaths(const CPrivateProperty& recordSetBag,
                                                   std::vector<std::string>& paths) const {
    const qz::QZString config = Entry(recordSetBag, kRecordSetConfig);
    if (m_old->IsSupportNvl4CfgIf() && config.length() == 0)
        m_old->GetRecordSetConfigurationPaths(recordSetBag, paths);
    else
        m_old->GetRecordSetConfigurationPaths(config, paths);
}

bool CHcdTranslate::UpgradeHandlerConfigFormat(const CPrivateProperty& stored,
                                               CPrivateProperty& upgraded) {
    const qz::QZString config = Entry(stored, kHandlerConfig);
    if (!m_old->IsSupportNvl4CfgIf() || config.length() == 0) return false;
    try {
        return m_old->UpgradeHandConfigPropToPropertyProp(config, upgraded);
    } catch (const btl::BTLBufferUnderrunException&) {
        return false;
    }
}

bool CHcdTranslate::UpgradeRecordSetConfigFormat(std::int32_t pageType, int dynamic,
                                                 int dynamicFields, const CPrivateProperty& stored,
                                                 CPrivateProperty& upgraded) {
    const qz::QZString pageConfig = Entry(stored, kPageConfig);
    const qz::QZString config = Entry(stored, kRecordSetConfig);
    if (!m_old->IsSupportNvl4CfgIf() || config.length() == 0) return false;
    try {
        return m_old->UpgradeTmplConfigPropToPropertyProp(pageType, dynamic, dynamicFields,
                                                          pageConfig, config, upgraded);
    } catch (const btl::BTLBufferUnderrunException&) {
        return false;
    }
}

// ---- record-set information adapter ----

void CHcdTranslate::CExtraTmplInfoTranslate::GetFieldNames(std::list<qz::QZString>& names) {
    names.clear();
    std::list<std::string> given;
    m_callback->GetFieldNames(given);
    for (const std::string& n : given) names.emplace_back(n.data(), n.size());
}

void CHcdTranslate::CExtraTmplInfoTranslate::GetRecordNames(std::list<qz::QZString>& names) {
    names.clear();
    std::list<std::string> given;
    m_callback->GetRecordNames(given);
    for (const std::string& n : given) names.emplace_back(n.data(), n.size());
}

void CHcdTranslate::CExtraTmplInfoTranslate::GetHandlerConfigString(qz::QZString& text) {
    std::string config;
    m_callback->GetHandlerConfigString(config);
    text = qz::QZString(config.data(), config.size());
}

bool CHcdTranslate::CExtraTmplInfoTranslate::GetHandlerPrivateConfig(std::string& text) {
    return m_callback->GetHandlerPrivateConfig(text);
}

int CHcdTranslate::CExtraTmplInfoTranslate::GetExtraValue1() {
    return m_callback->GetExtraValue1();
}
int CHcdTranslate::CExtraTmplInfoTranslate::GetExtraValue2() {
    return m_callback->GetExtraValue2();
}
void CHcdTranslate::CExtraTmplInfoTranslate::SetMode1(bool on) {
    m_callback->SetRecordSetMode(on ? 1 : 0);
}
void CHcdTranslate::CExtraTmplInfoTranslate::SetMode2(bool on) {
    m_callback->SetRecordSetMode(on ? 2 : 0);
}
void CHcdTranslate::CExtraTmplInfoTranslate::SetMode3(bool on) {
    m_callback->SetRecordSetMode(on ? 3 : 0);
}
bool CHcdTranslate::CExtraTmplInfoTranslate::IsMode1() {
    return m_callback->GetRecordSetMode() == 1;
}
bool CHcdTranslate::CExtraTmplInfoTranslate::IsMode2() {
    return m_callback->GetRecordSetMode() == 2;
}
bool CHcdTranslate::CExtraTmplInfoTranslate::IsMode3() {
    return m_callback->GetRecordSetMode() == 3;
}

// ---- Ovrel edition ----

bool IHcdClassicOvrel::GetOvrelConfigPropPage(CPropertyPage*& page,
                                              const CPrivateProperty& handlerBag) {
    return GetOvrelStringPropPage(page, Entry(handlerBag, kHandlerConfig)) != 0;
}

void IHcdClassicOvrel::EndOvrelConfigPropPage(bool ok, CPropertyPage*& page,
                                              CPrivateProperty& handlerBag) {
    qz::QZString text;
    EndOvrelStringPropPage(ok, page, text);
    // A cancelled page must not overwrite the stored settings.
    if (ok) StoreWithChecksum(handlerBag, kHandlerConfig, text);
}

bool IHcdClassicOvrel::GetOvrelConfigSummary(const CPrivateProperty& handlerBag,
                                             HcdSummaryList& lines) const {
    qz::QZString summary;
    try {
        GetOvrelStringSummary(Entry(handlerBag, kHandlerConfig), summary);
    } catch (const btl::BTLBufferUnderrunException&) {
        btl::LogErr(
            "A malformed configuration was encountered (IHcdClassicOvrel::GetOvrelConfigSummary)");
        summary = kNotConfigured;
    }
    return CHcdTranslate::ConvertSummaryList(summary, lines);
}
