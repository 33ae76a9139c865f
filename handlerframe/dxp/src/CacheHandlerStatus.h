#pragma once

// CCacheHandlerStatus: the output cache of the handler (on the handler's local data): the
// handler's own suspension, its output gate state, the duplicate-update statistics of the
// whole handler, the formula parser its derived fields share, and the periodic release of
// throttled records.
//
// Threads: the handler's event-loop thread.

#include <Calcetta/Calcetta.h>
#include <DelayKit/DelayTime.h>
#include <HandlerFrame/LogSuppressor.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

#include "CacheControlStatus.h"
#include "FilterFormattingInterface.h"
#include "MappedStringFormatting.h"

namespace nvldata {
class CHandler;
}
namespace nvlcfg {
class CHandler;
}

namespace nvlhand::impl::dxp {

class CDataTransport;
class CCacheRecordSetStatus;
class COutputGateConfiguration;
class CXmlStreamWriter;

class CCacheHandlerStatus : public CCacheControlStatus, public CFilterFormattingInterface {
public:
    CCacheHandlerStatus(nvldata::CHandler& handler, CDataTransport& transport);
    ~CCacheHandlerStatus() override;

    void OnSuspensionChanged(CCacheSuspensionNotifier& notifier, bool fromParent) override;
    void Refresh(nvldata::utils::CUpdateTracker& tracker) override;
    void PublishSuspension() override;
    // Releases the record at once.
    void Route(CCacheQueueItem& item) override;

    // Releases, one at a time and most overdue first, the throttled records that are due.
    void ReleaseThrottledRecords();
    // The timer work of the record sets' delay caches: held updates that are due go out.
    void TickDelayCaches();
    // The clock of the handler's caches (release passes, statistics periods, output gates,
    // the delay caches' stamps and releases): the data model's.
    const btl::IClock& GetClock() const override;
    // The folder below which the handler's delay files lie ("<root>/<handler>/DelayCache"):
    // the cache folder of the runtime parameters unless replaced (for record sets added
    // afterwards).
    void SetDelayFolderRoot(const std::string& root) { m_delayFolderRoot = root; }
    std::string GetDelayFolderRoot() const;
    // Orders every record set's derived fields and sets the transport's timer period.
    void RebuildDerivedFieldsAndTimer();
    // Writes the record sets' statistics lines that are due (only while the handler's own
    // statistics are off).
    void LogRecordSetFilterStatistics();
    // Evaluates the handler's output gate, then every record set's, against the clock.
    void TickOutputGates();
    // Takes the handler's "OutputGate" setting when its feature word has the output-gate bit;
    // errors are logged and leave the previous gate settings in place.
    void ApplyOutputGateSettings(const nvlcfg::CHandler& handlerConfig);
    const COutputGateConfiguration* GetOutputGate() const { return m_gate.get(); }
    // Loads the handler's "MappedStrings" tables; errors are logged (no tables then).
    void ApplyMappedStringSettings(const nvlcfg::CHandler& handlerConfig);
    CMappedStringFormattingManager& GetMappedStrings() { return m_mappedStrings; }
    // Whether the handler's feature word has the output-gate bit.
    static bool HasOutputGateFeature(const nvlcfg::CHandler& handlerConfig);

    // Whether the handler's output gate holds every update back (its timetable, or a block
    // set directly).
    bool IsGateBlocking() const;
    void SetGateBlocking(bool blocking) { m_gateBlocking = blocking; }
    // Counts an update held back by the handler's gate.
    void CountHeldUpdate();

    // The "Handler" element of the status report and everything inside it.
    void WriteStatusReport(CXmlStreamWriter& writer) const;

    // Parses a formula with the handler's shared parser; logs and returns false on failure.
    bool CompileExpression(const std::string& text,
                           std::shared_ptr<nvl::calcetta::CStoredExpression>& expression);

    // Guards the error line of a failed release.
    CLogSuppressor& GetReleaseFailureLog() { return m_releaseFailureLog; }

    nvldata::CHandler& GetHandler() const { return m_handler; }
    CDataTransport& GetTransport() const { return m_transport; }
    std::time_t GetLastReleasePassTime() const { return m_lastPassTime; }
    std::uint32_t GetLastReleasePassTick() const { return m_lastPassTick; }

private:
    nvldata::CHandler& m_handler;
    CDataTransport& m_transport;
    std::time_t m_lastPassTime;
    std::uint32_t m_lastPassTick = 0;
    std::uint64_t m_releasePass = 0;
    bool m_gateBlocking = false;
    std::unique_ptr<COutputGateConfiguration> m_gate;
    CMappedStringFormattingManager m_mappedStrings;
    nvl::calcetta::CParser m_parser;
    CLogSuppressor m_releaseFailureLog{"failed record releases"};
    std::string m_delayFolderRoot;
};

}  // namespace nvlhand::impl::dxp
