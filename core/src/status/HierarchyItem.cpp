#include <PlexaroCore/HierarchyItem.h>
#include <PlexaroCore/LogRepeatLimiter.h>
#include <PlexaroCore/StatusDataItem.h>

#include <Brantel/BTLLogging.h>

#include <algorithm>
#include <array>
#include <stdexcept>

namespace {

enum ELookupForm { form_Index, form_Vector, form_Lookup, form_Dword, form_Count };

// Each lookup form keeps its own limiter, so a flood of one kind of miss does not hide another.
nvldata::CLogRepeatLimiter& MissingItemLimiter(int form) {
    static std::array<nvldata::CLogRepeatLimiter, form_Count> limiters{
        nvldata::CLogRepeatLimiter("missing status data items", 50, 1200),
        nvldata::CLogRepeatLimiter("missing status data items", 50, 1200),
        nvldata::CLogRepeatLimiter("missing status data items", 50, 1200),
        nvldata::CLogRepeatLimiter("missing status data items", 50, 1200)};
    return limiters[form];
}

std::uint32_t IdentifierByte(std::uint32_t identifier, std::size_t byte) {
    return (identifier >> (8 * byte)) & 0xFFu;
}

std::string IndexText(std::uint64_t index) {
    return std::to_string(static_cast<std::int32_t>(static_cast<std::uint32_t>(index)));
}

// The decimal number at the start of the text; 0 when it starts with no digit.
std::uint64_t LeadingNumber(const std::string& text) {
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value;
}

std::uint64_t ParseAddressPiece(const std::string& piece) {
    const unsigned long long value = std::stoull(piece);
    if (value > 0xFFFFFFFFull) throw std::out_of_range("stoul");
    return value;
}

void LogAddFailure(const char* what) {
    btl::LogErr("Unable to add hierarchy item: %s", what);
}

}  // namespace

template <class T>
THierarchyItem<T>::CItemLookup::CItemLookup(const std::string& text) {
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos)
        throw CHierarchyItemAddressInvalidException();
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t dot = text.find('.', start);
        if (dot == std::string::npos) dot = text.size();
        if (dot > start) this->push_back(ParseAddressPiece(text.substr(start, dot - start)));
        start = dot + 1;
    }
}

template <class T>
THierarchyItem<T>::THierarchyItem(T* parent, std::uint64_t index, bool own)
    : m_own(own), m_index(index), m_parent(parent) {}

template <class T>
THierarchyItem<T>::THierarchyItem(bool own) : m_own(own), m_index(c_noIndex), m_parent(nullptr) {}

template <class T>
THierarchyItem<T>::~THierarchyItem() {
    if (m_own)
        for (auto& entry : m_subItems) delete entry.second;
}

template <class T>
T* THierarchyItem<T>::Find(std::uint64_t index, bool silent, int form) const {
    auto found = m_subItems.find(index);
    if (found != m_subItems.end()) return found->second;
    if (!silent && nvldata::ShouldLogThrottled(MissingItemLimiter(form))) {
        std::string self;
        BuildMachineReadableString(self);
        btl::LogWarn("Unable to find status data item [%s]",
                     (IndexText(index) + "." + self).c_str());
    }
    return nullptr;
}

template <class T>
T* THierarchyItem<T>::Walk(const HierarchyItemID& ids, std::size_t first, std::size_t last,
                           bool silent, int form) const {
    const THierarchyItem* item = this;
    T* found = const_cast<T*>(Self());
    for (std::size_t k = first; k < last; ++k) {
        found = item->Find(ids[k], silent, form);
        if (found == nullptr) return nullptr;
        item = found;
    }
    return found;
}

template <class T>
T* THierarchyItem<T>::WalkDw(std::uint32_t identifier, std::size_t fromByte, std::size_t toByte,
                             bool silent) const {
    const THierarchyItem* item = this;
    T* found = const_cast<T*>(Self());
    for (std::size_t byte = fromByte + 1; byte-- > toByte;) {
        found = item->Find(IdentifierByte(identifier, byte), silent, form_Dword);
        if (found == nullptr) return nullptr;
        item = found;
    }
    return found;
}

template <class T>
T* THierarchyItem<T>::GetSubItem(std::uint64_t index, bool silent) const {
    return Find(index, silent, form_Index);
}

template <class T>
T* THierarchyItem<T>::GetSubItem(const HierarchyItemID& id, bool silent) const {
    if (id.empty()) {
        if (!silent)
            btl::LogErr("Unable to get sub item.  No items present.  Item id = [%d]",
                        static_cast<int>(m_index));
        return nullptr;
    }
    if (id.size() == 1) {
        if (!silent)
            btl::LogErr("Unable to get sub item.  No sub items present.  Item id = [%d]",
                        static_cast<int>(m_index));
        return nullptr;
    }
    return Walk(id, 1, id.size(), silent, form_Vector);
}

template <class T>
T* THierarchyItem<T>::GetSubItem(CItemLookup& lookup, bool silent) const {
    if (lookup.AtEnd()) return nullptr;
    T* found = Find(lookup.Current(), silent, form_Lookup);
    lookup.Advance();
    if (found != nullptr && !lookup.AtEnd()) return found->GetSubItem(lookup, false);
    return found;
}

template <class T>
T* THierarchyItem<T>::GetSubItem(const std::string& address, bool silent) const {
    CItemLookup lookup(address);
    lookup.Advance();
    return GetSubItem(lookup, silent);
}

template <class T>
T* THierarchyItem<T>::GetSubItem(std::uint32_t identifier, bool silent) const {
    const std::size_t used = GetIdentifierLength(identifier);
    if (!IsValidIdentifier(identifier) || used < 2 ||
        IdentifierByte(identifier, used - 1) != (m_index & 0xFFu)) {
        if (!silent) btl::LogErr("Unable to obtain status data item.  Invalid address");
        return nullptr;
    }
    return WalkDw(identifier, used - 2, 0, silent);
}

template <class T>
T* THierarchyItem<T>::GetSubItemParent(const HierarchyItemID& id) const {
    if (id.size() < 2) throw CHierarchyItemInvalidParentException();
    T* parent = Walk(id, 1, id.size() - 1, false, form_Vector);
    if (parent == nullptr) throw CHierarchyItemInvalidParentException();
    return parent;
}

template <class T>
bool THierarchyItem<T>::ItemInHierarchy(const HierarchyItemID& id) const {
    return id.size() >= 2 && Walk(id, 1, id.size(), true, form_Vector) != nullptr;
}

template <class T>
bool THierarchyItem<T>::ItemInHierarchy(CItemLookup& lookup) const {
    const THierarchyItem* item = this;
    for (; !lookup.AtEnd(); lookup.Advance()) {
        const T* found = item->Find(lookup.Current(), true, form_Lookup);
        if (found == nullptr) return false;
        item = found;
    }
    return true;
}

template <class T>
bool THierarchyItem<T>::ItemInHierarchy(const std::string& address) const {
    if (address.find('.') == std::string::npos) {
        const std::uint64_t index = address.empty() ? 0 : std::stoul(address);
        return Contains(index);
    }
    CItemLookup lookup(address);
    lookup.Advance();
    return ItemInHierarchy(lookup);
}

template <class T>
bool THierarchyItem<T>::ContainsValue(const T* item) const {
    return std::any_of(m_subItems.begin(), m_subItems.end(),
                       [item](const auto& entry) { return entry.second == item; });
}

template <class T>
bool THierarchyItem<T>::FileUnder(T* item, std::uint64_t index, bool withIdText) {
    if (m_subItems.count(index) != 0) {
        if (withIdText)
            btl::LogErr("Unable to add hierarchy item: %s, id = %d",
                        CHierarchyItemDuplicateException().what(), static_cast<int>(index));
        else
            LogAddFailure(CHierarchyItemDuplicateException().what());
        return false;
    }
    m_subItems.emplace(index, item);
    return true;
}

template <class T>
void THierarchyItem<T>::AddSubItem(T* item) {
    if (item == nullptr || m_own) throw CHierarchyItemException();
    while (m_subItems.count(m_counter) != 0) ++m_counter;
    m_subItems.emplace(m_counter++, item);
}

template <class T>
bool THierarchyItem<T>::AddSubItem(T* item, std::uint64_t index) {
    return FileUnder(item, index, true);
}

template <class T>
bool THierarchyItem<T>::AddSubItem(T* item, std::uint32_t identifier) {
    const std::size_t used = GetIdentifierLength(identifier);
    if (!IsValidIdentifier(identifier) || used < 2) {
        btl::LogErr("Unable to add sub item.  Invalid identifier");
        return false;
    }
    THierarchyItem* parent = this;
    if (used >= 3) {
        T* found = nullptr;
        if (IdentifierByte(identifier, used - 1) == (m_index & 0xFFu))
            found = WalkDw(identifier, used - 2, 1, true);
        if (found == nullptr) {
            btl::LogErr("Unable to add hierarchy item.  Parent does not exist");
            return false;
        }
        parent = found;
    }
    return parent->FileUnder(item, IdentifierByte(identifier, 0), false);
}

template <class T>
bool THierarchyItem<T>::AddSubItem(T* item, const HierarchyItemID& id) {
    if (id.size() < 2) return false;
    THierarchyItem* parent = this;
    if (id.size() > 2) {
        T* found = Walk(id, 1, id.size() - 1, false, form_Vector);
        if (found == nullptr) return false;
        parent = found;
    }
    return parent->FileUnder(item, id.back(), false);
}

template <class T>
bool THierarchyItem<T>::AddSubItem(T* item, const std::string& address) {
    if (!m_own) {
        AddSubItem(item);
        return true;
    }
    try {
        const std::size_t firstDot = address.find('.');
        if (firstDot == std::string::npos) throw CHierarchyItemAddressInvalidException();
        const std::size_t lastDot = address.rfind('.');
        if (lastDot == firstDot)
            return FileUnder(item, LeadingNumber(address.substr(firstDot + 1)), false);
        THierarchyItem* parent = GetSubItem(address.substr(0, lastDot), false);
        if (parent == nullptr) return false;
        return parent->FileUnder(item, LeadingNumber(address.substr(lastDot + 1)), false);
    } catch (const CHierarchyItemAddressInvalidException& e) {
        LogAddFailure(e.what());
    } catch (const std::logic_error& e) {
        LogAddFailure(CHierarchyItemAddressInvalidException().what());
    }
    return false;
}

template <class T>
T* THierarchyItem<T>::RemoveSubItem(std::uint64_t index) {
    auto found = m_subItems.find(index);
    if (found == m_subItems.end()) throw CSubItemNotExistException();
    T* item = found->second;
    m_subItems.erase(found);
    AddToRecycleBin(index);
    return item;
}

template <class T>
T* THierarchyItem<T>::RemoveSubItem(T* item) {
    auto found = std::find_if(m_subItems.begin(), m_subItems.end(),
                              [item](const auto& entry) { return entry.second == item; });
    if (found == m_subItems.end()) throw CSubItemNotExistException();
    const std::uint64_t index = found->first;
    m_subItems.erase(found);
    AddToRecycleBin(index);
    return item;
}

template <class T>
T* THierarchyItem<T>::RemoveItemFromHierarchy(const HierarchyItemID& id) {
    if (id.size() < 2) {
        btl::LogErr("Cannot remove root item");
        return nullptr;
    }
    THierarchyItem* parent = this;
    if (id.size() > 2) {
        if (id[0] != m_index) return nullptr;
        T* found = Walk(id, 1, id.size() - 1, true, form_Vector);
        if (found == nullptr) return nullptr;
        parent = found;
    }
    if (!parent->Contains(id.back())) return nullptr;
    return parent->RemoveSubItem(id.back());
}

template <class T>
T* THierarchyItem<T>::RemoveItemFromHierarchy(std::uint32_t identifier) {
    const std::size_t used = GetIdentifierLength(identifier);
    if (!IsValidIdentifier(identifier) || used < 2) {
        btl::LogErr("Unable to add sub item.  Invalid identifier");
        return nullptr;
    }
    if (used == 2) return RemoveSubItem(static_cast<std::uint64_t>(IdentifierByte(identifier, 0)));
    T* parent = nullptr;
    if (IdentifierByte(identifier, used - 1) == m_index)
        parent = WalkDw(identifier, used - 2, 1, true);
    if (parent == nullptr) {
        btl::LogErr("Unable to add hierarchy item.  Parent does not exist");
        return nullptr;
    }
    return parent->RemoveSubItem(static_cast<std::uint64_t>(IdentifierByte(identifier, 0)));
}

template <class T>
void THierarchyItem<T>::RemoveAllSubItems() {
    if (m_own)
        for (auto& entry : m_subItems) delete entry.second;
    m_subItems.clear();
}

template <class T>
bool THierarchyItem<T>::GetRecycleBinFront(std::uint64_t& index) const {
    if (m_recycleFront >= m_recycleBin.size()) return false;
    index = m_recycleBin[m_recycleFront];
    return true;
}

template <class T>
void THierarchyItem<T>::RecycleBinPopFront() {
    if (m_recycleFront >= m_recycleBin.size()) return;
    ++m_recycleFront;
    // Drop the popped entries once they are the larger part of the storage.
    if (m_recycleFront >= 1024 && m_recycleFront * 2 >= m_recycleBin.size()) {
        m_recycleBin.erase(m_recycleBin.begin(),
                           m_recycleBin.begin() + static_cast<std::ptrdiff_t>(m_recycleFront));
        m_recycleFront = 0;
    }
}

template <class T>
void THierarchyItem<T>::BuildMachineReadableID(HierarchyItemID& id) const {
    id.clear();
    for (const THierarchyItem* item = this; item != nullptr; item = item->m_parent)
        id.push_back(item->m_index);
    std::reverse(id.begin(), id.end());
}

template <class T>
void THierarchyItem<T>::BuildMachineReadableID(std::uint32_t& identifier) const {
    std::uint32_t packed = 0xFFFFFFFFu;
    std::size_t byte = 0;
    for (const THierarchyItem* item = this; item != nullptr; item = item->m_parent, ++byte) {
        if (byte == 4) {
            btl::LogErr("Logic Error: Unable to create id.  Maximum element count exceeded");
            break;
        }
        if (item->m_index > 254) {
            // A truncated identifier would name another item: leave the output as it was.
            btl::LogErr(
                "Logic Error: Unable to create identifier.  Identifier element exceeds maximum");
            return;
        }
        packed &= ~(0xFFu << (8 * byte));
        packed |= static_cast<std::uint32_t>(item->m_index) << (8 * byte);
    }
    identifier = packed;
}

template <class T>
void THierarchyItem<T>::BuildMachineReadableString(std::string& text) const {
    text.clear();
    for (const THierarchyItem* item = this; item != nullptr; item = item->m_parent) {
        if (item != this) text += '.';
        text += IndexText(item->m_index);
    }
}

template <class T>
void THierarchyItem<T>::BuildMachineReadableStringParent(std::string& text) const {
    if (m_parent != nullptr) BuildMachineReadableString(text);
}

template <class T>
std::size_t THierarchyItem<T>::GetIdentifierLength(std::uint32_t identifier) {
    std::size_t used = 0;
    for (std::size_t byte = 0; byte < 4; ++byte)
        if (IdentifierByte(identifier, byte) != 0xFFu) ++used;
    return used;
}

template <class T>
bool THierarchyItem<T>::IsValidIdentifier(std::uint32_t identifier) {
    const std::size_t used = GetIdentifierLength(identifier);
    for (std::size_t byte = 0; byte < used; ++byte)
        if (IdentifierByte(identifier, byte) == 0xFFu) return false;
    return true;
}

template class THierarchyItem<nvlstatus::CStatusDataItem>;
