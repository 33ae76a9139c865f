// A field format text parsed into a rule and applied to a value made from the input.

#include <exception>
#include <string>

#include "FuzzTarget.h"
#include "PlexaroCore/FormatConfig.h"
#include "PlexaroCore/FormatEngine.h"
#include "PlexaroCore/Value.h"

PLEXARO_FUZZ_TARGET(format_pattern) {
    plexaro::fuzz::QuietLogging();
    plexaro::fuzz::Input input(data, size);
    const uint8_t kind = input.Byte();
    const std::string format(input.TakePart());
    const std::string text(input.Rest());
    nvldata::CFormatConfig config;
    config.SetInputString(format);
    if (!config.IsSuccess()) return 0;
    nvldata::CFormatEngine engine;
    engine.SetRule(config.GetFormatRule());
    nvldata::CValue value;
    switch (kind % 4) {
        case 0:
            value.SetString(text, nvldata::CValue::orh_ASCII);
            break;
        case 1:
            value = nvldata::CValue(static_cast<int32_t>(text.size() * 7919));
            break;
        case 2:
            value = nvldata::CValue(static_cast<double>(text.size()) / 7.0);
            break;
        default:
            value.SetString(text, nvldata::CValue::orh_Unicode);
            break;
    }
    std::string out;
    nvldata::CValue::EOrigReprHint hint = nvldata::CValue::orh_ASCII;
    try {
        engine.Apply(value, out, hint);
    } catch (const std::exception&) {
        // Coercion failures are the documented refusals.
    }
    std::string number = text;
    try {
        engine.RemoveExponent(number, (kind & 4) != 0);
    } catch (const std::exception&) {
    }
    return 0;
}
