#include "TcpInProtocol.h"

#include <cstring>

namespace tcpin {

namespace {

enum class EState { eStart, eFunction, eParam, eRecordName, eFieldName, eFieldValue, eComplete };

// A token's text ends at its first NUL byte, as a C string would.
void Store(std::string& token, const std::string& buffer) {
    const size_t nul = buffer.find('\0');
    token.assign(buffer, 0, nul == std::string::npos ? buffer.size() : nul);
}

}  // namespace

EParseResult ParseTcpInBody(const char* body, uint32_t length, CTcpInMessage& message,
                            const char*& error) {
    message.Clear();
    error = nullptr;
    EState state = EState::eStart;
    std::string token;
    std::string fieldName;
    token.reserve(kMaxToken_bytes);

    for (uint32_t i = 0; i < length; ++i) {
        const char c = body[i];
        const bool separator = c == kFS || c == kGS || c == kRS || c == kUS;
        switch (state) {
            case EState::eStart:
                if (c == kFS) {
                    state = EState::eFunction;
                } else if (c == kGS) {
                    state = EState::eRecordName;
                } else {
                    error = "Bad Insert : no leading GS or FS";
                }
                break;
            case EState::eFunction:
                if (c == kRS) {
                    Store(message.function, token);
                    token.clear();
                    state = EState::eParam;
                } else if (separator) {
                    error = "Bad Insert : no RS Param following function.";
                }
                break;
            case EState::eParam:
                if (c == kGS) {
                    Store(message.param, token);
                    token.clear();
                    state = EState::eRecordName;
                } else if (separator) {
                    error = "Bad Insert : no GS Record Name following function and param.";
                }
                break;
            case EState::eRecordName:
                if (c == kFS || c == kRS) {
                    Store(message.record, token);
                    token.clear();
                    state = c == kFS ? EState::eComplete : EState::eFieldName;
                } else if (separator) {
                    error = "Bad Insert : no RS/Field Value pair or FS following record name.";
                }
                break;
            case EState::eFieldName:
                if (c == kUS) {
                    Store(fieldName, token);
                    token.clear();
                    state = EState::eFieldValue;
                } else if (separator) {
                    error = "Bad Insert : no US separating field/value pair.";
                }
                break;
            case EState::eFieldValue:
                if (c == kFS || c == kRS) {
                    std::string value;
                    Store(value, token);
                    token.clear();
                    message.fields.emplace_back(fieldName, std::move(value));
                    state = c == kFS ? EState::eComplete : EState::eFieldName;
                } else if (separator) {
                    error = "Bad Insert : no FS/RS following field/value pair.";
                }
                break;
            case EState::eComplete:
                error = "Bad Insert : characters after FS";
                break;
        }
        if (error != nullptr) return EParseResult::eFailed;
        if (!separator && state != EState::eStart && state != EState::eComplete) {
            // A token that would not fit the protocol's 256-byte token buffer makes the body
            // malformed instead of running past the buffer.
            if (token.size() == kMaxToken_bytes) {
                error = "Bad Insert : token longer than 255 bytes.";
                return EParseResult::eFailed;
            }
            token.push_back(c);
        }
    }
    return state == EState::eComplete ? EParseResult::eComplete : EParseResult::eIncomplete;
}

EFunction ClassifyFunction(const std::string& code, bool& replyWanted) {
    replyWanted = false;
    if (code.empty()) return EFunction::eInsert;
    if (code.size() != 2 || (code[1] != '0' && code[1] != '1')) return EFunction::eUnknown;
    EFunction function;
    switch (code[0]) {
        case '0':
            function = EFunction::ePing;
            break;
        case '1':
            function = EFunction::eInsert;
            break;
        case '2':
            function = EFunction::eDynInsert;
            break;
        case '3':
            function = EFunction::eDynDrop;
            break;
        case '4':
            function = EFunction::eDynSync;
            break;
        default:
            return EFunction::eUnknown;
    }
    replyWanted = code[1] == '1';
    return function;
}

const char* GetFunctionName(const char* code) {
    static constexpr const char* kNames[5][2] = {{"Ping", "PingAck"},
                                                 {"Insert", "InsertAck"},
                                                 {"DynInsert", "DynInsertAck"},
                                                 {"DynDrop", "DynDropAck"},
                                                 {"DynSync", "DynSyncAck"}};
    if (code == nullptr || code[0] < '0' || code[0] > '4' || (code[1] != '0' && code[1] != '1'))
        return "Unknown";
    return kNames[code[0] - '0'][code[1] - '0'];
}

}  // namespace tcpin
