// A value read from its stream form, its texts, and a partial update at an offset from the
// input.

#include <exception>
#include <string>

#include "Brantel/BTLBinaryStream.h"
#include "FuzzTarget.h"
#include "PlexaroCore/Value.h"

PLEXARO_FUZZ_TARGET(value) {
    plexaro::fuzz::QuietLogging();
    plexaro::fuzz::Input input(data, size);
    const uint32_t offset = input.Word();
    const uint8_t hints[] = {nvldata::CValue::orh_ASCII, nvldata::CValue::orh_TraditionalChinese,
                             nvldata::CValue::orh_Japanese, nvldata::CValue::orh_Unicode};
    const auto hint = static_cast<nvldata::CValue::EOrigReprHint>(hints[input.Byte() % 4]);
    const std::string partial(input.TakePart());
    const std::string_view rest = input.Rest();
    nvldata::CValue value;
    try {
        btl::BTLBinaryMemoryReader memory(reinterpret_cast<const unsigned char*>(rest.data()),
                                          rest.size());
        btl::BTLBinaryInStream in(&memory);
        value.Stream(in);
        value.GetRawString();
        value.GetRawQUTEXString();
        std::string part;
        value.GetPartialString(offset % 64, offset % 64 + 8, part);
    } catch (const std::exception&) {
    }
    try {
        value.SetPartial(partial, offset, 1, hint);
        value.SetPartialQUTEX(partial, offset, 1);
        value.GetRawString();
    } catch (const std::exception&) {
    }
    return 0;
}
