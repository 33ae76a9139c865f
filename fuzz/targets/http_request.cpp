// The HTTP request reader, fed in two blocks as a client's bytes may arrive, and the date
// parser on its own.

#include <string>

#include "FuzzTarget.h"
#include "http/HTTPDate.h"
#include "http/HTTPRequestReader.h"

PLEXARO_FUZZ_TARGET(http_request) {
    plexaro::fuzz::QuietLogging();
    plexaro::fuzz::Input input(data, size);
    const std::string_view first = input.TakePart();
    const std::string_view second = input.Rest();
    btl::http::HTTPRequestReader reader;
    reader.Feed(first.data(), first.size());
    reader.Feed(second.data(), second.size());
    if (reader.GetState() == btl::http::HTTPRequestReader::Complete) {
        reader.Reset();
        reader.Feed(second.data(), second.size());
    }
    int64_t time = 0;
    btl::http::ParseHTTPDate(std::string(second), time);
    return 0;
}
