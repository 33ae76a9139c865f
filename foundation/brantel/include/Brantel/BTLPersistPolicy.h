#pragma once

// Persistence policies of the persistent containers: whether and how their elements stream.
//
//   btl::NotPersistent   the collection never carries elements over a stream; streaming it
//                        with elements throws btl::BTLNotPersistentException.
//   btl::Persistent<T>   the elements stream, one after the other:
//                          - bool, char, and the 16-, 32- and 64-bit integers with the typed
//                            operation of their width (uint64_t with WriteUInt64, unsigned char
//                            with WriteUChar, int32_t with WriteInt, ...), double with
//                            WriteDouble;
//                          - std::string with its stream form (32-bit length, bytes);
//                          - a class with the two Stream operations of btl::IBTLPersist through
//                            them;
//                          - any other type through btl-style operator<< / operator>> found for
//                            it.
//                        Create makes a new element for the pointer containers: default
//                        construction, then the in-Stream.

#include <Brantel/BTLPersist.h>

#include <concepts>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

namespace btl {

struct NotPersistent {};

template <class T>
struct Persistent;

namespace detail {

template <class T>
concept StreamsItself = requires(T& value, const T& constValue, IBTLOutStream& out,
                                 IBTLInStream& in) {
    constValue.Stream(out);
    value.Stream(in);
};

template <class T>
concept StreamedByOperators = requires(T& value, const T& constValue, IBTLOutStream& out,
                                       IBTLInStream& in) {
    out << constValue;
    in >> value;
};

template <class T>
concept StreamedAsNumber = std::is_same_v<T, bool> || std::is_same_v<T, double> ||
    (std::is_integral_v<T> &&
     (sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8));

// Numbers whose stream form is their memory image, so that a run of them can be copied as one
// block of bytes (bool is excluded: its memory holds only 0 or 1, the stream may hold others).
template <class T>
concept StreamedAsRawBlock = StreamedAsNumber<T> && !std::is_same_v<T, bool>;

template <class T>
void WriteNumber(IBTLOutStream& out, T value) {
    if constexpr (std::is_same_v<T, bool>) {
        out.WriteBool(value);
    } else if constexpr (std::is_same_v<T, double>) {
        out.WriteDouble(value);
    } else if constexpr (sizeof(T) == 1) {
        if constexpr (std::is_same_v<T, char>) {
            out.WriteChar(value);
        } else {
            out.WriteUChar(static_cast<unsigned char>(value));
        }
    } else if constexpr (sizeof(T) == 2) {
        if constexpr (std::is_signed_v<T>) {
            out.WriteShort(static_cast<std::int16_t>(value));
        } else {
            out.WriteUShort(static_cast<std::uint16_t>(value));
        }
    } else if constexpr (sizeof(T) == 4) {
        if constexpr (std::is_signed_v<T>) {
            out.WriteInt(static_cast<std::int32_t>(value));
        } else {
            out.WriteUInt(static_cast<std::uint32_t>(value));
        }
    } else if constexpr (std::is_signed_v<T>) {
        out.WriteInt64(static_cast<std::int64_t>(value));
    } else {
        out.WriteUInt64(static_cast<std::uint64_t>(value));
    }
}

template <class T>
void ReadNumber(IBTLInStream& in, T& value) {
    if constexpr (std::is_same_v<T, bool>) {
        in.ReadBool(value);
    } else if constexpr (std::is_same_v<T, double>) {
        in.ReadDouble(value);
    } else if constexpr (sizeof(T) == 1) {
        if constexpr (std::is_same_v<T, char>) {
            in.ReadChar(value);
        } else {
            unsigned char v = 0;
            in.ReadUChar(v);
            value = static_cast<T>(v);
        }
    } else if constexpr (sizeof(T) == 2) {
        std::conditional_t<std::is_signed_v<T>, std::int16_t, std::uint16_t> v = 0;
        if constexpr (std::is_signed_v<T>) {
            in.ReadShort(v);
        } else {
            in.ReadUShort(v);
        }
        value = static_cast<T>(v);
    } else if constexpr (sizeof(T) == 4) {
        std::conditional_t<std::is_signed_v<T>, std::int32_t, std::uint32_t> v = 0;
        if constexpr (std::is_signed_v<T>) {
            in.ReadInt(v);
        } else {
            in.ReadUInt(v);
        }
        value = static_cast<T>(v);
    } else {
        std::conditional_t<std::is_signed_v<T>, std::int64_t, std::uint64_t> v = 0;
        if constexpr (std::is_signed_v<T>) {
            in.ReadInt64(v);
        } else {
            in.ReadUInt64(v);
        }
        value = static_cast<T>(v);
    }
}

}  // namespace detail

template <class T>
struct Persistent {
    static_assert(detail::StreamedAsNumber<T> || detail::StreamsItself<T> ||
                      detail::StreamedByOperators<T>,
                  "Persistent<T> needs a number type, std::string, a class with Stream "
                  "operations, or stream operators for T");

    // The fewest bytes one element takes in a stream. Counts read from a stream are checked
    // against it before anything is allocated, so every element, of class type too, is
    // expected to write at least one byte.
    static constexpr std::size_t c_nMinBytes = detail::StreamedAsNumber<T>      ? sizeof(T)
                                               : std::is_same_v<T, std::string> ? 4
                                                                                : 1;

    static void Write(IBTLOutStream& out, const T& value) {
        if constexpr (detail::StreamedAsNumber<T>) {
            detail::WriteNumber(out, value);
        } else if constexpr (detail::StreamsItself<T>) {
            value.Stream(out);
        } else {
            out << value;
        }
    }

    static void Read(IBTLInStream& in, T& value) {
        if constexpr (detail::StreamedAsNumber<T>) {
            detail::ReadNumber(in, value);
        } else if constexpr (detail::StreamsItself<T>) {
            value.Stream(in);
        } else {
            in >> value;
        }
    }

    // A new element read from the stream; the caller owns it.
    static std::unique_ptr<T> Create(IBTLInStream& in) {
        auto element = std::make_unique<T>();
        Read(in, *element);
        return element;
    }
};

}  // namespace btl
