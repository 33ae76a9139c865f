// TestTradeCapture: a trade-capture sink library for tests. It writes what is done to it into
// the host's log ("TestTradeCapture initialised with [<settings>]", "TestTradeCapture ticked"
// on the first tick, "TestTradeCapture released") and adds one status item, its tick count,
// below the status group it is given.

#include <Brantel/BTLLogging.h>
#include <HandlerFrame/HandlerStatusManager.h>
#include <HandlerFrame/TradeCaptureSink.h>
#include <PlexaroCore/StatusDataItem.h>
#include <PlexaroCore/StatusModelBuilder.h>

#include <cstdint>

namespace {

class CTestTradeCaptureSink final : public ITradeCaptureSink {
public:
    void Initialize(const qz::QZString& name, const qz::QZString& settings) override {
        m_ticks = 0;
        btl::LogInfo("TestTradeCapture initialised with [%s]", settings.data());
    }
    void InitializeStatus(nvlhand::CHandlerStatusManager& statusManager,
                          nvlstatus::CStatusDataItem& parent) override {
        nvlstatus::CStatusModelBuilder builder(statusManager);
        m_item = builder.AddStatusDataItem(
            nvlstatus::StatusDef(parent.AllocateID(), 96, 0, nvlstatus::Other,
                                 nvlstatus::posHandlerSubItem, &parent),
            true, false);
        btl::LogInfo("TestTradeCapture status item added");
    }
    void TimerTick() override {
        if (++m_ticks == 1) btl::LogInfo("TestTradeCapture ticked");
        if (m_item != nullptr) m_item->SetData(static_cast<std::int32_t>(m_ticks));
    }
    void Release() override {
        m_item = nullptr;
        btl::LogInfo("TestTradeCapture released");
    }

private:
    std::uint32_t m_ticks = 0;
    nvlstatus::CStatusDataItem* m_item = nullptr;
};

CTestTradeCaptureSink g_sink;

}  // namespace

extern "C" __attribute__((visibility("default"))) ITradeCaptureSink* GetTCSink() { return &g_sink; }
