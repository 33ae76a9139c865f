#pragma once

// Containers shared by the page stripping classes: ordered vectors of texts and hash sets of
// texts, compared exactly (byte for byte).

#include <Strandel/QZString.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

using CTextVec = std::vector<qz::QZString>;

struct CQZStringHash {
    size_t operator()(const qz::QZString& s) const { return static_cast<size_t>(s.hash()); }
};

using CTextSet = std::unordered_set<qz::QZString, CQZStringHash>;

// a + b for page positions, saturated to the int range: a definition may hold any positions,
// and one outside the page must be refused by the bounds checks, not wrap into it.
inline int PSAdd(int a, int b) {
    const int64_t sum = int64_t{a} + b;
    return sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : static_cast<int>(sum);
}

// The element at index, or qz::QZBoundsErr when the index is at or past the count.
template <class V>
auto& PSAt(V& v, uint64_t index) {
    if (index >= v.size()) throw qz::QZBoundsErr();
    return v[static_cast<size_t>(index)];
}
