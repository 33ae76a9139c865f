#include <PlexaroCore/Data.h>

#include <PlexaroCore/DataEnum.h>
#include <PlexaroCore/Handler.h>
#include <PlexaroCore/Record.h>
#include <PlexaroCore/RecordSet.h>

#include <Brantel/BTLLogging.h>
#include <Brantel/BTLRegistryKey.h>
#include <Brantel/BTLStringUtils.h>
#include <Brantel/BTLTick.h>
#include <PlexaroConst/NvlConst.h>

#include <ctime>

namespace nvldata {

namespace {

constexpr std::uint64_t kFieldWarningStateBytes = 16;

// The latency clock: microseconds of the monotonic clock, cut to 32 bits; 0 when unavailable.
std::uint32_t MicrosecondClock() {
    timespec ts{};
    if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0) return 0;
    const std::uint64_t us = static_cast<std::uint64_t>(ts.tv_sec) * 1000000u +
                             static_cast<std::uint64_t>(ts.tv_nsec) / 1000u;
    return static_cast<std::uint32_t>(us);
}

bool ReadJITFieldStatsSwitch() {
    bool enabled = false;
    try {
        btl::BTLRegistryKey key(btl::HKEY_LOCAL_MACHINE, nvlconst::GetCoreBaseRegKey(), false,
                                false);
        key.ReadBool(enabled, nvlconst::GetCoreRegValueDataJITFieldStats());
    } catch (...) {
        // A missing key or an unreadable registry leaves the statistics off, unreported.
        enabled = false;
    }
    return enabled;
}

}  // namespace

CData::CData(bool master)
    : m_properties(*this, prop_Count),
      m_notifier(true),
      m_master(master),
      m_handlers(*this, *this) {
    m_properties.DefineProperty(prop_Reserved0, nvlcmn::PT_String);
    m_properties.DefineProperty(prop_Reserved1, nvlcmn::PT_String);
    if (m_master) m_fieldWarningSlot = m_fieldDefRegistrar.RegisterCustom(kFieldWarningStateBytes);
    m_jitStats = ReadJITFieldStatsSwitch();
}

CData::~CData() = default;

void CData::XactBegin(CDataXactInfo::EXactType type, INAKNotification* nakSink,
                      std::uint32_t latencyStart) {
    const std::uint32_t tick = GetTickCount();
    if (type == CDataXactInfo::type_DataUpdate && latencyStart == 0 &&
        m_autoLatencyPeriod_ms != 0 &&
        btl::TickDiff(tick, m_lastStampedTick) >= m_autoLatencyPeriod_ms) {
        m_lastStampedTick = tick;
        latencyStart = MicrosecondClock();
    }
    m_xact.Set(type, nakSink, latencyStart);
    m_notifier.OnXactBegin(*this);
}

void CData::XactEnd() {
    // The transaction is reset even when a listener throws, so that the model does not stay
    // in a transaction nobody will close.
    struct ResetOnExit {
        CDataXactInfo& xact;
        ~ResetOnExit() { xact.Set(CDataXactInfo::type_NoTransaction, nullptr, 0); }
    } reset{m_xact};
    m_notifier.OnXactEnding(*this);
    m_notifier.OnXactFinaliseDataTransport(*this);
    m_xact.SetEnding();
    m_notifier.OnXactEnded(*this);
}

void CData::PropertyChanged(std::uint32_t id) {
    m_notifier.OnEdit(*this, id);
}

void CData::Enumerate(const CDataEnumParams& params) {
    CDataEnumerator(params).Run(*this);
}

void CData::LogJITFieldAllocationStats() const {
    if (!m_jitStats || btl::GetLoggingLevel() <= 5) return;
    std::string report;
    std::string line;
    int recordSets = 0;
    for (const CHandler& handler : m_handlers) {
        for (const CRecordSet& recordSet : handler.RecordSets()) {
            std::uint64_t allocated = 0;
            std::uint64_t slots = 0;
            for (const CRecord& record : recordSet.Records())
                record.AddJITFieldStats(allocated, slots);
            const std::uint64_t percent = slots == 0 ? 0 : (allocated * 100 + slots / 2) / slots;
            btl::FormatString(
                line, "\r\nHandler [%s] record set [%s]: %d of %d fields allocated (%d%%)",
                handler.GetName().c_str(), recordSet.GetName().c_str(), static_cast<int>(allocated),
                static_cast<int>(slots), static_cast<int>(percent));
            report += line;
            ++recordSets;
        }
    }
    btl::LogDbg("Just-in-time field allocation statistics (%d record sets)%s", recordSets,
                report.c_str());
}

}  // namespace nvldata
