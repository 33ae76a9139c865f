#pragma once

// The one exception-text helper of the core tests.

#include <string>

namespace coretest {

// The message of the exception E that f throws, or "(no exception)".
template <class E, class F>
std::string MessageOf(F&& f) {
    try {
        f();
    } catch (const E& e) {
        return e.what();
    }
    return "(no exception)";
}

}  // namespace coretest
