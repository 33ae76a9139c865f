#pragma once

// THierarchyItem<T>: the node of a status tree. An item files its sub-items by 64-bit index and
// resolves the three outside address forms:
//
//   machine-readable ID   indices top item first: element 0 is the top item's own index (never
//                         compared), then one element per level down to the item
//   DWORD identifier      one byte per level, the item's own index in byte 0, its parent's in
//                         byte 1, ...; the top item's index in the highest used byte and 0xFF in
//                         every byte above it. At most four levels, each index at most 254. A
//                         value whose 0xFF bytes are not all above its used bytes is invalid.
//   dotted address text   decimal indices joined by '.', top item first ("3..4." is "3.4")
//
// and the machine-readable string, a label only: the item's own index first, then its parent's,
// up to the top item, each as the signed decimal of its low 32 bits.
//
// Ownership: an item whose own flag is set deletes its sub-items when destroyed or emptied; an
// item without it (a group) only refers to items that another item owns. Items are not copied:
// a copy would share, and delete twice, the sub-items.
//
// Lookups report misses through their result and a warning ("Unable to find status data item
// [%s]", limited per lookup form to 50, then 20 minutes of silence) unless `silent`. Filing
// failures are logged and leave the tree unchanged, except where a function says it throws.
// Used on one thread; nothing is locked.

#include <Brantel/BTLContainers.h>
#include <Brantel/BTLException.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// An item's address as indices, top item first.
using HierarchyItemID = btl::BTLVector<std::uint64_t, btl::NotPersistent>;

class CHierarchyItemException : public btl::BTLException {
public:
    const char* what() const noexcept override { return "THierarchyItemException"; }
};

// The exceptions that carry a text: their fixed text, and ": " and a detail when one is given.
template <const char* Text>
class THierarchyDetailException : public CHierarchyItemException {
public:
    THierarchyDetailException() : m_text(Text) {}
    explicit THierarchyDetailException(const std::string& detail)
        : m_text(std::string(Text) + ": " + detail) {}
    const char* what() const noexcept override { return m_text.c_str(); }

private:
    std::string m_text;
};

class CHierarchyItemInvalidParentException : public CHierarchyItemException {
public:
    const char* what() const noexcept override { return "Invalid parent item"; }
};

inline constexpr char c_subItemNotExistText[] = "Hierarchy sub-item not found";
inline constexpr char c_addressInvalidText[] = "Invalid hierarchy item address";
inline constexpr char c_duplicateText[] = "Duplicate hierarchy item address";

class CSubItemNotExistException : public THierarchyDetailException<c_subItemNotExistText> {
    using THierarchyDetailException::THierarchyDetailException;
};
class CHierarchyItemAddressInvalidException
    : public THierarchyDetailException<c_addressInvalidText> {
    using THierarchyDetailException::THierarchyDetailException;
};
class CHierarchyItemDuplicateException : public THierarchyDetailException<c_duplicateText> {
    using THierarchyDetailException::THierarchyDetailException;
};

template <class T>
class THierarchyItem {
public:
    using SubItemMap = std::map<std::uint64_t, T*>;
    using const_iterator = typename SubItemMap::const_iterator;
    static constexpr std::uint64_t c_noIndex = ~std::uint64_t{0};

    // A machine-readable ID with a cursor, starting at element 0.
    class CItemLookup : public HierarchyItemID {
    public:
        CItemLookup() = default;
        explicit CItemLookup(const HierarchyItemID& id) : HierarchyItemID(id) {}
        // Dotted text: non-empty, digits and dots only, else
        // CHierarchyItemAddressInvalidException; empty pieces are skipped; a piece beyond 32
        // bits throws std::out_of_range.
        explicit CItemLookup(const std::string& text);

        bool AtEnd() const { return m_cursor >= this->size(); }
        std::uint64_t Current() const { return (*this)[m_cursor]; }
        void Advance() { ++m_cursor; }

    private:
        std::size_t m_cursor = 0;
    };

    THierarchyItem(T* parent, std::uint64_t index, bool own);
    explicit THierarchyItem(bool own = true);
    THierarchyItem(const THierarchyItem&) = delete;
    THierarchyItem& operator=(const THierarchyItem&) = delete;
    virtual ~THierarchyItem();

    // --- lookups (DWORD identifiers are std::uint32_t, indices std::uint64_t) ---
    T* GetSubItem(std::uint64_t index, bool silent = false) const;
    T* GetSubItem(unsigned short index, bool silent = false) const {
        return GetSubItem(static_cast<std::uint64_t>(index), silent);
    }
    // Elements 1 to n-1 walked from this item.
    T* GetSubItem(const HierarchyItemID& id, bool silent = false) const;
    // From the cursor on; advances it.
    T* GetSubItem(CItemLookup& lookup, bool silent = false) const;
    // Element 0 (the top item's index) is skipped. Throws CHierarchyItemAddressInvalidException.
    T* GetSubItem(const std::string& address, bool silent = false) const;
    T* GetSubItem(const char* address, bool silent = false) const {
        return GetSubItem(std::string(address), silent);
    }
    // The DWORD identifier's highest used byte must be this item's index.
    T* GetSubItem(std::uint32_t identifier, bool silent = false) const;
    // The item that holds the ID's last element; throws CHierarchyItemInvalidParentException.
    T* GetSubItemParent(const HierarchyItemID& id) const;

    bool ItemInHierarchy(const HierarchyItemID& id) const;
    bool ItemInHierarchy(CItemLookup& lookup) const;
    bool ItemInHierarchy(const std::string& address) const;
    bool Contains(std::uint64_t index) const { return m_subItems.count(index) != 0; }
    bool ContainsValue(const T* item) const;

    std::size_t GetSubItemCount() const { return m_subItems.size(); }
    const_iterator GetSubItemBegin() const { return m_subItems.begin(); }
    const_iterator GetSubItemEnd() const { return m_subItems.end(); }
    std::uint64_t GetIndex() const { return m_index; }
    T* GetParent() { return m_parent; }
    const T* GetParent() const { return m_parent; }
    bool GetOwnFlag() const { return m_own; }

    // --- filing (never changes the filed item's own index or parent) ---
    // Under the sequential counter; throws CHierarchyItemException for a null item or an owning
    // item.
    void AddSubItem(T* item);
    // False (after an error line) when the index is filed already.
    bool AddSubItem(T* item, std::uint64_t index);
    bool AddSubItem(T* item, std::uint32_t identifier);
    bool AddSubItem(T* item, const HierarchyItemID& id);
    bool AddSubItem(T* item, const std::string& address);

    // --- removing (the index goes to the recycle bin; the item is returned, not deleted) ---
    // Throw CSubItemNotExistException when not filed.
    T* RemoveSubItem(std::uint64_t index);
    T* RemoveSubItem(T* item);
    T* RemoveItemFromHierarchy(const HierarchyItemID& id);
    T* RemoveItemFromHierarchy(std::uint32_t identifier);
    void RemoveAllSubItems();

    // --- recycle bin ---
    void AddToRecycleBin(std::uint64_t index) { m_recycleBin.push_back(index); }
    bool GetRecycleBinFront(std::uint64_t& index) const;
    void RecycleBinPopFront();
    std::size_t GetRecycleBinSize() const { return m_recycleBin.size() - m_recycleFront; }

    // --- address builders ---
    void BuildMachineReadableID(HierarchyItemID& id) const;
    void BuildMachineReadableID(std::uint32_t& identifier) const;
    void BuildMachineReadableString(std::string& text) const;
    void BuildMachineReadableStringParent(std::string& text) const;

    // The count of bytes of a DWORD identifier that are not 0xFF.
    static std::size_t GetIdentifierLength(std::uint32_t identifier);
    // Its used bytes are the low ones and there are at most four.
    static bool IsValidIdentifier(std::uint32_t identifier);

protected:
    void SetIndex(std::uint64_t index) { m_index = index; }
    void SetParent(T* parent) { m_parent = parent; }

private:
    T* Self() { return static_cast<T*>(this); }
    const T* Self() const { return static_cast<const T*>(this); }
    // The direct sub-item, or null after the throttled warning of `form` unless silent.
    T* Find(std::uint64_t index, bool silent, int form) const;
    // Walks ids[first, last) from this item.
    T* Walk(const HierarchyItemID& ids, std::size_t first, std::size_t last, bool silent,
            int form) const;
    // Walks the identifier's bytes fromByte down to toByte from this item.
    T* WalkDw(std::uint32_t identifier, std::size_t fromByte, std::size_t toByte,
              bool silent) const;
    bool FileUnder(T* item, std::uint64_t index, bool withIdText);

    SubItemMap m_subItems;
    bool m_own;
    std::uint64_t m_counter = 0;
    // Removed indices; the front is at m_recycleFront (popped entries are dropped in batches).
    std::vector<std::uint64_t> m_recycleBin;
    std::size_t m_recycleFront = 0;
    std::uint64_t m_index;
    T* m_parent;
};
