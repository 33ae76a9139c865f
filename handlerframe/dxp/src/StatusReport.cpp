// The output caches' section of the data transport's status report.

#include <HandlerFrame/DataTransport.h>

#include <PlexaroCore/DataModel.h>

#include <cstdio>
#include <ctime>

#include "CacheHandlerStatus.h"
#include "CacheQueue.h"
#include "CacheRecordSetStatus.h"
#include "CacheRecordStatus.h"
#include "DelayDataCache.h"
#include "XmlStreamWriter.h"

namespace nvlhand::impl::dxp {

namespace {

std::string Number(long long value) {
    char text[32];
    std::snprintf(text, sizeof text, "%lld", value);
    return text;
}

const char* Enabled(bool on) { return on ? "Enabled" : "Disabled"; }
const char* GateText(bool blocking) { return blocking ? "Blocking" : "PassThru"; }

}  // namespace

void CCacheQueue::WriteStatusReport(const char* type, CXmlStreamWriter& writer) const {
    writer.BeginElement("Queue", {{"Type", type}}, false);
    for (const CCacheQueueItem* item = m_first; item; item = item->GetNext()) {
        auto& owner = const_cast<CCacheQueueItem*>(item)->GetOwner();
        writer.BeginElement("Record",
                            {{"record", owner.GetRecord().GetName()},
                             {"refresh", Number(static_cast<std::int32_t>(owner.GetLastRelease()))}},
                            true);
    }
    writer.EndElement();
}

void CCacheRecordSetStatus::WriteStatusReport(CXmlStreamWriter& writer) const {
    writer.BeginElement(
        "RecordSet",
        {{"RecordSet", m_recordSet.GetName()},
         {"Suspension", Enabled(m_settings.enableRecordSuspension)},
         {"Throttling", Enabled(m_settings.enableRecordThrottling)},
         {"Triggering", Enabled(m_settings.enableTriggering)},
         {"TriggerField", m_settings.triggerField},
         {"ThrottlePeriod", Number(static_cast<std::int32_t>(m_settings.minimumUpdatePeriodMs))},
         {"DelayPeriod", Number(static_cast<std::int32_t>(m_settings.delayDataSeconds))},
         {"OutputGate", GateText(IsGateBlocking())}},
        false);
    m_suspensionQueue.WriteStatusReport("Suspension", writer);
    m_throttleQueue.WriteStatusReport("Throttle", writer);
    m_delayCache->WriteStatusReport(writer);
    writer.EndElement();
}

void CCacheHandlerStatus::WriteStatusReport(CXmlStreamWriter& writer) const {
    CXmlStreamWriter::Attributes attributes;
    std::tm utc{};
    const std::time_t pass = m_lastPassTime;
    if (gmtime_r(&pass, &utc)) {
        char text[64];
        std::snprintf(text, sizeof text, "%d/%02d/%04d %02d:%02d:%02d.%03d", utc.tm_mday,
                      utc.tm_mon + 1, utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec, 0);
        attributes.emplace_back("OutputControl", text);
    }
    attributes.emplace_back("RefreshTick", Number(static_cast<std::int32_t>(m_lastPassTick)));
    attributes.emplace_back("OutputGate", GateText(IsGateBlocking()));
    writer.BeginElement("Handler", attributes, false);
    for (nvldata::CRecordSet& recordSet : m_handler.RecordSets())
        if (const CCacheRecordSetStatus* cache = m_transport.RecordSetCacheOf(recordSet))
            cache->WriteStatusReport(writer);
    writer.EndElement();
}

}  // namespace nvlhand::impl::dxp
