#pragma once

// Helpers shared by the QUTEX conversion tests.

#include <initializer_list>
#include <string>

namespace qutextest {

// A byte string from its byte values.
inline std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s += static_cast<char>(v);
    return s;
}

}  // namespace qutextest
