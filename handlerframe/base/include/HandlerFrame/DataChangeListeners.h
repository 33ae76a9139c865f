#pragma once

// Data-model listeners whose every operation does nothing: a listener derives from the one it
// registers as and overrides only the notifications it acts on.
//
// Threads: the data model's.

#include <PlexaroCore/DataChange.h>
#include <PlexaroCore/UpdateTracker.h>

namespace nvlhand {

// Schema changes: the data model's own empty listener.
using CDataSchemaListener = nvldata::utils::CTrackerSchemaListener;

// The data transaction bracket.
class CDataXactListener : public nvldata::IDataChangeXact {
public:
    void OnXactBegin(const nvldata::CData&) override {}
    void OnXactEnding(const nvldata::CData&) override {}
    void OnXactEnded(const nvldata::CData&) override {}

protected:
    ~CDataXactListener() = default;
};

}  // namespace nvlhand
