// ScriptInHand: an input handler for tests. Once active, it reads the script file named by the
// environment variable PLEXARO_TEST_SCRIPT, one update a line ("<record set> <record> <field>
// <value...>"), and writes the values to layer 1 of its records in one data transaction. A
// line it cannot apply is logged as an error and skipped.
//
// It acknowledges every stop request at once.

#include <Brantel/BTLLogging.h>
#include <HandlerFrame/HandlerBase.h>
#include <PlexaroCore/DataModel.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

class CScriptInHand : public nvlhand::CHandlerBase {
public:
    CScriptInHand() : CHandlerBase(1) {}

    void OnActivate(int) override {
        const char* path = std::getenv("PLEXARO_TEST_SCRIPT");
        if (path == nullptr) return;
        std::ifstream script(path);
        nvldata::CHandler* handler = GetHandler();
        if (!script || handler == nullptr) {
            btl::LogErr("Script [%s] cannot be played", path);
            return;
        }
        nvldata::CScopedDataXact scope(GetDataModel(), nvldata::CDataXactInfo::type_DataUpdate);
        std::string line;
        while (std::getline(script, line)) {
            std::istringstream words(line);
            std::string recordSet, record, field, value;
            if (!(words >> recordSet >> record >> field)) continue;
            std::getline(words >> std::ws, value);
            try {
                handler->RecordSets()
                    .GetByName(recordSet)
                    .Records()
                    .GetByName(record)
                    .GetField(field)
                    .SetValueASCIIString(GetInputLayer(), value);
            } catch (const std::exception& error) {
                btl::LogErr("Script line [%s] not applied - %s", line.c_str(), error.what());
            }
        }
    }

    void OnStopRequested(std::uint32_t) override { ShutdownComplete(); }
};

}  // namespace

int main() {
    CScriptInHand handler;
    return handler.Run();
}
