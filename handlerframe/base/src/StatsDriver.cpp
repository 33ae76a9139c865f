#include "StatsDriver.h"

#include <HandlerFrame/LatencyStamp.h>
#include <PlexaroCore/DataChangeNotifier.h>
#include <PlexaroCore/DataModel.h>

namespace nvlhand::impl {

CStatsDriver::CStatsDriver(nvldata::CData& data, CPerformanceDataPublisher& publisher)
    : m_data(data), m_publisher(publisher) {
    m_data.GetChangeNotifier().RegisterXact(*this);
    m_data.GetChangeNotifier().RegisterValues(*this, 0);
}

CStatsDriver::~CStatsDriver() {
    m_data.GetChangeNotifier().DeregisterValues(*this, 0);
    m_data.GetChangeNotifier().DeregisterXact(*this);
}

void CStatsDriver::OnXactEnded(const nvldata::CData& data) {
    const std::uint32_t stamp = data.GetXactInfo().GetStartTime();
    if (stamp != 0) m_publisher.SetLatency(LatencyStampNow() - stamp);
}

void CStatsDriver::OnRecordUpdateEnd(const nvldata::CRecordSet& recordSet,
                                     nvldata::CRecord& record) {
    m_publisher.CountUpdate(recordSet, record);
}

}  // namespace nvlhand::impl
