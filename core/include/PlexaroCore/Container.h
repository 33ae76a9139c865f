#pragma once

// nvlcmn::TContainer: the named container of the data and configuration models. It owns its
// items and finds them by name through a ternary search tree over the bytes of the names.
//
// Template arguments, in order:
//   Root           the model root (nvldata::CData, nvlcfg::CConfig); it provides
//                  GetChangeNotifier() with OnAdd(Item&) -> bool, OnRemove(Item&),
//                  OnRename(Item&, const std::string& oldName), and, for deferrable containers,
//                  IsDeferredDeletionEnabled();
//   Enumerator     the root's enumerator type (the model walks its containers with ForEach);
//   Parent         the item that owns the container;
//   Item           the item type: constructed as Item(Root&, Parent&), named with SetName and
//                  read with GetName;
//   NodesPerBlock  index nodes allocated at a time;
//   Deferrable     whether a removed item may be parked until the container is destroyed
//                  (when the root's deferred-deletion flag is on) instead of deleted at once.
//
// Order: items are visited in lexicographic order of their name bytes taken as signed 8-bit
// values, the terminating zero taking part: a byte of 128 or above sorts before the end of a
// name, and the end of a name before any other byte. Names are taken up to their first zero
// byte; the empty name is a valid key.
//
// Cost: lookup, insertion and removal take one step per byte of the name plus the side steps
// of the tree, whatever the number of items. Index nodes come from blocks of NodesPerBlock
// nodes; nodes freed by removals are reused; blocks are released with the container.
//
// Failures are the exceptions of ContainerExceptions.h and leave the container as it was.
// A container belongs to the thread of its model and takes no lock.

#include <PlexaroCore/ContainerExceptions.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace nvlcmn {

// The per-item callback of ForEach.
template <class Item>
class IContainerEnum {
public:
    virtual void OnEnum(Item& item) = 0;

protected:
    ~IContainerEnum() = default;
};

// The reference of a model item to the item that owns it.
template <class Parent>
class TParentRef {
public:
    explicit TParentRef(Parent& parent) : m_parent(parent) {}
    Parent& GetParent() { return m_parent; }
    const Parent& GetParent() const { return m_parent; }

private:
    Parent& m_parent;
};

template <class Root, class Enumerator, class Parent, class Item, std::size_t NodesPerBlock,
          bool Deferrable>
class TContainer {
    static_assert(NodesPerBlock > 0, "a block holds at least one node");

    struct Node {
        Node* lo = nullptr;
        Node* hi = nullptr;
        // The continuation of the name, or at the node of its terminating zero the item.
        union {
            Node* eq = nullptr;
            Item* item;
        };
        signed char byte = 0;
    };

    struct Block {
        Node nodes[NodesPerBlock];
        std::unique_ptr<Block> next;
    };

    // In-order walk of the index with an explicit stack, so that deep trees cannot exhaust the
    // thread's stack.
    class Walker {
    public:
        explicit Walker(Node* root) {
            if (root != nullptr) m_stack.push_back({root, 0});
        }
        // The next item in index order, or null at the end.
        Item* Next() {
            while (!m_stack.empty()) {
                const std::size_t top = m_stack.size() - 1;
                Node* n = m_stack[top].node;
                switch (m_stack[top].stage) {
                    case 0:
                        m_stack[top].stage = 1;
                        if (n->lo != nullptr) m_stack.push_back({n->lo, 0});
                        break;
                    case 1:
                        m_stack[top].stage = 2;
                        if (n->byte == 0) {
                            if (n->item != nullptr) return n->item;
                        } else if (n->eq != nullptr) {
                            m_stack.push_back({n->eq, 0});
                        }
                        break;
                    default:
                        m_stack.pop_back();
                        if (n->hi != nullptr) m_stack.push_back({n->hi, 0});
                        break;
                }
            }
            return nullptr;
        }

    private:
        struct Frame {
            Node* node;
            int stage;
        };
        std::vector<Frame> m_stack;
    };

public:
    using item_type = Item;
    using IContainerEnum = nvlcmn::IContainerEnum<Item>;

    class iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = Item;
        using difference_type = std::ptrdiff_t;
        using pointer = Item*;
        using reference = Item&;

        iterator() = default;
        Item& operator*() const { return *m_item; }
        Item* operator->() const { return m_item; }
        iterator& operator++() {
            m_item = m_walker->Next();
            return *this;
        }
        bool operator==(const iterator& other) const { return m_item == other.m_item; }
        bool operator!=(const iterator& other) const { return m_item != other.m_item; }

    private:
        friend class TContainer;
        explicit iterator(Node* root)
            : m_walker(std::make_shared<Walker>(root)), m_item(m_walker->Next()) {}
        std::shared_ptr<Walker> m_walker;
        Item* m_item = nullptr;
    };

    TContainer(Root& root, Parent& parent) : m_root(root), m_parent(parent) {}
    TContainer(const TContainer&) = delete;
    TContainer& operator=(const TContainer&) = delete;

    // Deletes every indexed item in index order, then every parked item in the order of
    // removal, then releases the index nodes.
    ~TContainer() {
        {
            Walker walker(m_root_node);
            while (Item* item = walker.Next()) Destroy(item);
        }
        for (std::unique_ptr<Item>& parked : m_parked) parked.reset();
        m_parked.clear();
        while (m_blocks) m_blocks = std::move(m_blocks->next);
    }

    Root& GetRoot() { return m_root; }
    Parent& GetParent() { return m_parent; }

    // The number of indexed items (parked items are not counted).
    std::uint64_t GetCount() const { return m_count; }
    std::uint64_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }

    // The item of that name; throws CNotFoundException with the name.
    Item& GetByName(const std::string& name) const {
        Item* item = Find(name.c_str());
        if (item == nullptr) throw CNotFoundException(name);
        return *item;
    }
    Item& GetByName(const char* name) const { return GetByName(std::string(name)); }

    // The item of that name, or null.
    Item* FindByName(const std::string& name) const { return Find(name.c_str()); }
    Item* FindByName(const char* name) const { return Find(name); }

    // Creates, names, indexes and announces a new item. Throws CAlreadyExistsException when
    // the name is taken (nothing created) and CAddRefusedException when the change notifier
    // refuses the item (which is then deleted; the container is as before).
    Item& Add(const std::string& name) {
        if (Find(name.c_str()) != nullptr) throw CAlreadyExistsException(name);
        std::unique_ptr<Item> item = std::make_unique<Item>(m_root, m_parent);
        item->SetName(name);
        Announce(*item, name);
        return *item.release();
    }

    // Indexes and announces an item made and named elsewhere (an unidentified record being
    // identified), under its own name. On success the container owns the item. Throws
    // CAlreadyExistsException or CAddRefusedException, as Add does, and then leaves the item
    // to the caller and the container as before.
    void Insert(Item& item) {
        const std::string& name = item.GetName();
        if (Find(name.c_str()) != nullptr) throw CAlreadyExistsException(name);
        Announce(item, name);
    }

    // Unindexes and announces the item, then deletes it, or parks it when the container is
    // deferrable and the root's deferred deletion is on. Throws CNotFoundException with the
    // name (nothing changed, nothing announced).
    void Remove(const std::string& name) {
        if constexpr (Deferrable) {
            if (m_root.IsDeferredDeletionEnabled()) {
                // Room first, so that parking cannot fail once the item is unindexed; grown
                // geometrically, as a long run of removals between two cleanups must not
                // copy the whole list each time.
                if (m_parked.size() == m_parked.capacity())
                    m_parked.reserve(std::max<std::size_t>(16, 2 * m_parked.size()));
                Item* item = Unindex(name.c_str());
                if (item == nullptr) throw CNotFoundException(name);
                m_parked.emplace_back(item);
                m_root.GetChangeNotifier().OnRemove(*item);
                return;
            }
        }
        std::unique_ptr<Item> item(Unindex(name.c_str()));
        if (!item) throw CNotFoundException(name);
        m_root.GetChangeNotifier().OnRemove(*item);
    }

    // Moves an item to a new name and announces it. Throws CAlreadyExistsException with the
    // new name when it is taken (also when it is the item's own name), CNotFoundException with
    // the old name when there is no such item; nothing changes then.
    void Rename(const std::string& oldName, const std::string& newName) {
        if (Find(newName.c_str()) != nullptr) throw CAlreadyExistsException(newName);
        Item* item = Unindex(oldName.c_str());
        if (item == nullptr) throw CNotFoundException(oldName);
        Index(newName.c_str(), item);
        const std::string previous = oldName;
        item->SetName(newName);
        m_root.GetChangeNotifier().OnRename(*item, previous);
    }

    // The removed items still parked, and their destruction in the order of removal (each is
    // off the list before it is destroyed). Nothing is announced.
    std::size_t GetRemovedCount() const { return m_parked.size(); }
    void DestroyRemovedItems() {
        std::vector<std::unique_ptr<Item>> pending;
        pending.swap(m_parked);
        for (std::unique_ptr<Item>& item : pending) item.reset();
    }

    // Calls the callback for every item in index order.
    void ForEach(IContainerEnum& callback) const {
        Walker walker(m_root_node);
        while (Item* item = walker.Next()) callback.OnEnum(*item);
    }
    template <class F>
    void ForEachItem(F&& visit) const {
        Walker walker(m_root_node);
        while (Item* item = walker.Next()) visit(*item);
    }

    iterator begin() const { return iterator(m_root_node); }
    iterator end() const { return iterator(); }

private:
    static void Destroy(Item* item) { std::unique_ptr<Item> owned(item); }

    // Indexes, announces, and on refusal or failure unindexes again.
    void Announce(Item& item, const std::string& name) {
        Index(name.c_str(), &item);
        bool accepted = false;
        try {
            accepted = m_root.GetChangeNotifier().OnAdd(item);
        } catch (...) {
            Unindex(name.c_str());
            throw;
        }
        if (!accepted) {
            Unindex(name.c_str());
            throw CAddRefusedException(name);
        }
    }

    Item* Find(const char* name) const {
        const Node* n = m_root_node;
        const char* p = name;
        while (n != nullptr) {
            const signed char c = static_cast<signed char>(*p);
            if (c < n->byte) {
                n = n->lo;
            } else if (c > n->byte) {
                n = n->hi;
            } else if (c == 0) {
                return n->item;
            } else {
                n = n->eq;
                ++p;
            }
        }
        return nullptr;
    }

    void Index(const char* name, Item* item) {
        Node** link = &m_root_node;
        const char* p = name;
        for (;;) {
            const signed char c = static_cast<signed char>(*p);
            if (*link == nullptr) {
                Node* created = AllocNode();
                created->byte = c;
                *link = created;
            }
            Node* n = *link;
            if (c < n->byte) {
                link = &n->lo;
            } else if (c > n->byte) {
                link = &n->hi;
            } else if (c == 0) {
                if (n->item == nullptr) ++m_count;
                n->item = item;
                return;
            } else {
                link = &n->eq;
                ++p;
            }
        }
    }

    // Detaches the item of that name and frees the nodes no other name needs; returns the
    // item, or null when the name is not indexed (nothing changes then).
    Item* Unindex(const char* name) {
        m_path.clear();
        Node** link = &m_root_node;
        const char* p = name;
        Item* found = nullptr;
        while (*link != nullptr) {
            Node* n = *link;
            m_path.push_back(link);
            const signed char c = static_cast<signed char>(*p);
            if (c < n->byte) {
                link = &n->lo;
            } else if (c > n->byte) {
                link = &n->hi;
            } else if (c == 0) {
                found = n->item;
                break;
            } else {
                link = &n->eq;
                ++p;
            }
        }
        if (found == nullptr) return nullptr;
        (*m_path.back())->item = nullptr;
        --m_count;
        for (std::size_t i = m_path.size(); i-- > 0;) {
            Node* n = *m_path[i];
            if (n->lo != nullptr || n->hi != nullptr || n->eq != nullptr) break;
            *m_path[i] = nullptr;
            FreeNode(n);
        }
        return found;
    }

    Node* AllocNode() {
        Node* n = m_free;
        if (n != nullptr) {
            m_free = n->eq;
        } else {
            if (!m_blocks || m_usedInBlock == NodesPerBlock) {
                std::unique_ptr<Block> block = std::make_unique<Block>();
                block->next = std::move(m_blocks);
                m_blocks = std::move(block);
                m_usedInBlock = 0;
            }
            n = &m_blocks->nodes[m_usedInBlock++];
        }
        n->lo = n->hi = nullptr;
        n->eq = nullptr;
        n->byte = 0;
        return n;
    }

    void FreeNode(Node* n) {
        n->lo = n->hi = nullptr;
        n->eq = m_free;
        m_free = n;
    }

    Root& m_root;
    Parent& m_parent;
    Node* m_root_node = nullptr;
    std::unique_ptr<Block> m_blocks;
    std::size_t m_usedInBlock = 0;
    Node* m_free = nullptr;
    std::uint64_t m_count = 0;
    std::vector<std::unique_ptr<Item>> m_parked;
    // The link slots on the path of a name being unindexed; kept to reuse its storage.
    std::vector<Node**> m_path;

    friend Enumerator;
};

}  // namespace nvlcmn
