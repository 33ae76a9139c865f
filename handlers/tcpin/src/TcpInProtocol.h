#pragma once

// The body of a contributor message: a function code, a parameter, a record name and field/value
// pairs, delimited by the four ASCII information separators. ParseTcpInBody walks a body with
// the protocol's state machine; ClassifyFunction says what a function code asks for.
//
// Body grammar: FS code RS param GS record {RS field US value} FS, or, without function code,
// GS record {RS field US value} FS. Tokens hold at most 255 bytes; a token's text ends at its
// first 0x00 byte. Plain functions, no state between calls.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tcpin {

inline constexpr char kFS = 0x1C;
inline constexpr char kGS = 0x1D;
inline constexpr char kRS = 0x1E;
inline constexpr char kUS = 0x1F;

inline constexpr size_t kMaxToken_bytes = 255;

// Field name and value pairs in message order; a field may come more than once.
using TFieldList = std::vector<std::pair<std::string, std::string>>;

struct CTcpInMessage {
    std::string function;
    std::string param;
    std::string record;
    TFieldList fields;

    void Clear() {
        function.clear();
        param.clear();
        record.clear();
        fields.clear();
    }
};

enum class EParseResult {
    eComplete,    // a whole body; `message` holds it
    eFailed,      // malformed; `error` names the fault in the log's words
    eIncomplete,  // ended before its final FS
};

// Parses `body` into `message` (cleared first). On eFailed, `error` is the text to log.
EParseResult ParseTcpInBody(const char* body, uint32_t length, CTcpInMessage& message,
                            const char*& error);

enum class EFunction { ePing, eInsert, eDynInsert, eDynDrop, eDynSync, eUnknown };

// What a whole function code asks for ("00"..."41", or empty for a plain insert), and whether
// it wants a reply (second character "1"). Other codes are eUnknown and want none.
EFunction ClassifyFunction(const std::string& code, bool& replyWanted);

// Whether an answered message that began at tick `start_ms` and was answered at `now_ms` is
// slow enough for the alarm (0: off). Unsigned, so a wrap of the 32-bit tick is harmless.
inline bool IsLatencyAlarm(uint32_t start_ms, uint32_t now_ms, uint32_t alarm_ms) {
    return alarm_ms != 0 && now_ms - start_ms >= alarm_ms;
}

// The name of a code in log lines, chosen by its first two characters only ("100" is
// "Insert"); "Unknown" for an empty or unmatched code.
const char* GetFunctionName(const char* code);

}  // namespace tcpin
