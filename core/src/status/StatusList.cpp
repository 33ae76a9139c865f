#include <PlexaroCore/StatusList.h>

namespace nvlstatus {

CStatusList::CStatusList(CStatusDataItem* parent, EHierarchyPosition position,
                         std::uint64_t blockSize, std::uint64_t initialRows,
                         std::uint16_t metadataId, std::uint16_t controlId)
    : m_parent(parent), m_blockSize(blockSize), m_initialRows(initialRows), m_position(position) {
    m_group = new CStatusDataItem(m_parent->AllocateID(), metadataId, controlId, ItemGroup,
                                  position, m_parent, m_parent->GetStatusChangeNotifier());
    CStatusDataItem* groups = Collection(id_GroupCollection);
    CStatusDataItem* controls = Collection(id_ControlCollection);
    groups->AddSubItem(m_group);
    if (controlId != 0) controls->AddSubItem(m_group);
    m_parent->AddSubItem(m_group, m_group->GetIndex());
    for (std::uint64_t k = 0; k < initialRows; ++k) AddRow(std::string());
}

CStatusDataItem* CStatusList::Collection(std::uint64_t id) {
    CStatusDataItem* collection = m_parent->GetSubItem(id, true);
    if (collection == nullptr) {
        collection = new CStatusDataItem(id, 0, 0, ItemGroup, m_position, m_parent,
                                         m_parent->GetStatusChangeNotifier());
        m_parent->AddSubItem(collection, id);
    }
    return collection;
}

void CStatusList::AddRow(const std::string& text) {
    const std::uint64_t id = m_parent->AllocateID();
    auto* row = new CStatusDataItem(id, 0xFFFF, 0, Other, m_position, m_parent,
                                    m_parent->GetStatusChangeNotifier());
    m_parent->AddSubItem(row, id);
    m_group->AddSubItem(row);
    row->SetData(text, true, false);
    m_rows[m_texts.size()] = id;
    m_texts.push_back(text);
}

void CStatusList::UpdateListImpl(const std::string& text, std::uint64_t position) {
    if (position < m_texts.size()) {
        if (text == m_texts[position]) return;
        auto row = m_rows.find(position);
        if (row == m_rows.end()) return;
        if (CStatusDataItem* item = m_parent->GetSubItem(row->second, false))
            item->SetData(text, true, false);
        m_texts[position] = text;
        return;
    }
    // A new block: the first new row takes the text, the others start empty.
    const std::uint64_t block = m_blockSize == 0 ? 1 : m_blockSize;
    for (std::uint64_t k = 0; k < block; ++k) AddRow(k == 0 ? text : std::string());
}

void CStatusList::ClearRowsFrom(std::size_t first) {
    for (std::size_t position = first; position < m_texts.size(); ++position) {
        if (m_texts[position].empty()) continue;
        m_texts[position].clear();
        auto row = m_rows.find(position);
        if (row == m_rows.end()) continue;
        if (CStatusDataItem* item = m_parent->GetSubItem(row->second, false))
            item->SetData(std::string(), true, false);
    }
}

void CStatusList::UpdateList(const std::vector<std::string>& lines) {
    for (std::size_t k = 0; k < lines.size(); ++k) UpdateListImpl(lines[k], k);
    ClearRowsFrom(lines.size());
}

void CStatusList::UpdateList(const qz::TValDlist<qz::QZString>& lines) {
    std::size_t position = 0;
    for (const qz::QZString& line : lines) UpdateListImpl(line.data(), position++);
    ClearRowsFrom(position);
}

void CStatusList::RemoveItems() {
    const std::size_t count = m_texts.size();
    if (m_blockSize == 0 || count < m_blockSize) return;
    for (std::size_t position = count; position-- > count - m_blockSize;) {
        auto row = m_rows.find(position);
        if (row != m_rows.end()) {
            if (CStatusDataItem* item = m_parent->GetSubItem(row->second, true)) {
                if (m_group->ContainsValue(item)) m_group->RemoveSubItem(item);
                m_parent->RemoveSubItemAndNotify(item);
            }
            m_rows.erase(row);
        }
        m_texts.pop_back();
    }
}

}  // namespace nvlstatus
