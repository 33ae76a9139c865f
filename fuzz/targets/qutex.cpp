// QUTEX text read into UTF-16 and written back in each QUTEX kind, and the UTF-8 prefix with
// a length limit.

#include <cstdlib>
#include <string>

#include "FuzzTarget.h"
#include "QutexLib/QutexConversion.h"

PLEXARO_FUZZ_TARGET(qutex) {
    using namespace qutexlib;
    plexaro::fuzz::QuietLogging();
    plexaro::fuzz::Input input(data, size);
    const size_t maxLength = input.Byte();
    const std::string text(input.Rest());
    std::u16string units;
    uint16_t hint = 0;
    bool replaced = false;
    ConvertQUTEXtoUCS2(text, units, hint, replaced, u'?');
    for (EQUTEXType type : {eLatin, eJapanese, eChinese}) {
        std::string back;
        QutexConversionProperties props;
        props.SetMaxLength(maxLength);
        ConvertUCS2toQUTEX(units, back, type, &props);
        // The limit counts a terminator's byte.
        if (maxLength > 0 && back.size() > maxLength - 1) std::abort();
    }
    QutexConversionProperties props;
    props.SetMaxLength(maxLength);
    std::string prefixed = text;
    PrefixQUTEXUTF8EsqSeq(prefixed, &props);
    if (maxLength >= 3 && prefixed.size() > maxLength) std::abort();
    return 0;
}
