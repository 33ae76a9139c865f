#pragma once
// Building small configurations and reading transactions back as short texts.
#include <PlexaroCore/Config.h>
#include <PlexaroCore/ConfigXact.h>

#include <string>
#include <vector>

namespace modelkittest {

using H = nvlcfg::CHandler;
using RS = nvlcfg::CRecordSet;
using F = nvlcfg::CField;
using S = nvlcfg::CSource;
using R = nvlcfg::CRecord;
using SM = nvlcfg::CSourceMapping;

// One text per operation: "add Handler H", "edit RecordSet R", "end", "remove Field F",
// "set 3=text", "null 4".
std::vector<std::string> Ops(const nvlcfg::CConfigXact& xact);

// A handler of `className` with rt_Type `type` (0: left null) and rt_HandId `id`.
H& AddHandler(nvlcfg::CConfig& config, const std::string& name, const std::string& className,
              std::int32_t type, std::int32_t id = 1);
RS& AddRecordSet(H& handler, const std::string& name, const std::string& privCfg = "cfg");
F& AddField(RS& recordSet, const std::string& name, std::int32_t length = 10);
R& AddRecord(RS& recordSet, const std::string& name);
S& AddSource(RS& recordSet, const std::string& name, const std::string& handler,
             const std::string& inputRecordSet);
SM& AddMapping(R& record, const std::string& source, const std::string& inputRecord);

// A configuration with an input handler IN (class TIN) holding record set Q, and an output
// handler OUT (class TOUT) whose record set P takes Q through source S1.
void BuildPair(nvlcfg::CConfig& config);

// A full text of the configuration, for equality checks.
std::string Dump(const nvlcfg::CConfig& config);

}  // namespace modelkittest
