#pragma once
// An ordered multi-index from a key item to dependent items, both non-owning pointers into a
// configuration: keys in pointer order, the entries of a key in the order they were added.
#include <map>
#include <vector>

template <class Key, class Item>
class TTrackerIndex {
public:
    using Entries = std::vector<const Item*>;

    // Appends an entry after the key's others; nothing for a null key.
    void Add(const Key* key, const Item* item) {
        if (key != nullptr) m_entries[key].push_back(item);
    }
    // Removes the key's first entry holding `item`.
    void RemoveOne(const Key* key, const Item* item) {
        auto it = m_entries.find(key);
        if (it != m_entries.end() && EraseFirst(it, item)) Tidy(it);
    }
    // Removes the first entry holding `item` from `key` on, in key order (from the start when
    // `key` is null).
    void RemoveFirstFrom(const Key* key, const Item* item) {
        for (auto it = key == nullptr ? m_entries.begin() : m_entries.lower_bound(key);
             it != m_entries.end(); ++it)
            if (EraseFirst(it, item)) {
                Tidy(it);
                return;
            }
    }
    void RemoveKey(const Key* key) { m_entries.erase(key); }
    // Removes every entry of the key whose item `drop` selects.
    template <class Pred>
    void RemoveIf(const Key* key, Pred drop) {
        auto it = m_entries.find(key);
        if (it == m_entries.end()) return;
        std::erase_if(it->second, drop);
        Tidy(it);
    }
    // A copy of the key's entries, so that callers may change the index while they walk it.
    Entries Get(const Key* key) const {
        auto it = m_entries.find(key);
        return it == m_entries.end() ? Entries() : it->second;
    }
    void Clear() { m_entries.clear(); }
    bool Empty() const { return m_entries.empty(); }

private:
    using Map = std::map<const Key*, Entries>;
    static bool EraseFirst(typename Map::iterator it, const Item* item) {
        for (auto e = it->second.begin(); e != it->second.end(); ++e)
            if (*e == item) {
                it->second.erase(e);
                return true;
            }
        return false;
    }
    void Tidy(typename Map::iterator it) {
        if (it->second.empty()) m_entries.erase(it);
    }
    Map m_entries;
};
