#pragma once

// The update generators of the test handler in input mode. One pass walks every record of every
// record set of the data model and writes generated values into the input layer: numbers that
// rise from pass to pass, time stamps, and texts in several character sets, written whole,
// partially, in page rows and in fill patterns. The record set's and the field's names choose
// the kind of value:
//  - record sets named "P_<set>_..." are pages: one row a pass gets "TEST_" and a phrase;
//  - "POD_<set>_..." are fill patterns of one letter, shifting each pass;
//  - "<set>_..." (or containing "_<set>") write phrases of that character set;
//  - <set> is ASCII, KOBS, UTF8, 2022C or 2022J.
// Record sets of the framework's own records (a chain's link records) are left alone.
// A pass builds its tables anew and reseeds the process's random generator with the time in
// seconds; what must outlive one pass lives in CGeneratorState, owned by the handler.
//
// Threads: the handler's event-loop thread. Failures: a missing width or "calculated" property
// or another data-model error ends the pass by exception (the caller logs it).

#include <PlexaroCore/DataEnum.h>
#include <PlexaroCore/DataModel.h>
#include <PlexaroSockets/CLogThrottle.h>

#include <cstdint>
#include <map>
#include <string>

#include "TextTables.h"

namespace looptest {

// One draw from the process's pseudo-random generator, 0 to 32767.
int TestRand();

struct RecordSetState {
    std::string name;
    ETextTable table = eTableNone;
    std::uint32_t hint = nvldata::CValue::orh_ASCII;
    std::uint32_t phrase = 0;  // 0 to 2
    bool pageMode = false;
    bool fillMode = false;
};

// What the generators keep for the life of the program, by record set name.
struct CGeneratorState {
    std::map<std::string, RecordSetState> recordSets;
    std::map<std::string, bool> seen;
    std::map<std::string, std::map<std::string, std::int32_t>> pageRows;
    std::map<std::string, bool> fillPhase;
    CLogThrottle namesThrottle{"RECORD and FIELD names should be the same"};
};

// The state a record set of this name starts with.
RecordSetState MakeRecordSetState(const std::string& name);

// The common base: where a pass writes and the next numeric value.
class UpdateAll : public nvldata::IDataEnum {
public:
    UpdateAll(nvldata::CData& data, std::uint64_t layer, double firstValue)
        : m_data(data), m_layer(layer), m_nextValue(firstValue) {}
    UpdateAll(const UpdateAll&) = delete;
    UpdateAll& operator=(const UpdateAll&) = delete;
    virtual ~UpdateAll() = default;

protected:
    nvldata::CData& m_data;
    std::uint64_t m_layer;
    double m_nextValue;
};

class InternationalUpdateAll : public UpdateAll {
public:
    // Reseeds the random generator with the time in seconds and builds the text tables.
    InternationalUpdateAll(nvldata::CData& data, std::uint64_t layer, double firstValue,
                           CGeneratorState& state);

    // Runs the pass over the whole model (every handler, record set and record).
    void Run();

    void OnHandler(nvldata::CHandler&) override {}
    void OnRecordSet(nvldata::CHandler& handler, nvldata::CRecordSet& recordSet) override;
    void OnFieldDef(nvldata::CHandler&, nvldata::CRecordSet&, nvldata::CFieldDef&) override {}
    void OnRecord(nvldata::CHandler& handler, nvldata::CRecordSet& recordSet,
                  nvldata::CRecord& record) override;
    void OnField(nvldata::CHandler& handler, nvldata::CRecordSet& recordSet,
                 nvldata::CRecord& record, nvldata::CFieldDef& fieldDef,
                 nvldata::CField& field) override;

private:
    void WriteRowText(nvldata::CField& field, std::int32_t width);
    void WriteInternationalText(nvldata::CField& field, std::int32_t width);
    int Columns(const std::string& text) const;
    std::string CutToColumns(const std::string& text, int columns) const;
    nvldata::CValue::EOrigReprHint Hint() const {
        return static_cast<nvldata::CValue::EOrigReprHint>(m_current->hint);
    }

    CGeneratorState& m_state;
    TextTables m_tables;
    RecordSetState* m_current = nullptr;
    bool m_international = false;
    bool m_pageSet = false;       // "P_"
    bool m_fillSet = false;       // "POD_"
    bool m_frameworkSet = false;  // records the framework fills: left alone
    bool m_firstPass = false;
    std::int32_t m_rowNumber = 0;
    std::int32_t m_currentRow = 0;
    std::int32_t m_fieldCount = 0;
    std::int32_t m_alternate = 0;
};

}  // namespace looptest
