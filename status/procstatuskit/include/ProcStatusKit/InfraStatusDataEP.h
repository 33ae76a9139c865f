#pragma once

// The source identifiers reserved for the server components on the infrastructure status
// links. The Status Server relays between the servers' status links under these identifiers;
// a source with one of them needs no logon and passes every rights check.

#include <cstdint>

namespace nvlprocstatuskit {

class CInfraStatusDataEP {
public:
    static constexpr std::int32_t c_sourceSysMgr = 2147483646;
    static constexpr std::int32_t c_sourceKernel = 2147483645;
    static constexpr std::int32_t c_sourceConfigServer = 2147483644;
    static constexpr std::int32_t c_sourceReserved = 2147483643;

    static constexpr bool IsReservedSource(std::int32_t source) {
        return source >= c_sourceReserved && source <= c_sourceSysMgr;
    }
};

}  // namespace nvlprocstatuskit
