#include "UpdateGenerators.h"

#include <Brantel/BTLLogging.h>
#include <Brantel/BTLUtf8.h>
#include <PlexaroCore/FieldDef.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <stdexcept>

namespace looptest {

namespace {

bool BeginsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

bool Contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

struct CharacterSet {
    const char* name;  // "ASCII" ...
    ETextTable table;
    ETextTable podTable;
    std::uint32_t hint;
};

// In the order in which a later match overrides an earlier one.
const CharacterSet c_sets[] = {
    {"ASCII", eTableASCII, eTablePodASCII, nvldata::CValue::orh_ASCII},
    {"KOBS", eTableKOBS, eTablePodKOBS, nvldata::CValue::orh_Japanese},
    {"2022J", eTable2022J, eTablePod2022J, nvldata::CValue::orh_Japanese},
    {"2022C", eTable2022C, eTablePod2022C, nvldata::CValue::orh_TraditionalChinese},
    {"UTF8", eTableUTF8, eTablePodUTF8, nvldata::CValue::orh_Unicode},
};

bool BeginsWithCharacterSet(const std::string& name) {
    for (const CharacterSet& set : c_sets) {
        if (BeginsWith(name, (std::string(set.name) + "_").c_str())) return true;
    }
    return false;
}

std::string LocalTimeOfDay() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

// The number in characters 3 and 4 of a page row name ("ROW07" gives 7); 0 when they are not
// digits. A name shorter than four characters throws std::out_of_range.
std::int32_t RowNumberOf(const std::string& name) {
    name.at(3);
    const std::string digits = name.substr(3, 2);
    std::int32_t row = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return 0;
        row = row * 10 + (c - '0');
    }
    return row;
}

bool IsFrameworkField(const std::string& name) {
    return name == "DYN_REC_INDEX" || name == "ABSOLUTE_PAGE" || name == "ABSOLUTE_ROW" ||
           name == "DYN_REC_NAME";
}

}  // namespace

int TestRand() {
    return std::rand() % 32768;
}

RecordSetState MakeRecordSetState(const std::string& name) {
    RecordSetState state;
    state.name = name;
    if (BeginsWith(name, "P_") || BeginsWith(name, "POD_")) {
        const bool fill = BeginsWith(name, "POD_");
        state.pageMode = true;
        state.fillMode = fill;
        const char* lead = fill ? "POD_" : "P_";
        for (const CharacterSet& set : c_sets) {
            if (BeginsWith(name, (std::string(lead) + set.name + "_").c_str())) {
                state.table = fill ? set.podTable : set.table;
                state.hint = set.hint;
            }
        }
        return state;
    }
    for (const CharacterSet& set : c_sets) {
        if (BeginsWith(name, (std::string(set.name) + "_").c_str()) ||
            Contains(name, (std::string("_") + set.name).c_str())) {
            state.table = set.table;
            state.hint = set.hint;
        }
    }
    return state;
}

InternationalUpdateAll::InternationalUpdateAll(nvldata::CData& data, std::uint64_t layer,
                                               double firstValue, CGeneratorState& state)
    : UpdateAll(data, layer, firstValue), m_state(state), m_tables(BuildTextTables()) {
    std::srand(static_cast<unsigned int>(std::time(nullptr)));
}

void InternationalUpdateAll::Run() {
    nvldata::CDataEnumParams params(*this);
    params.SetType(nvldata::CDataEnumParams::enum_AllRecords);
    m_data.Enumerate(params);
}

void InternationalUpdateAll::OnRecordSet(nvldata::CHandler&, nvldata::CRecordSet& recordSet) {
    const std::string& name = recordSet.GetName();
    auto [entry, inserted] = m_state.recordSets.try_emplace(name, MakeRecordSetState(name));
    if (!inserted) entry->second.phrase = (entry->second.phrase + 1) % 3;
    m_current = &entry->second;
    // The records of a framework record set (a chain's link records) carry what the framework
    // reads back: generated values there would break the chain the handler itself builds.
    const auto& properties = recordSet.Properties();
    m_frameworkSet = !properties.IsPropertyNull(nvldata::CRecordSet::prop_FrameworkRecords) &&
                     properties.GetPropertyBool(nvldata::CRecordSet::prop_FrameworkRecords);

    m_pageSet = BeginsWith(name, "P_");
    m_fillSet = BeginsWith(name, "POD_");
    m_international = m_pageSet || m_fillSet || BeginsWithCharacterSet(name);
    m_firstPass = false;
    if (!m_international) return;

    auto seen = m_state.seen.find(name);
    if (seen == m_state.seen.end()) {
        m_state.seen[name] = false;
        if (m_pageSet) m_state.pageRows[name].clear();
        if (m_fillSet) m_state.fillPhase[name] = false;
        m_firstPass = true;
    } else {
        seen->second = true;
        if (m_fillSet) m_state.fillPhase[name] = !m_state.fillPhase[name];
    }
}

void InternationalUpdateAll::OnRecord(nvldata::CHandler& handler, nvldata::CRecordSet& recordSet,
                                      nvldata::CRecord& record) {
    if (m_frameworkSet) return;
    if (m_pageSet) {
        m_fieldCount = static_cast<std::int32_t>(record.GetFieldCount());
        std::int32_t& stored = m_state.pageRows[recordSet.GetName()][record.GetName()];
        m_currentRow = stored;
        if (m_currentRow <= m_fieldCount) {
            ++m_currentRow;
            stored = m_currentRow;
        } else {
            stored = 0;
        }
    }
    if (m_fillSet) m_alternate = m_state.fillPhase[recordSet.GetName()] ? 1 : 0;

    nvldata::CScopedDataXact scope(m_data, nvldata::CDataXactInfo::type_DataUpdate);
    nvldata::CDataEnumParams params(*this);
    params.SetType(nvldata::CDataEnumParams::enum_RecordFields);
    params.SetHandler(handler.GetName());
    params.SetRecordSet(recordSet.GetName());
    params.SetRecord(record.GetName());
    m_data.Enumerate(params);
}

void InternationalUpdateAll::OnField(nvldata::CHandler&, nvldata::CRecordSet&, nvldata::CRecord&,
                                     nvldata::CFieldDef& fieldDef, nvldata::CField& field) {
    const auto& properties = fieldDef.Properties();
    const std::string& name = fieldDef.GetName();
    const bool fixedLength = properties.GetPropertyBool(nvldata::CFieldDef::prop_PadToLength);
    // Numbers need no width: the dynamic field definitions the adder makes have none, and they
    // must not end every pass. A text field without one still does.
    const bool numeric = !fixedLength && !BeginsWithCharacterSet(name);
    const std::int32_t width = numeric && properties.IsPropertyNull(nvldata::CFieldDef::prop_Length)
                                   ? 0
                                   : properties.GetPropertyLong(nvldata::CFieldDef::prop_Length);
    if (properties.GetPropertyBool(nvldata::CFieldDef::prop_Calculated)) return;
    if (IsFrameworkField(name)) return;

    if (fixedLength) {
        m_rowNumber = RowNumberOf(name);
        if (m_pageSet || m_fillSet) {
            if (m_firstPass) {
                WriteRowText(field, width);
            } else {
                WriteInternationalText(field, width);
            }
        } else if (m_international) {
            if (m_firstPass) {
                WriteRowText(field, width);
            } else if (TestRand() <= 1310) {
                WriteInternationalText(field, width);
            }
        } else {
            const std::string stamp = " ( " + LocalTimeOfDay() + " ) ";
            field.SetValuePartial(m_layer, stamp, stamp.size(), 0, nvldata::CValue::orh_ASCII);
        }
        return;
    }
    if (!numeric) {
        WriteInternationalText(field, width);
        return;
    }
    field.SetValueDouble(m_layer, m_nextValue);
    m_nextValue += 0.1;
}

void InternationalUpdateAll::WriteRowText(nvldata::CField& field, std::int32_t width) {
    // Only rows 1 to 25 have a row text; other rows get the phrase alone.
    if (m_rowNumber >= 1 && m_rowNumber <= 25) {
        field.SetValueString(m_layer, m_tables[eTableRows][m_rowNumber - 1],
                             nvldata::CValue::orh_ASCII, false);
    }
    WriteInternationalText(field, width);
}

int InternationalUpdateAll::Columns(const std::string& text) const {
    const bool ambiguousWide = m_current->hint == nvldata::CValue::orh_TraditionalChinese ||
                               m_current->hint == nvldata::CValue::orh_Japanese;
    return std::max(0, btl::utf8::CountUtf8Columns(text, ambiguousWide, true));
}

std::string InternationalUpdateAll::CutToColumns(const std::string& text, int columns) const {
    const bool ambiguousWide = m_current->hint == nvldata::CValue::orh_TraditionalChinese ||
                               m_current->hint == nvldata::CValue::orh_Japanese;
    std::string out;
    btl::utf8::Utf8SubstrColumns(out, text, 0, static_cast<std::size_t>(std::max(0, columns)),
                                 ambiguousWide, true, ' ');
    return out;
}

void InternationalUpdateAll::WriteInternationalText(nvldata::CField& field, std::int32_t width) {
    if (m_current == nullptr || m_current->table == eTableNone) {
        if (m_state.namesThrottle.Allow()) {
            btl::LogWarn("Please ensure that the RECORD and the FIELD names are the same");
        }
        return;
    }
    const std::vector<std::string>& table = m_tables[m_current->table];
    const std::string& own = table[m_current->phrase];
    const std::string& drawn = table[TestRand() % 3];

    if (m_current->fillMode) {
        const int columns = std::max(1, Columns(own));
        for (int position = m_alternate == 1 ? columns : 0; position < width - 1;
             position += 2 * columns) {
            field.SetValuePartial(m_layer, own, static_cast<std::uint64_t>(position), 0, Hint());
        }
        return;
    }
    if (m_current->pageMode) {
        if (m_rowNumber != m_currentRow) return;
        std::string text = "TEST_" + drawn;
        const int room = width - m_rowNumber + 1;
        if (Columns(text) > room) text = CutToColumns(text, room);
        field.SetValuePartial(m_layer, text,
                              static_cast<std::uint64_t>(std::max(0, m_rowNumber - 1)), 0, Hint());
        return;
    }
    std::string text;
    if (Columns(drawn) > width) {
        text = CutToColumns(drawn, width);
    } else {
        const int count = width / std::max(1, Columns(own));
        if (count < 2) {
            text = drawn;
        } else {
            for (int i = 0; i < count - 1; ++i) text += table[TestRand() % 3];
        }
    }
    field.SetValueString(m_layer, text, Hint(), false);
}

}  // namespace looptest
