#pragma once

// Doubly linked lists of the Strandel family, walked from the first element to the last:
//
//   qz::TPtrDlist<T>          pointers in insertion order; the list never deletes them, its
//                             owner decides whether it owns its elements
//   qz::TPtrDlistIterator<T>  walks a pointer list front to back, then yields null
//   qz::TValDlist<T>          values in insertion order
//
// Appending beyond what a list can hold throws std::length_error "list<T> too long". None of
// them locks; each belongs to one thread at a time.

#include <cstddef>
#include <list>
#include <stdexcept>

namespace qz {

template <class T>
class TPtrDlist {
public:
    using iterator = typename std::list<T*>::iterator;
    using const_iterator = typename std::list<T*>::const_iterator;

    void append(T* p) {
        if (m_items.size() >= m_items.max_size()) throw std::length_error("list<T> too long");
        m_items.push_back(p);
    }
    // Removes the first element equal to p; returns it, or null when p is not in the list.
    T* remove(const T* p) {
        for (auto it = m_items.begin(); it != m_items.end(); ++it) {
            if (*it == p) {
                T* found = *it;
                m_items.erase(it);
                return found;
            }
        }
        return nullptr;
    }
    bool contains(const T* p) const {
        for (const T* item : m_items) {
            if (item == p) return true;
        }
        return false;
    }
    // Removes and returns the first element; null when the list is empty.
    T* get() {
        if (m_items.empty()) return nullptr;
        T* p = m_items.front();
        m_items.pop_front();
        return p;
    }
    T* first() const { return m_items.empty() ? nullptr : m_items.front(); }
    size_t entries() const { return m_items.size(); }
    bool isEmpty() const { return m_items.empty(); }
    // Forgets the elements without deleting them.
    void clear() { m_items.clear(); }
    // Deletes every element, then empties the list.
    void clearAndDestroy() {
        while (!m_items.empty()) delete get();
    }

    iterator begin() { return m_items.begin(); }
    iterator end() { return m_items.end(); }
    const_iterator begin() const { return m_items.begin(); }
    const_iterator end() const { return m_items.end(); }

private:
    std::list<T*> m_items;
};

template <class T>
class TPtrDlistIterator {
public:
    explicit TPtrDlistIterator(const TPtrDlist<T>& list) : m_list(list), m_next(list.begin()) {}
    // The next element, or null after the last.
    T* operator()() {
        if (m_next == m_list.end()) return nullptr;
        return *m_next++;
    }
    void reset() { m_next = m_list.begin(); }

private:
    const TPtrDlist<T>& m_list;
    typename TPtrDlist<T>::const_iterator m_next;
};

template <class T>
class TValDlist {
public:
    using iterator = typename std::list<T>::iterator;
    using const_iterator = typename std::list<T>::const_iterator;

    void append(const T& value) {
        if (m_items.size() >= m_items.max_size()) throw std::length_error("list<T> too long");
        m_items.push_back(value);
    }
    void prepend(const T& value) {
        if (m_items.size() >= m_items.max_size()) throw std::length_error("list<T> too long");
        m_items.push_front(value);
    }
    size_t entries() const { return m_items.size(); }
    bool isEmpty() const { return m_items.empty(); }
    void clear() { m_items.clear(); }

    iterator begin() { return m_items.begin(); }
    iterator end() { return m_items.end(); }
    const_iterator begin() const { return m_items.begin(); }
    const_iterator end() const { return m_items.end(); }

private:
    std::list<T> m_items;
};

}  // namespace qz
