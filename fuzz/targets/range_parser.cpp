// The range parser on a range text and a prefix and suffix taken from the input.

#include <string>

#include "Brantel/BTLRangeParser.h"
#include "FuzzTarget.h"

PLEXARO_FUZZ_TARGET(range_parser) {
    plexaro::fuzz::QuietLogging();
    plexaro::fuzz::Input input(data, size);
    const std::string prefix(input.TakePart());
    const std::string suffix(input.TakePart());
    const std::string range(input.Rest());
    btl::BTLRangeParser parser(range.c_str(), prefix.c_str(), suffix.c_str());
    parser.Generate();
    size_t bytes = 0;
    for (auto it = parser.GetBegin(); it != parser.GetEnd(); ++it) bytes += it->size();
    if (bytes > btl::BTLRangeParser::kMaxGeneratedBytes) std::abort();
    return 0;
}
