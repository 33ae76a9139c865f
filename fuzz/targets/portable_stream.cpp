// Binary and portable (hex text) streams read from outside bytes, typed value by typed value
// as the input's first bytes choose, QZString texts among them.

#include <exception>
#include <string>

#include "Brantel/BTLBinaryStream.h"
#include "FuzzTarget.h"
#include "Strandel/QZMemDevices.h"
#include "Strandel/QZStreams.h"
#include "Strandel/QZString.h"

namespace {

void ReadAll(btl::IBTLInStream& in, const std::string& plan) {
    for (const char step : plan) {
        switch (static_cast<unsigned char>(step) % 8) {
            case 0: {
                qz::QZString text;
                in >> text;
                break;
            }
            case 1: {
                std::string text;
                in >> text;
                break;
            }
            case 2: {
                std::int64_t v = 0;
                in.ReadInt64(v);
                break;
            }
            case 3: {
                std::uint32_t v = 0;
                in.ReadUInt(v);
                break;
            }
            case 4: {
                double v = 0;
                in.ReadDouble(v);
                break;
            }
            case 5: {
                bool v = false;
                in.ReadBool(v);
                break;
            }
            case 6: {
                std::size_t v = 0;
                in.ReadSize(v);
                break;
            }
            default: {
                std::int16_t v = 0;
                in.ReadShort(v);
                break;
            }
        }
    }
}

}  // namespace

PLEXARO_FUZZ_TARGET(portable_stream) {
    plexaro::fuzz::QuietLogging();
    plexaro::fuzz::Input input(data, size);
    const std::string plan(input.TakePart());
    const std::string_view rest = input.Rest();
    const auto* bytes = reinterpret_cast<const unsigned char*>(rest.data());
    try {
        btl::BTLBinaryMemoryReader memory(bytes, rest.size());
        btl::BTLBinaryInStream in(&memory);
        ReadAll(in, plan);
    } catch (const std::exception&) {
    }
    try {
        qz::CMemReader memory(bytes, rest.size(), false);
        qz::CPortableInputStream in(&memory);
        ReadAll(in, plan);
    } catch (const std::exception&) {
    }
    return 0;
}
