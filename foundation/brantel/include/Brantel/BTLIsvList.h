#pragma once

// Intrusive lists: elements carry their own links, so inserting, removing and replacing take
// constant time and allocate nothing. The lists own nothing; removing never deletes.
//
//   class Record : public btl::BTLPIsvListNode<Record> { ... };
//   btl::BTLIsvList<Record> pending;
//   pending.pushBack(&record);              // throws BTLIsvListDupInsException if linked
//   for (Record* r : pending) ...;          // or getFirst() / r->getIsvNext()
//   record.removeFromIsvList();
//
// BTLListLiteNode / BTLListLite give an element a second, unchecked link for a simple queue,
// so that one object can sit in an intrusive list and a light list at the same time.
//
// Neither kind locks; a list shared between threads is guarded by its owner.

#include <Brantel/BTLException.h>

#include <cstddef>
#include <iterator>

namespace btl {

template <class T>
class BTLIsvList;

// Base class of T that holds T's links in one BTLIsvList. A copied node starts unlinked, and a
// node destroyed while linked takes itself out of its list first.
template <class T>
class BTLPIsvListNode {
public:
    BTLPIsvListNode() = default;
    BTLPIsvListNode(const BTLPIsvListNode&) noexcept {}
    BTLPIsvListNode& operator=(const BTLPIsvListNode&) noexcept { return *this; }
    ~BTLPIsvListNode() {
        if (m_pIsvList != nullptr) m_pIsvList->UnlinkNode(*this);
    }

    BTLIsvList<T>* getIsvList() const { return m_pIsvList; }
    bool isInIsvList() const { return m_pIsvList != nullptr; }
    // Removes this element from its list; false when it was in none.
    bool removeFromIsvList() {
        if (m_pIsvList == nullptr) return false;
        m_pIsvList->remove(static_cast<T*>(this));
        return true;
    }
    T* getIsvNext() const { return m_pIsvNext; }
    T* getIsvPrev() const { return m_pIsvPrev; }

private:
    friend class BTLIsvList<T>;

    T* m_pIsvPrev = nullptr;
    T* m_pIsvNext = nullptr;
    BTLIsvList<T>* m_pIsvList = nullptr;
};

template <class T>
class BTLIsvList {
public:
    using Node = BTLPIsvListNode<T>;

    class iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T*;
        using difference_type = std::ptrdiff_t;
        using pointer = T* const*;
        using reference = T* const&;

        iterator() = default;
        explicit iterator(T* element) : m_pElement(element) {}
        reference operator*() const { return m_pElement; }
        iterator& operator++() {
            m_pElement = NodeOf(m_pElement).m_pIsvNext;
            return *this;
        }
        iterator operator++(int) {
            iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const iterator&) const = default;

    private:
        T* m_pElement = nullptr;
    };

    BTLIsvList() = default;
    BTLIsvList(const BTLIsvList&) = delete;
    BTLIsvList& operator=(const BTLIsvList&) = delete;
    // Elements still linked are left in no list.
    ~BTLIsvList() { clear(); }

    // Appends at the end; throws BTLIsvListDupInsException, changing nothing, when the element
    // is already linked into any list.
    void pushBack(T* element) {
        Node& node = NodeOf(element);
        if (node.m_pIsvPrev != nullptr || node.m_pIsvNext != nullptr || node.m_pIsvList != nullptr)
            throw BTLIsvListDupInsException();
        node.m_pIsvPrev = m_pLast;
        if (m_pLast != nullptr) {
            NodeOf(m_pLast).m_pIsvNext = element;
        } else {
            m_pFirst = element;
        }
        m_pLast = element;
        node.m_pIsvList = this;
        ++m_nCount;
    }

    // Unlinks the element and returns the element that preceded it, or null; throws
    // BTLIsvListUnknownNodeException when the element is not in this list.
    T* remove(T* element) {
        Node& node = NodeOf(element);
        if (node.m_pIsvList != this) throw BTLIsvListUnknownNodeException();
        T* previous = node.m_pIsvPrev;
        UnlinkNode(node);
        return previous;
    }

    // The new element takes the old one's place; the old one is left in no list. Throws
    // BTLIsvListUnknownNodeException when old is not in this list, BTLIsvListDupInsException
    // when the new one is in any list.
    void replace(T* oldElement, T* newElement) {
        Node& oldNode = NodeOf(oldElement);
        Node& newNode = NodeOf(newElement);
        if (oldNode.m_pIsvList != this) throw BTLIsvListUnknownNodeException();
        if (newNode.m_pIsvList != nullptr || newNode.m_pIsvPrev != nullptr ||
            newNode.m_pIsvNext != nullptr)
            throw BTLIsvListDupInsException();
        newNode.m_pIsvPrev = oldNode.m_pIsvPrev;
        newNode.m_pIsvNext = oldNode.m_pIsvNext;
        newNode.m_pIsvList = this;
        if (newNode.m_pIsvPrev != nullptr) NodeOf(newNode.m_pIsvPrev).m_pIsvNext = newElement;
        if (newNode.m_pIsvNext != nullptr) NodeOf(newNode.m_pIsvNext).m_pIsvPrev = newElement;
        if (m_pFirst == oldElement) m_pFirst = newElement;
        if (m_pLast == oldElement) m_pLast = newElement;
        oldNode.m_pIsvPrev = oldNode.m_pIsvNext = nullptr;
        oldNode.m_pIsvList = nullptr;
    }

    // The first element; throws BTLIsvListEmptyException when the list is empty.
    T* front() const {
        if (m_nCount == 0) throw BTLIsvListEmptyException();
        return m_pFirst;
    }

    std::size_t size() const { return m_nCount; }
    bool empty() const { return m_nCount == 0; }
    T* getFirst() const { return m_pFirst; }
    T* getLast() const { return m_pLast; }
    iterator begin() const { return iterator(m_pFirst); }
    iterator end() const { return iterator(); }

    // Unlinks every element (deleting none).
    void clear() {
        while (m_pFirst != nullptr) UnlinkNode(NodeOf(m_pFirst));
    }

private:
    friend class BTLPIsvListNode<T>;

    static Node& NodeOf(T* element) { return *element; }

    // Works on the node alone (not on its T), so a node can take itself out while it is being
    // destroyed.
    void UnlinkNode(Node& node) {
        if (node.m_pIsvPrev != nullptr) {
            NodeOf(node.m_pIsvPrev).m_pIsvNext = node.m_pIsvNext;
        } else {
            m_pFirst = node.m_pIsvNext;
        }
        if (node.m_pIsvNext != nullptr) {
            NodeOf(node.m_pIsvNext).m_pIsvPrev = node.m_pIsvPrev;
        } else {
            m_pLast = node.m_pIsvPrev;
        }
        node.m_pIsvPrev = node.m_pIsvNext = nullptr;
        node.m_pIsvList = nullptr;
        --m_nCount;
    }

    T* m_pFirst = nullptr;
    T* m_pLast = nullptr;
    std::size_t m_nCount = 0;
};

template <class T>
class BTLListLite;

// Base class of T that holds its one link in a BTLListLite.
template <class T>
class BTLListLiteNode {
public:
    BTLListLiteNode() = default;
    BTLListLiteNode(const BTLListLiteNode&) noexcept {}
    BTLListLiteNode& operator=(const BTLListLiteNode&) noexcept { return *this; }

    T* getLiteNext() const { return m_pLiteNext; }

private:
    friend class BTLListLite<T>;
    T* m_pLiteNext = nullptr;
};

// A queue of elements linked through BTLListLiteNode, without checks: an element must not be
// appended while it is in a light list.
template <class T>
class BTLListLite {
public:
    BTLListLite() = default;
    BTLListLite(const BTLListLite&) = delete;
    BTLListLite& operator=(const BTLListLite&) = delete;

    void pushBack(T* element) {
        NodeOf(element).m_pLiteNext = nullptr;
        if (m_pLast != nullptr) {
            NodeOf(m_pLast).m_pLiteNext = element;
        } else {
            m_pFirst = element;
        }
        m_pLast = element;
        ++m_nCount;
    }

    // Takes the first element out and returns it; null when the list is empty.
    T* popFront() {
        T* first = m_pFirst;
        if (first == nullptr) return nullptr;
        m_pFirst = NodeOf(first).m_pLiteNext;
        NodeOf(first).m_pLiteNext = nullptr;
        if (m_pFirst == nullptr) m_pLast = nullptr;
        --m_nCount;
        return first;
    }

    T* front() const { return m_pFirst; }
    T* getLast() const { return m_pLast; }
    std::size_t size() const { return m_nCount; }
    bool empty() const { return m_nCount == 0; }

private:
    static BTLListLiteNode<T>& NodeOf(T* element) { return *element; }

    T* m_pFirst = nullptr;
    T* m_pLast = nullptr;
    std::size_t m_nCount = 0;
};

}  // namespace btl
