#include "ConfigModelKit/InvalidItemLogger.h"

#include <Brantel/BTLStringUtils.h>

#include <array>
#include <cstdint>

namespace {

template <std::size_t N>
const char* Pick(const std::array<const char*, N>& texts, std::int32_t type,
                 const char* logicError) {
    if (type < 0 || static_cast<std::size_t>(type) >= N) return logicError;
    return texts[static_cast<std::size_t>(type)];
}

const std::array<const char*, 1> kConfigTexts{"No handlers defined."};

const std::array<const char*, 20> kHandlerTexts{
    "Private configuration not set.",
    "Invalid private configuration.",
    "Managed process has records.",
    "No trade capture configuration.",
    "Trade capture configured (not supported in this handler).",
    "No trade capture class configured.",
    "No trade capture implementation configured.",
    "Trade capture configuration requires a supporting output handler.",
    "Invalid trade capture configuration.",
    "Mapped string formatting configured (not supported in this handler).",
    "Invalid mapped string formatting.",
    "Invalid schedule restart times.",
    "Scheduled restart configured (not supported in this handler).",
    "Output gate configured (not supported in this handler).",
    "Invalid handler output gate properties.",
    "No page formatting configuration.",
    "Page formatting configured (not supported in this handler).",
    "Invalid page formatting properties.",
    "Chain file import directory configured (not supported in this handler).",
    "Invalid chain file import directory properties.",
};

const std::array<const char*, 64> kRecordSetTexts{
    "No fields defined.",
    "No records defined.",
    "No sources defined.",
    "Too many sources defined.",
    "Contradictory record set types (e.g. Page based and dynamic record.",
    "Private configuration not set.",
    "Private configuration is invalid.",
    "Invalid output control configuration.",
    "Output control suspension enabled when not supported.",
    "Output control throttling enabled when not supported.",
    "Output control triggering enabled when not supported.",
    "Output control trigger field does not exist.",
    "Invalid page stripping configuration.",
    "Page stripping configured (not supported in this recordset).",
    "No page stripping configured.",
    "No pages configured for page stripping",
    "Invalid page type.",
    "Invalid page formatting configuration.",
    "No page formatting configured.",
    "Page formatting configured (not supported in this handler).",
    "Invalid validation configuration.",
    "Invalid validation formula.",
    "Invalid max dynamic records.",
    "Invalid chain file import properties.",
    "Chain file import configured (not supported in this recordset).",
    "Static record set configured with dynamic fields.",
    "Dynamic fields record set has fields configured.",
    "Invalid page formatting configuration.",
    "Missing handler page formatting settings.",
    "No page formatting page group selected.",
    "Page formatting page group is invalid.",
    "Page formatting page group has different number of columns to pages in record set.",
    "Page formatting page group has different number of rows to pages in record set.",
    "Page formatting page group has different pages to the record set.",
    "Record set has more fields than the record set allows.",
    "Invalid residual record set properties.",
    "Residual record set configured (not supported in this recordset).",
    "Invalid record set output gate properties.",
    "Output gate configured (not supported in this record set).",
    "Page builder record set configured (not supported in this handler).",
    "Invalid record set page builder properties.",
    "Invalid page builder startup delay.",
    "Page builder startup delay is very low.",
    "Invalid page builder update interval.",
    "Page builder record set areas overlap.",
    "Page builder record set areas overlap regions.",
    "Page builder record set regions overlap.",
    "Page builder record set area has invalid id.",
    "Page builder record set area links to self.",
    "Page builder record set area has multiple links to it.",
    "Page builder record set area has invalid source record set.",
    "Page builder record set area has invalid position.",
    "Page builder record set area overlaps static text.",
    "Page builder record set area has duplicate id.",
    "Page builder record set area links to invalid area.",
    "Page builder record set region has invalid source record.",
    "Page builder record set region has invalid source field.",
    "Page builder record set region has invalid source record set.",
    "Page builder record set region has invalid position.",
    "Page builder record set region overlaps static text.",
    "Page builder record set static text has too many rows.",
    "Page builder record set static text has too many columns.",
    "Page builder record set area links to area with different source record set.",
    "Record set configuration clashes with another record set in the same handler.",
};

const std::array<const char*, 8> kSourceTexts{
    "Handler property is empty.",
    "Unknown source handler.",
    "Source handler is an output handler.",
    "Handler cannot have itself as source.",
    "No record set.",
    "Unknown record set.",
    "Source record set is not dynamic.",
    "Source uses naming field when another source in record set is configured to use naming "
    "field.",
};

const std::array<const char*, 25> kRecordTexts{
    "Output Record must have a Source Mapping for every Source in the Record Set.",
    "Input handler has a mapping (ignored).",
    "Invalid page builder record properties.",
    "Page builder record areas overlap.",
    "Page builder record areas overlap regions.",
    "Page builder record regions overlap.",
    "Page builder master areas overlap record items.",
    "Page builder master regions overlap record items.",
    "Page builder master static text overlaps record items.",
    "Page builder record area has invalid id.",
    "Page builder record area links to itself.",
    "Page builder record area has multiple areas linking to it.",
    "Page builder record area has invalid source record set.",
    "Page builder record area has invalid position.",
    "Page builder record area overlaps static text.",
    "Page builder record area has duplicate id.",
    "Page builder record area has link to invalid area.",
    "Page builder record region has invalid source record.",
    "Page builder record region has invalid source field.",
    "Page builder record region has invalid source record set.",
    "Page builder record region has invalid position.",
    "Page builder record region overlaps static text.",
    "Page builder record static text has too many rows.",
    "Page builder record static text has too many cols.",
    "Page builder record area links to an area with a different source record set.",
};

const std::array<const char*, 3> kMappingTexts{
    "Invalid source name.",
    "Source record name is missing.",
    "Invalid source record name.",
};

const std::array<const char*, 20> kFieldTexts{
    "Source not set.",
    "Source not known.",
    "Source field not set.",
    "Source field not known.",
    "Field length not set.",
    "Field row not set.",
    "Field row is invalid.",
    "Field col not set.",
    "Field column is invalid.",
    "Invalid formula.",
    "Input field has a source set (ignored).",
    "Input field has a source field set (ignored).",
    "Warning: Field length does not match input field length.",
    "Uses mapped string definition that does not exist.",
    "Not produced by page stripping.",
    "Invalid derived schedule.",
    "Invalid alignment.",
    "Invalid scale factor.",
    "Invalid history size.",
    "Invalid length.",
};

const std::array<const char*, 2> kUserTexts{"User has no role", "User is member of no group"};
const std::array<const char*, 1> kGroupTexts{"Group has no role"};

}  // namespace

void CInvalidItemLogger::OnInvalidConfig(IConfigValidation::EConfigFailType type) {
    m_lines.emplace_back(
        Pick(kConfigTexts, type, "Logic error: Missing OnInvalidConfig failure type."));
}

void CInvalidItemLogger::OnInvalidHandler(const nvlcfg::CHandler& handler,
                                          IConfigValidation::EHandlerFailType type) {
    std::string line;
    btl::FormatString(
        line, "Handler [%s] . %s", handler.GetName().c_str(),
        Pick(kHandlerTexts, type, "Logic error: Missing OnInvalidHandler failure type."));
    m_lines.push_back(std::move(line));
}

void CInvalidItemLogger::OnInvalidRecordSet(const nvlcfg::CHandler& handler,
                                            const nvlcfg::CRecordSet& recordSet,
                                            IConfigValidation::ERecordSetFailType type) {
    std::string line;
    btl::FormatString(
        line, "Handler [%s] Record Set [%s]. %s", handler.GetName().c_str(),
        recordSet.GetName().c_str(),
        Pick(kRecordSetTexts, type, "Logic error: Missing OnInvalidRecordSet failure type."));
    m_lines.push_back(std::move(line));
}

void CInvalidItemLogger::OnInvalidSource(const nvlcfg::CHandler& handler,
                                         const nvlcfg::CRecordSet& recordSet,
                                         const nvlcfg::CSource& source,
                                         IConfigValidation::ESourceFailType type) {
    std::string line;
    btl::FormatString(
        line, "Handler [%s] Record Set [%s] Source [%s]. %s", handler.GetName().c_str(),
        recordSet.GetName().c_str(), source.GetName().c_str(),
        Pick(kSourceTexts, type, "Logic error: Missing OnInvalidSource failure type."));
    m_lines.push_back(std::move(line));
}

void CInvalidItemLogger::OnInvalidRecord(const nvlcfg::CHandler& handler,
                                         const nvlcfg::CRecordSet& recordSet,
                                         const nvlcfg::CRecord& record,
                                         IConfigValidation::ERecordFailType type) {
    std::string line;
    btl::FormatString(
        line, "Handler [%s] Record Set [%s] Record [%s]. %s", handler.GetName().c_str(),
        recordSet.GetName().c_str(), record.GetName().c_str(),
        Pick(kRecordTexts, type, "Logic error: Missing OnInvalidRecord failure type."));
    m_lines.push_back(std::move(line));
}

void CInvalidItemLogger::OnInvalidSourceMapping(const nvlcfg::CHandler& handler,
                                                const nvlcfg::CRecordSet& recordSet,
                                                const nvlcfg::CRecord& record,
                                                const nvlcfg::CSourceMapping& mapping,
                                                IConfigValidation::ESourceMappingFailType type) {
    std::string line;
    btl::FormatString(
        line, "Handler [%s] Record Set [%s] Record [%s] Source Mapping[%s]. %s",
        handler.GetName().c_str(), recordSet.GetName().c_str(), record.GetName().c_str(),
        mapping.GetName().c_str(),
        Pick(kMappingTexts, type, "Logic error: Missing OnInvalidSourceMapping failure type."));
    m_lines.push_back(std::move(line));
}

void CInvalidItemLogger::OnInvalidField(const nvlcfg::CHandler& handler,
                                        const nvlcfg::CRecordSet& recordSet,
                                        const nvlcfg::CField& field,
                                        IConfigValidation::EFieldFailType type) {
    std::string line;
    btl::FormatString(line, "Handler [%s] Record Set [%s] Field [%s]. %s",
                      handler.GetName().c_str(), recordSet.GetName().c_str(),
                      field.GetName().c_str(),
                      Pick(kFieldTexts, type, "Logic error: Missing OnInvalidField failure type."));
    m_lines.push_back(std::move(line));
}

// The second place of the user and group lines carries the failure text.
void CInvalidItemLogger::OnInvalidUser(const std::string& userName,
                                       IConfigValidation::EUserFailType type) {
    std::string line;
    btl::FormatString(line, "Security [%s] UserName [%s]", userName.c_str(),
                      Pick(kUserTexts, type, "Logic error: Missing OnInvalidUser failure type."));
    m_lines.push_back(std::move(line));
}

void CInvalidItemLogger::OnInvalidGroup(const std::string& groupName,
                                        IConfigValidation::EGroupFailType type) {
    std::string line;
    btl::FormatString(line, "Security [%s] UserGroup [%s]", groupName.c_str(),
                      Pick(kGroupTexts, type, "Logic error: Missing OnInvalidGroup failure type."));
    m_lines.push_back(std::move(line));
}

void CInvalidItemLogger::OnOtherFailure(const std::string&, IConfigValidation::EOtherFailType) {}
