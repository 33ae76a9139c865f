#pragma once

// Persistent containers: the standard list and vector, of values or of owned pointers, that are
// also btl::IBTLPersist, so a message or stored object streams a collection member with one
// call. The second template argument is the persistence policy (Brantel/BTLPersistPolicy.h).
//
//   template            base                count written as
//   BTLList<T, P>       std::list<T>        WriteUInt64 (8 bytes)
//   BTLPList<T, P>      std::list<T*>       WriteUInt   (4 bytes)
//   BTLVector<T, P>     std::vector<T>      WriteUInt64 (8 bytes)
//   BTLPVector<T, P>    std::vector<T*>     WriteUInt64 (8 bytes)
//
// A stream form is the count, then each element as the policy writes it. Reading replaces the
// content: lists are emptied and each element is read into one temporary T (default-constructed
// once, so its in-Stream must set every member it relies on) and appended as a copy; a value
// vector keeps its first elements and reads them in place, growing or shrinking to the count;
// the pointer containers delete their elements and create new ones with the policy.
//
// Counts from a stream are checked against the bytes the stream still holds before anything is
// allocated, and storage grows only as elements are really read, so a short or hostile stream
// throws btl::BTLBufferUnderrunException rather than allocating. With btl::NotPersistent the
// count is written (or read) and btl::BTLNotPersistentException thrown when it is not 0; the
// container is then left empty.
//
// The pointer containers own their elements: the destructor, DeleteAll and the in-Stream delete
// every non-null element. They move but do not copy; streaming out expects no null elements.

#include <Brantel/BTLPersist.h>
#include <Brantel/BTLPersistPolicy.h>

#include <algorithm>
#include <cstdint>
#include <list>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace btl {

namespace detail {

// Storage reserved ahead of the elements actually read, when a count comes from a stream.
inline constexpr std::uint64_t c_nStreamReserveLimit = 4096;

template <class P>
inline constexpr bool IsNotPersistent = std::is_same_v<P, NotPersistent>;

inline void ThrowUnlessEmpty(std::uint64_t count) {
    if (count != 0) throw BTLNotPersistentException();
}

// The stream form of a value list or vector: the 8-byte count, then the elements.
template <class Container, class P>
void WriteCountAndElements(IBTLOutStream& out, const Container& elements) {
    using T = typename Container::value_type;
    const std::uint64_t count = elements.size();
    out.WriteUInt64(count);
    if constexpr (IsNotPersistent<P>) {
        ThrowUnlessEmpty(count);
    } else if constexpr (StreamedAsRawBlock<T> && std::is_same_v<Container, std::vector<T>>) {
        // Native little-endian numbers: the block is the same bytes as one write per element.
        out.WriteBytes(elements.data(), elements.size() * sizeof(T));
    } else {
        for (const T& element : elements) P::Write(out, element);
    }
}

}  // namespace detail

template <class T, class P>
class BTLVector : public std::vector<T>, public IBTLPersist {
public:
    using std::vector<T>::vector;
    BTLVector() = default;

    void Stream(IBTLOutStream& out) const override {
        detail::WriteCountAndElements<std::vector<T>, P>(out, *this);
    }

    void Stream(IBTLInStream& in) override {
        std::uint64_t count = 0;
        in.ReadUInt64(count);
        if constexpr (detail::IsNotPersistent<P>) {
            this->clear();
            detail::ThrowUnlessEmpty(count);
        } else {
            CheckRemaining(in, count, P::c_nMinBytes);
            if constexpr (detail::StreamedAsRawBlock<T>) {
                ReadRawBlock(in, count);
            } else {
                ReadInPlace(in, count);
            }
        }
    }

private:
    void ReadRawBlock(IBTLInStream& in, std::uint64_t count) {
        if (in.GetRemaining() != c_nRemainingUnknown) {
            this->resize(count);
            in.ReadBytes(this->data(), count * sizeof(T));
            return;
        }
        // The source cannot tell its size: grow in steps as the bytes arrive.
        this->clear();
        std::uint64_t done = 0;
        while (done < count) {
            const std::uint64_t step =
                std::min(count - done, std::max(detail::c_nStreamReserveLimit, done));
            this->resize(done + step);
            in.ReadBytes(this->data() + done, step * sizeof(T));
            done += step;
        }
    }

    void ReadInPlace(IBTLInStream& in, std::uint64_t count) {
        const std::size_t kept = std::min<std::uint64_t>(this->size(), count);
        this->resize(kept);
        for (std::size_t k = 0; k < kept; ++k) ReadElement(in, k);
        this->reserve(std::min(count, kept + detail::c_nStreamReserveLimit));
        while (this->size() < count) {
            this->emplace_back();
            ReadElement(in, this->size() - 1);
        }
    }

    void ReadElement(IBTLInStream& in, std::size_t index) {
        if constexpr (std::is_same_v<T, bool>) {
            // std::vector<bool> hands out proxies, not references.
            bool value = false;
            P::Read(in, value);
            (*this)[index] = value;
        } else {
            P::Read(in, (*this)[index]);
        }
    }
};

template <class T, class P>
class BTLList : public std::list<T>, public IBTLPersist {
public:
    using std::list<T>::list;
    BTLList() = default;

    void Stream(IBTLOutStream& out) const override {
        detail::WriteCountAndElements<std::list<T>, P>(out, *this);
    }

    void Stream(IBTLInStream& in) override {
        std::uint64_t count = 0;
        in.ReadUInt64(count);
        this->clear();
        if constexpr (detail::IsNotPersistent<P>) {
            detail::ThrowUnlessEmpty(count);
        } else {
            CheckRemaining(in, count, P::c_nMinBytes);
            T element{};
            for (std::uint64_t k = 0; k < count; ++k) {
                P::Read(in, element);
                this->push_back(element);
            }
        }
    }
};

// The owned-pointer containers share their ownership and streaming here; Count is the type of
// the count on the wire.
template <class Base, class T, class P, class Count>
class BTLPointerContainer : public Base, public IBTLPersist {
public:
    BTLPointerContainer() = default;
    BTLPointerContainer(const BTLPointerContainer&) = delete;
    BTLPointerContainer& operator=(const BTLPointerContainer&) = delete;
    BTLPointerContainer(BTLPointerContainer&& other) noexcept : Base(std::move(other)) {
        other.clear();
    }
    BTLPointerContainer& operator=(BTLPointerContainer&& other) noexcept {
        if (this != &other) {
            DeleteAll();
            Base::operator=(std::move(other));
            other.clear();
        }
        return *this;
    }
    ~BTLPointerContainer() { DeleteAll(); }

    // Deletes every non-null element and empties the container.
    void DeleteAll() {
        for (T* element : static_cast<Base&>(*this)) delete element;
        this->clear();
    }

    void Stream(IBTLOutStream& out) const override {
        const Count count = static_cast<Count>(this->size());
        WriteCount(out, count);
        if constexpr (detail::IsNotPersistent<P>) {
            detail::ThrowUnlessEmpty(count);
        } else {
            for (const T* element : static_cast<const Base&>(*this)) P::Write(out, *element);
        }
    }

    void Stream(IBTLInStream& in) override {
        Count count = 0;
        ReadCount(in, count);
        DeleteAll();
        if constexpr (detail::IsNotPersistent<P>) {
            detail::ThrowUnlessEmpty(count);
        } else {
            CheckRemaining(in, count, P::c_nMinBytes);
            if constexpr (requires(Base & b, std::size_t n) { b.reserve(n); }) {
                this->reserve(std::min<std::uint64_t>(count, detail::c_nStreamReserveLimit));
            }
            for (Count k = 0; k < count; ++k) {
                std::unique_ptr<T> element = P::Create(in);
                this->push_back(element.get());
                element.release();
            }
        }
    }

private:
    static void WriteCount(IBTLOutStream& out, Count count) {
        if constexpr (sizeof(Count) == 4) {
            out.WriteUInt(count);
        } else {
            out.WriteUInt64(count);
        }
    }
    static void ReadCount(IBTLInStream& in, Count& count) {
        if constexpr (sizeof(Count) == 4) {
            in.ReadUInt(count);
        } else {
            in.ReadUInt64(count);
        }
    }
};

template <class T, class P>
class BTLPVector : public BTLPointerContainer<std::vector<T*>, T, P, std::uint64_t> {};

template <class T, class P>
class BTLPList : public BTLPointerContainer<std::list<T*>, T, P, std::uint32_t> {};

}  // namespace btl
