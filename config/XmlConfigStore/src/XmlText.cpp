#include "XmlText.h"

#include <Brantel/BTLStringUtils.h>
#include <xercesc/util/XMLString.hpp>

std::string XMLChToString(const XMLCh* text, XMLSize_t length) {
    std::string out;
    if (text == nullptr) return out;
    out.reserve(length);
    XMLSize_t i = 0;
    while (i < length) {
        const XMLCh c = text[i];
        if (c <= 0xFF) {
            out.push_back(static_cast<char>(static_cast<unsigned char>(c)));
            ++i;
            continue;
        }
        // A run of wider characters is converted at once, so that surrogate pairs stay whole.
        XMLSize_t end = i + 1;
        while (end < length && text[end] > 0xFF) ++end;
        std::u16string wide(reinterpret_cast<const char16_t*>(text + i), end - i);
        std::string narrow;
        btl::ToCodePage(wide, narrow, btl::kCodePageAcp);
        out += narrow;
        i = end;
    }
    return out;
}

std::string XMLChToString(const XMLCh* text) {
    if (text == nullptr) return std::string();
    return XMLChToString(text, xercesc::XMLString::stringLen(text));
}
