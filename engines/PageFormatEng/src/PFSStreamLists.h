#pragma once

// Streaming of the configuration's owned-pointer lists: an unsigned 64-bit count, then each
// element in its own stream form.

#include <Brantel/BTLException.h>
#include <Brantel/BTLPersist.h>
#include <Strandel/QZDlists.h>

#include <cstdint>
#include <memory>
#include <stdexcept>

namespace pfs_detail {

// Every configuration record is at least one byte (its version), so a count above the bytes
// that remain cannot be genuine: it is refused before anything is allocated.
inline void CheckListCount(const btl::IBTLInStream& in, uint64_t count) {
    if (count > std::list<void*>().max_size()) throw std::length_error("list<T> too long");
    const size_t remaining = in.GetRemaining();
    if (remaining != btl::c_nRemainingUnknown && count > remaining) {
        throw btl::BTLBufferUnderrunException();
    }
}

template <class T>
void WriteList(btl::IBTLOutStream& out, const qz::TPtrDlist<T>& list) {
    const uint64_t count = list.entries();
    out.WriteUInt64(count);
    for (const T* element : list) out << *element;
}

// Appends each completely read element; one that fails part-way is destroyed.
template <class T>
void ReadList(btl::IBTLInStream& in, qz::TPtrDlist<T>& list) {
    uint64_t count = 0;
    in.ReadUInt64(count);
    CheckListCount(in, count);
    for (uint64_t i = 0; i < count; ++i) {
        auto element = std::make_unique<T>();
        in >> *element;
        list.append(element.get());
        element.release();
    }
}

}  // namespace pfs_detail
