#pragma once

// The five characters that XML text and attribute values write as predefined entities: one
// table for every escape of the library, whatever each does with the other bytes.

namespace btl {

// "&quot;", "&amp;", "&apos;", "&lt;" or "&gt;" for those characters; nullptr for any other.
inline const char* XmlEntityOf(char c) {
    switch (c) {
        case '"':
            return "&quot;";
        case '&':
            return "&amp;";
        case '\'':
            return "&apos;";
        case '<':
            return "&lt;";
        case '>':
            return "&gt;";
        default:
            return nullptr;
    }
}

}  // namespace btl
