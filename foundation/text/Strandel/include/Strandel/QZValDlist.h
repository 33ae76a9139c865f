#pragma once

// qz::TValDlist<T>: a doubly linked list of values, walked from the first element to the last.
// Elements are copies; iterators stay valid until their element is removed. Not thread-safe.

#include <cstddef>
#include <list>

namespace qz {

template <class T>
class TValDlist {
public:
    using const_iterator = typename std::list<T>::const_iterator;

    TValDlist() = default;

    void append(const T& value) { m_items.push_back(value); }
    void prepend(const T& value) { m_items.push_front(value); }
    void clear() { m_items.clear(); }

    std::size_t entries() const { return m_items.size(); }
    bool isEmpty() const { return m_items.empty(); }

    const_iterator begin() const { return m_items.begin(); }
    const_iterator end() const { return m_items.end(); }

private:
    std::list<T> m_items;
};

}  // namespace qz
