// FailoverHand: a handler for tests of component failover. Its failover check answers false
// while the file named by PLEXARO_TEST_FAILOVER exists; it logs every activation
// ("FailoverHand activated (<kind>)") and acknowledges a stop request at once.

#include <Brantel/BTLLogging.h>
#include <HandlerFrame/HandlerBase.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

class CFailoverHand : public nvlhand::CHandlerBase {
public:
    CFailoverHand() : CHandlerBase(2) {
        if (const char* file = std::getenv("PLEXARO_TEST_FAILOVER")) m_conditionFile = file;
    }

    void OnActivate(int kind) override { btl::LogInfo("FailoverHand activated (%d)", kind); }
    bool OnCheckHandlerFailover() override {
        return m_conditionFile.empty() || ::access(m_conditionFile.c_str(), F_OK) != 0;
    }
    void OnStopRequested(std::uint32_t) override { ShutdownComplete(); }

private:
    std::string m_conditionFile;
};

}  // namespace

int main() {
    CFailoverHand handler;
    return handler.Run();
}
