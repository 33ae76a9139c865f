#pragma once

// Field and record-set helpers that handler programs call directly.
//
// Text forms: the data model keeps text as UTF-8 with a hint of its original form (16 ASCII,
// 48 converted from KOBS, 64 other). The setters store a handler's text in that form; the
// getters ("flatteners") turn a stored text back into KOBS, ANSI (a Windows code page, CP1252
// unless the registry names another) or 7-bit ASCII. What a target cannot hold becomes the
// process-wide replacement character ('?' until SetReplacementCharacter).
//
// Symbol lists and chains: UpdateSymbolListRecordSet adds and removes records by name within
// the record set's dynamic-record limit; ResyncChainRecordSet makes a record set's records
// match a chain and numbers them (DYN_REC_INDEX, ABSOLUTE_PAGE, ABSOLUTE_ROW).
//
// Threads: the calling handler's event-loop thread; the replacement character and the log
// throttles are process-wide and unguarded. Failures: the setters and the record-set helpers
// pass conversion and data-model exceptions to the caller (a transaction they opened is ended).

#include <PlexaroCore/Value.h>

#include <cstdint>
#include <list>
#include <string>

namespace nvldata {
class CField;
class CRecordSet;
}  // namespace nvldata
namespace nvlcfg {
class CHandler;
class CRecordSet;
}  // namespace nvlcfg

namespace nvlhand {

struct ChainConfig;
class CChainInfo;

void SetReplacementCharacter(char replacement);
char GetReplacementCharacter();
// Reads the text settings of the handlers registry key: "ReplacementCharacter" (its first
// character, when present and not empty) and "AnsiCodePage" (a DWORD: the Windows code page
// that ANSI text is in; CP1252 when absent). A missing key leaves the defaults.
void LoadTextSettingsFromRegistry();

const nvldata::CValue& SetFieldStringUTF8(nvldata::CField& field, std::uint64_t layer,
                                          const std::string& text);
const nvldata::CValue& SetFieldPartialUTF8(nvldata::CField& field, std::uint64_t layer,
                                           const std::string& text, std::uint64_t offset,
                                           std::int64_t timestamp);
const nvldata::CValue& SetFieldPartialUTF8(nvldata::CField& field, const std::string& text,
                                           std::uint64_t offset, std::int64_t timestamp);
const nvldata::CValue& SetFieldStringKOBS(nvldata::CField& field, std::uint64_t layer,
                                          const std::string& text);
const nvldata::CValue& SetFieldStringKOBS(nvldata::CField& field, const std::string& text);
const nvldata::CValue& SetFieldStringANSI(nvldata::CField& field, std::uint64_t layer,
                                          const std::string& text, std::uint32_t codePage);
const nvldata::CValue& SetFieldStringANSI(nvldata::CField& field, const std::string& text,
                                          std::uint32_t codePage);
const nvldata::CValue& SetFieldPartialKOBS(nvldata::CField& field, std::uint64_t layer,
                                           const std::string& text, std::uint64_t offset,
                                           std::int64_t timestamp);
const nvldata::CValue& SetFieldPartialKOBS(nvldata::CField& field, const std::string& text,
                                           std::uint64_t offset, std::int64_t timestamp);
const nvldata::CValue& SetFieldPartialANSI(nvldata::CField& field, std::uint64_t layer,
                                           const std::string& text, std::uint64_t offset,
                                           std::int64_t timestamp, std::uint32_t codePage);
const nvldata::CValue& SetFieldPartialANSI(nvldata::CField& field, const std::string& text,
                                           std::uint64_t offset, std::int64_t timestamp,
                                           std::uint32_t codePage);

// In place, from UTF-8.
void GetFieldStringFlattenedToKOBS(std::string& text);
void GetFieldStringFlattenedToANSI(std::string& text);
void GetFieldStringFlattenedToASCII(std::string& text);
// The field's value in `layer` in that form; a value stored as ASCII comes back as stored,
// any other is fitted to the definition's length when the definition pads to length.
void GetFieldStringFlattenedToKOBS(std::string& out, const nvldata::CField& field,
                                   std::uint64_t layer);
void GetFieldStringFlattenedToANSI(std::string& out, const nvldata::CField& field,
                                   std::uint64_t layer);
void GetFieldStringFlattenedToASCII(std::string& out, const nvldata::CField& field,
                                    std::uint64_t layer);

// Whether properties have been given values (see the implementation for the groups).
bool IsHandlerSpecified(const nvlcfg::CHandler& handler, unsigned int propId);
bool IsRecordSetSpecified(const nvlcfg::CRecordSet& recordSet, unsigned int propId);
bool IsRecordSetSpecified(const nvldata::CRecordSet& recordSet, unsigned int propId);

void UpdateSymbolListRecordSet(nvldata::CRecordSet& recordSet, const std::list<std::string>& remove,
                               const std::list<std::string>& add);
void ResyncChainRecordSet(nvldata::CRecordSet& recordSet, const std::list<std::string>& chain,
                          const ChainConfig* config, CChainInfo* info);

namespace impl {
// A log throttle: `limit` lines of a kind pass (10 unless given), then the kind is quiet for
// `quietSecs` seconds (600 unless given), announced by one warning.
class CLogThrottle {
public:
    explicit CLogThrottle(std::string kind, std::int32_t limit = 10, std::int64_t quietSecs = 600)
        : m_kind(std::move(kind)), m_limit(limit), m_quietSecs(quietSecs) {}
    // `now` in seconds since 1970; 0 takes the clock.
    bool ShouldLog(std::int64_t now = 0);

private:
    std::string m_kind;
    std::int32_t m_limit;
    std::int64_t m_quietSecs;
    std::int64_t m_resume = 0;
    std::int32_t m_count = 0;
};
}  // namespace impl

}  // namespace nvlhand
