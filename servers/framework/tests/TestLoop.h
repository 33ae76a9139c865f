#pragma once

// The server framework's tests run their loops through the shared helper, with a longer
// default limit because several of them wait for child processes to start and end.

#include <PlexaroTesting/RunUntil.h>

namespace frameworktest {

inline bool RunUntil(btl::BTLEventManager& em, const std::function<bool()>& done,
                     std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    return ::RunUntil(em, done, limit);
}

}  // namespace frameworktest
