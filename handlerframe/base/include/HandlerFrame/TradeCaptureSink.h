#pragma once

// ITradeCaptureSink: the interface of a trade-capture sink library. A sink library exports one
// plain C entry point, GetTCSink, that answers the address of the library's one sink object
// (created when the library is loaded, destroyed when it is unloaded; the caller never deletes
// it). The handler base loads the library named in the handler's configuration, initialises
// the sink, gives it a status item of its own, ticks it with the handler timer and calls
// Release before it unloads the library.
//
// The operations keep this order: sinks are built apart from the handler base.
// Threads: every call comes from the handler's event-loop thread.

#include <Strandel/QZString.h>

#include <cstdint>
#include <list>
#include <string>

namespace nvlhand {
class CHandlerStatusManager;
}
namespace nvlstatus {
class CStatusDataItem;
}

// The date of a trade (local date).
struct TCDate {
    std::int32_t day = 0;    // 1 to 31
    std::int32_t month = 0;  // 1 to 12
    std::int32_t year = 0;   // four digits
};

// One labelled field of a trade.
struct CTradeCaptureFieldValue {
    std::string label;
    std::string value;
};

class ITradeCaptureSink {
public:
    // `name` is empty from the handler base; `settings` is the sink's private configuration.
    virtual void Initialize(const qz::QZString& name, const qz::QZString& settings) = 0;
    // The sink adds and updates its own status items below `parent`.
    virtual void InitializeStatus(nvlhand::CHandlerStatusManager& statusManager,
                                  nvlstatus::CStatusDataItem& parent) = 0;
    // The line count and width of the status page text.
    virtual std::int32_t GetStatusInfo(std::int32_t& lines, std::int32_t& width) {
        lines = 0;
        width = 0;
        return 0;
    }
    virtual void GetStatusPage(std::string& text) { text.clear(); }
    virtual void TimerTick() {}
    // Non-zero when stored; otherwise 0 with the reason in `error`.
    virtual std::int32_t StoreTradeInfoFixedFormat(
        const std::string& v1, const std::string& v2, const std::string& v3,
        const std::string& v4, const std::string& v5, const std::string& v6,
        const std::string& v7, const std::string& v8, const std::string& v9,
        const std::string& v10, const std::string& v11, const std::string& v12,
        const std::string& v13, const std::string& v14, const std::string& v15,
        const std::string& v16, const std::string& v17, const std::string& v18,
        const std::string& v19, std::string& error) {
        error = "Not supported";
        return 0;
    }
    virtual std::int32_t StoreTradeInfoFreeFormat(std::uint32_t sequence, const TCDate& date,
                                                  const std::list<CTradeCaptureFieldValue>& fields,
                                                  qz::QZString& error) {
        error = "Not supported";
        return 0;
    }
    // Ends the sink's work; the library is unloaded next.
    virtual void Release() = 0;

protected:
    ~ITradeCaptureSink() = default;
};

// The library's entry point.
extern "C" {
using GetTCSinkFn = ITradeCaptureSink* (*)();
}
