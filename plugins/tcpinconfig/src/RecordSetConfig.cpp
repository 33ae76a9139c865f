#include "Brantel/BTLLogging.h"
#include "ConfigItems.h"
#include "PlexaroTcpInConfig/TcpInConfig.h"

using namespace tcpinconfig;

namespace {

constexpr unsigned char kConnectionFollows = 10;

// The two connection markers, each followed by a block when it is 10. The spreadsheet input
// handler has no outgoing connections: a block there ends the process with `refusal`. false
// when reading stopped (fatal logging suppressed).
bool ReadConnections(btl::IBTLInStream& in, ETcpInProgram program, const char* refusal,
                     std::optional<CTcpoConnectionConfig>& primary,
                     std::optional<CTcpoConnectionConfig>& secondary) {
    for (std::optional<CTcpoConnectionConfig>* block : {&primary, &secondary}) {
        block->reset();
        if (ReadByte(in) != kConnectionFollows) continue;
        if (program == ETcpInProgram::ePvqlIn) {
            btl::LogFatal("%s", refusal);
            return false;
        }
        block->emplace().Read(in);
    }
    return true;
}

}  // namespace

void CStaticRecordSetConfig::Read(btl::IBTLInStream& in, ETcpInProgram program) {
    if (ReadByte(in) == 4) ipFilter.Read(in);
    ReadConnections(in, program, "TC2I<-->TCPO connection not supported.", primary, secondary);
}

void CStaticRecordSetConfig::ReadText(const std::string& text, ETcpInProgram program) {
    ReadStoredText(text, [this, program](btl::IBTLInStream& in) { Read(in, program); });
}

void CDynamicRecordSetConfig::Read(btl::IBTLInStream& in, ETcpInProgram program) {
    const unsigned char version = ReadByte(in);
    if (version == 4) ipFilter.Read(in);
    if (version == 4 || version == 3) {
        if (!ReadConnections(in, program, "PVQLI<-->TCPO connection not supported.", primary,
                             secondary)) {
            return;
        }
    }
    timestampRules.clear();
    for (uint64_t n = ReadCount(in); n > 0; --n) {
        std::string trigger = ReadString(in);
        std::string stamp = ReadString(in);
        if (trigger.empty()) {
            if (program == ETcpInProgram::ePvqlIn) {
                btl::LogWarn("Null timestamp field found in PvqlInDefs - skipping.");
            }
            continue;
        }
        timestampRules[std::move(trigger)] = std::move(stamp);
    }
}

void CDynamicRecordSetConfig::ReadText(const std::string& text, ETcpInProgram program) {
    ReadStoredText(text, [this, program](btl::IBTLInStream& in) { Read(in, program); });
}
