#pragma once

// nvlstatus::CStatusList publishes a list of text lines as status items under a parent: one list
// group (filed in the parent's group collection 131, and in its control collection 132 when it
// has a control ID) and one string item per row. Each UpdateList hands over the whole list; only
// rows whose text changed are set (and so notified), the list grows by blocks of rows, and rows
// the new list no longer fills are cleared to the empty string. Rows created by the constructor
// take lines like the rows of later blocks.
//
// The parent owns the group and the rows; the list refers to them (copies share them) and
// leaves them in the tree when destroyed. Used on the tree's thread.

#include <PlexaroCore/StatusDataItem.h>

#include <Strandel/QZString.h>
#include <Strandel/QZValDlist.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace nvlstatus {

class CStatusList {
public:
    CStatusList(CStatusDataItem* parent, EHierarchyPosition position, std::uint64_t blockSize,
                std::uint64_t initialRows, std::uint16_t metadataId, std::uint16_t controlId);
    CStatusList(const CStatusList&) = default;
    CStatusList& operator=(const CStatusList&) = default;
    virtual ~CStatusList() = default;

    // The first line goes to row 0.
    void UpdateList(const std::vector<std::string>& lines);
    void UpdateList(const qz::TValDlist<qz::QZString>& lines);

    CStatusDataItem* GetListGroup() const { return m_group; }
    std::size_t GetRowCount() const { return m_texts.size(); }

protected:
    void UpdateListImpl(const std::string& text, std::uint64_t position);
    // Removes the last block of rows (nothing when fewer rows are held).
    void RemoveItems();

private:
    void AddRow(const std::string& text);
    void ClearRowsFrom(std::size_t first);
    CStatusDataItem* Collection(std::uint64_t id);

    CStatusDataItem* m_parent;
    CStatusDataItem* m_group = nullptr;
    std::vector<std::string> m_texts;
    std::uint64_t m_blockSize;
    std::map<std::uint64_t, std::uint64_t> m_rows;
    std::uint64_t m_initialRows;
    EHierarchyPosition m_position;
};

}  // namespace nvlstatus
