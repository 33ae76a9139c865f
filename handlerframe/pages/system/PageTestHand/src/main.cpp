// PageTestHand: an input handler for tests of page stripping and page formatting. It strips
// the pages of every record set whose configuration asks for it, runs a page formatting engine
// over its data model, and logs every layer-0 change of its records as
// "Seen <record set> <record> <field> = [<value>]".
//
// PLEXARO_TEST_FEED names a file looked for every 50 ms once the handler is active; each line
// "<record set> <record> <field> |<value>" is written into the input layer (the value is
// everything after the first '|', spaces included), all lines in one data transaction, and the
// file is removed (write it elsewhere and rename it into place). A line it cannot apply is
// logged as an error and skipped.
//
// It acknowledges every stop request at once.

#include <Brantel/BTLLogging.h>
#include <HandlerFrame/HandlerBase.h>
#include <HandlerFrame/PFSEngineWithChainSnapping.h>
#include <PlexaroCore/DataModel.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

// Chains snap at their first sample, so that tests need not wait for three.
class ChainSink : public nvlhand::IPFSEngineWithChainSnappingSink {
public:
    nvlhand::IChainCustomiser* GetChainCustomiser(const char*, nvldata::CRecordSet&,
                                                  nvlhand::ChainConfig& config) override {
        config.samplesNeeded = 1;
        config.pollPeriodSecs = 1;
        return nullptr;
    }
};

class CPageTestHand : public nvlhand::CHandlerBase, public nvldata::IDataChangeValues {
public:
    CPageTestHand() : CHandlerBase(1) {
        SetConfig(nvlhand::CHandlerBaseConfig{50});
        EnableAutomaticPageStripping(true);
        if (const char* feed = std::getenv("PLEXARO_TEST_FEED")) m_feed = feed;
    }
    ~CPageTestHand() override { StopListening(); }

    void OnStartup() override {
        GetDataModel().GetChangeNotifier().RegisterValues(*this, 0);
        m_listening = true;
        m_engine = std::make_unique<nvlhand::CPFSEngineWithChainSnapping>(
            *this, m_sink, nvlhand::CPFSEngineWithChainSnapping::FlattenToASCII);
        m_engine->PFSInitialize(0, 1);
    }

    void OnActivate(int) override { m_active = true; }

    void OnTimerTick() override {
        if (m_engine) m_engine->OnPFSTimerTick();
        if (!m_active || m_feed.empty() || !std::filesystem::exists(m_feed)) return;
        Play(m_feed);
        std::error_code ignored;
        std::filesystem::remove(m_feed, ignored);
    }

    void OnFieldUpdate(const nvldata::CRecordSet& recordSet, nvldata::CRecord& record,
                       const nvldata::CFieldDef& fieldDef, const nvldata::CField& field,
                       std::uint64_t layer) override {
        btl::LogInfo("Seen %s %s %s = [%s]", recordSet.GetName().c_str(), record.GetName().c_str(),
                     fieldDef.GetName().c_str(), field.GetValueString(layer).c_str());
    }

    void OnStopRequested(std::uint32_t) override { ShutdownComplete(); }

    // The engine leaves while the data model and the handler's page components still exist.
    void OnShutdown() override {
        m_engine.reset();
        StopListening();
    }

private:
    void StopListening() {
        if (m_listening) GetDataModel().GetChangeNotifier().DeregisterValues(*this, 0);
        m_listening = false;
    }

    void Play(const std::string& path) {
        std::ifstream script(path);
        nvldata::CHandler* handler = GetHandler();
        if (!script || handler == nullptr) {
            btl::LogErr("Feed [%s] cannot be played", path.c_str());
            return;
        }
        nvldata::CScopedDataXact scope(GetDataModel(), nvldata::CDataXactInfo::type_DataUpdate);
        std::string line;
        while (std::getline(script, line)) {
            const std::size_t bar = line.find('|');
            std::istringstream words(line.substr(0, bar));
            std::string recordSet, record, field;
            if (bar == std::string::npos || !(words >> recordSet >> record >> field)) continue;
            try {
                handler->RecordSets()
                    .GetByName(recordSet)
                    .Records()
                    .GetByName(record)
                    .GetField(field)
                    .SetValueASCIIString(GetInputLayer(), line.substr(bar + 1));
            } catch (const std::exception& error) {
                btl::LogErr("Feed line [%s] not applied - %s", line.c_str(), error.what());
            }
        }
    }

    ChainSink m_sink;
    std::unique_ptr<nvlhand::CPFSEngineWithChainSnapping> m_engine;
    bool m_active = false;
    bool m_listening = false;
    std::string m_feed;
};

}  // namespace

int main() {
    CPageTestHand handler;
    return handler.Run();
}
