#include <PlexaroCore/DataXactInfo.h>

#include <PlexaroCore/Data.h>

#include <Brantel/BTLLogging.h>

#include <exception>

namespace nvldata {

const char* GetXactTypeName(CDataXactInfo::EXactType type) {
    switch (type) {
        case CDataXactInfo::type_NoTransaction:
            return "type_NoTransaction";
        case CDataXactInfo::type_InitialConfig:
            return "type_InitialConfig";
        case CDataXactInfo::type_Unknown:
            return "type_Unknown";
        case CDataXactInfo::type_CacheRefresh:
            return "type_CacheRefresh";
        case CDataXactInfo::type_External:
            return "type_External";
        case CDataXactInfo::type_ConfigChange:
            return "type_ConfigChange";
        case CDataXactInfo::type_DataUpdate:
            return "type_DataUpdate";
        case CDataXactInfo::type_DataImage:
            return "type_DataImage";
        case CDataXactInfo::type_DataResync:
            return "type_DataResync";
        case CDataXactInfo::type_DataRefresh:
            return "type_DataRefresh";
    }
    return "type_???";
}

CScopedDataXact::CScopedDataXact(CData& data, CDataXactInfo::EXactType type, bool onlyWhenNoneOpen,
                                 INAKNotification* nak, std::uint32_t startTime)
    : m_data(data) {
    if (type == CDataXactInfo::type_NoTransaction) return;
    const CDataXactInfo& info = data.GetXactInfo();
    if (!onlyWhenNoneOpen || info.GetType() == CDataXactInfo::type_NoTransaction || info.IsEnding())
        Start(type, nak, startTime);
}

CScopedDataXact::~CScopedDataXact() {
    // A listener's exception must not leave a destructor; the transaction is closed anyway.
    try {
        End();
    } catch (const std::exception& e) {
        btl::LogErr("Exception while ending a data transaction: %s", e.what());
    } catch (...) {
        btl::LogErr("Exception while ending a data transaction: %s", "unknown exception");
    }
}

void CScopedDataXact::Start(CDataXactInfo::EXactType type, INAKNotification* nak,
                            std::uint32_t startTime) {
    if (m_started) return;
    // Set first: once XactBegin has recorded the transaction, a listener's exception from
    // OnXactBegin still leaves it ours to close.
    m_started = true;
    m_data.XactBegin(type, nak, startTime);
}

void CScopedDataXact::End() {
    if (!m_started) return;
    m_started = false;
    m_data.XactEnd();
}

}  // namespace nvldata
