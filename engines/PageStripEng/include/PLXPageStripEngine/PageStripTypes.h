#pragma once

// Containers shared by the page stripping classes: ordered vectors of texts and hash sets of
// texts, compared exactly (byte for byte).

#include <Strandel/QZString.h>

#include <cstddef>
#include <memory>
#include <unordered_set>
#include <vector>

using CTextVec = std::vector<qz::QZString>;

struct CQZStringHash {
    size_t operator()(const qz::QZString& s) const { return static_cast<size_t>(s.hash()); }
};

using CTextSet = std::unordered_set<qz::QZString, CQZStringHash>;

// The element at index, or qz::QZBoundsErr when the index is at or past the count.
template <class V>
auto& PSAt(V& v, uint64_t index) {
    if (index >= v.size()) throw qz::QZBoundsErr();
    return v[static_cast<size_t>(index)];
}
