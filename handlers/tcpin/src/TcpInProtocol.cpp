#include "TcpInProtocol.h"

#include <cstring>

namespace tcpin {

namespace {

enum class EState { eStart, eFunction, eParam, eRecordName, eFieldName, eFieldValue, eComplete };

// The token being collected: at most kMaxToken_bytes, in a fixed buffer (no allocation).
struct TokenBuffer {
    char bytes[kMaxToken_bytes];
    size_t length = 0;

    // Stores the token into `token` and empties the buffer. The text ends at its first NUL
    // byte, as a C string would.
    void StoreInto(std::string& token) {
        const void* nul = std::memchr(bytes, '\0', length);
        token.assign(bytes, nul != nullptr ? static_cast<const char*>(nul) - bytes : length);
        length = 0;
    }
};

}  // namespace

EParseResult ParseTcpInBody(const char* body, uint32_t length, CTcpInMessage& message,
                            const char*& error) {
    message.Clear();
    error = nullptr;
    EState state = EState::eStart;
    TokenBuffer token;
    std::string fieldName;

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
                    token.StoreInto(message.function);
                    state = EState::eParam;
                } else if (separator) {
                    error = "Bad Insert : no RS Param following function.";
                }
                break;
            case EState::eParam:
                if (c == kGS) {
                    token.StoreInto(message.param);
                    state = EState::eRecordName;
                } else if (separator) {
                    error = "Bad Insert : no GS Record Name following function and param.";
                }
                break;
            case EState::eRecordName:
                if (c == kFS || c == kRS) {
                    token.StoreInto(message.record);
                    state = c == kFS ? EState::eComplete : EState::eFieldName;
                } else if (separator) {
                    error = "Bad Insert : no RS/Field Value pair or FS following record name.";
                }
                break;
            case EState::eFieldName:
                if (c == kUS) {
                    token.StoreInto(fieldName);
                    state = EState::eFieldValue;
                } else if (separator) {
                    error = "Bad Insert : no US separating field/value pair.";
                }
                break;
            case EState::eFieldValue:
                if (c == kFS || c == kRS) {
                    message.fields.emplace_back(fieldName, std::string());
                    token.StoreInto(message.fields.back().second);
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
            if (token.length == kMaxToken_bytes) {
                error = "Bad Insert : token longer than 255 bytes.";
                return EParseResult::eFailed;
            }
            token.bytes[token.length++] = c;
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
