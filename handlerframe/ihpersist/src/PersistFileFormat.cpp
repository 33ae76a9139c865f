#include "HandlerFrame/PersistFileFormat.h"

#include <PlexaroCore/Value.h>

namespace nvlhand::ihpersist::format {

bool IsPureAscii(const std::string& text) {
    for (unsigned char c : text) {
        if (c >= 0x80) return false;
    }
    return true;
}

std::int32_t DeriveHint(const std::string& text) {
    return IsPureAscii(text) ? nvldata::CValue::orh_ASCII : nvldata::CValue::orh_Unicode;
}

std::string SafeName(const std::string& name) {
    std::string out = name;
    for (char& c : out) {
        switch (c) {
            case '\\':
            case '/':
            case ':':
            case '*':
            case '?':
            case '"':
            case '<':
            case '>':
            case '|':
                c = '_';
                break;
            default:
                break;
        }
    }
    // Without separators a name can only climb out of its folder as a whole.
    if (out.empty() || out == "." || out == "..") out = std::string(out.size() + 1, '_');
    return out;
}

}  // namespace nvlhand::ihpersist::format
