#pragma once

// nvl::pagebuilder::CPageComposer: keeps the page records of a handler's page-builder record
// sets filled from the fields of source records, as their layouts say. Page rows are written
// into data layer 1 of the page records in data-update transactions.
//
// Use: Initialise once the handler's data model and configuration are in place, OnTimerTick on
// every tick of the handler's timer, destroy before the data model. Everything runs on the
// caller's thread; nothing is locked. One live engine per process (the local-data keys of the
// engine are process-wide).

#include <Brantel/BTLClock.h>
#include <PlexaroCore/Config.h>
#include <PlexaroCore/Handler.h>

#include <cstdint>
#include <memory>
#include <string>

namespace nvl::pagebuilder {

class CPageComposerImpl;

// The settings of one page-builder record set, from its record-set layout.
struct RecordSetSettings {
    std::int32_t startupDelay_s = 10;
    std::int32_t updateInterval_s = 0;
    bool allowPartial = true;
};

// "Startup delay [%ds], Update interval [%ds], Allow Partial [%s]".
std::string ToString(const RecordSetSettings& settings);

class CPageComposer {
public:
    // An engine that reads the system clock.
    CPageComposer();
    // An engine that reads the current time from `clock` (tests, previews); the clock is
    // borrowed and must outlive the engine.
    explicit CPageComposer(const btl::IClock& clock);
    ~CPageComposer();
    CPageComposer(const CPageComposer&) = delete;
    CPageComposer& operator=(const CPageComposer&) = delete;

    // Builds the engine for the handler, discarding any earlier build. `immediateRegeneration`
    // lets dynamic areas regenerate at the next tick instead of at most every 5 seconds (the
    // configuration tool's preview). A failure is logged and leaves the engine empty: the
    // handler runs without page building. Never throws a std::exception.
    void Initialise(nvlcfg::CHandler& configHandler, nvldata::CHandler& dataHandler,
                    bool immediateRegeneration);
    // One timer step: due dynamic-area regenerations, then the page update queues.
    void OnTimerTick();
    bool IsInitialised() const { return m_impl != nullptr; }

private:
    void Cleanup();

    std::unique_ptr<CPageComposerImpl> m_impl;
    const btl::IClock& m_clock;
};

}  // namespace nvl::pagebuilder
