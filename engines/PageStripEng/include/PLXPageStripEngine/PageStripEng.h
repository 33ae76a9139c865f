#pragma once

// The page strip engine: page groups (one definition applied to a set of named pages), one
// page image per page and the state of every group on every page. Each update of a page is
// written into its image, and only the regions, labels and naming cells it touched are
// stripped again; record additions, removals and field values go to the caller's sink.
//
// Definitions are outside input: a group whose definition cannot be read, whose name is taken,
// or whose page size differs from a group already on one of its pages is refused with an error
// line, and the process runs on. Page names that would leave the image folder ("/" or "..")
// are refused. Nothing here locks: an engine is used by one thread (the handler's event loop
// or a tool's GUI thread). The extract rule registry must be initialised first.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "PLXPageStripEngine/NameBuilder.h"
#include "PLXPageStripEngine/PageImage.h"
#include "PLXPageStripEngine/PageStripDef.h"
#include "PLXPageStripEngine/PageStripSink.h"
#include "PLXPageStripEngine/RegionStripper.h"

class CPageGroup;

// The names one region yields on one page, as last computed.
struct CRegionNameCache {
    CTextVec records;
    CTextVec fields;
    int valid = 0;
    // The text of each label cell of the region (by coverage) when last seen, so that a label
    // rewritten with its old text does not recompute the page's names.
    CTextVec labelTexts;
    std::vector<char> labelSeen;
};

// The state of one group on one page.
class CPageStripData {
public:
    // Reads every naming cell of the group's definition from the image at once.
    CPageStripData(CPageGroup* group, CPageImage* image);
    ~CPageStripData();
    CPageStripData(const CPageStripData&) = delete;
    CPageStripData& operator=(const CPageStripData&) = delete;

    CPageGroup* GetPageGroup() const { return m_group; }
    CPageImage* GetPageImage() const { return m_image; }
    CNamingCellStripper* FindNamingCellStripper(int id) const;
    CTextSet& GetRecordNames() { return m_recordNames; }
    // The name cache of the group's region stripper number index.
    CRegionNameCache& GetNameCache(size_t index) { return m_nameCaches[index]; }

private:
    CPageGroup* m_group;
    CPageImage* m_image;
    CTextSet m_recordNames;
    std::vector<std::unique_ptr<CNamingCellStripper>> m_namingCells;
    std::vector<CRegionNameCache> m_nameCaches;
};

// Every group that strips one page, all of one size.
class CPageStripDataList {
public:
    CPageStripDataList() = default;
    CPageStripDataList(const CPageStripDataList&) = delete;
    CPageStripDataList& operator=(const CPageStripDataList&) = delete;

    // False (logged) when the group's page size differs from the list's.
    bool Append(CPageImage* image, CPageGroup* group);
    // Removes the group's strip data; true when the list is then empty.
    bool RemoveGroup(CPageGroup* group);
    const std::vector<std::unique_ptr<CPageStripData>>& GetPageStripDataList() const {
        return m_data;
    }
    uint64_t GetRows() const { return m_rows; }
    uint64_t GetCols() const { return m_cols; }
    // The delta reused by every update of this page.
    CPageDelta& GetDelta() { return *m_delta; }

private:
    std::vector<std::unique_ptr<CPageStripData>> m_data;
    uint64_t m_rows = 0;
    uint64_t m_cols = 0;
    std::unique_ptr<CPageDelta> m_delta;
};

class CPageGroup {
public:
    // Prepares the definition (a failure is logged and the group used as it stands) and
    // builds the region strippers and naming cell coverages. With ownsDefinition the group
    // destroys the definition.
    CPageGroup(const qz::QZString& name, CPageStripDef* definition, int ownsDefinition);
    ~CPageGroup();
    CPageGroup(const CPageGroup&) = delete;
    CPageGroup& operator=(const CPageGroup&) = delete;

    void AddPage(const char* page);
    const char* GetName() const { return m_name.data(); }
    CPageStripDef* GetPSD() const { return m_def; }
    int GetRows() const { return m_def->GetHeight(); }
    int GetCols() const { return m_def->GetWidth(); }
    uint64_t GetPageCount() const { return m_pages.size(); }
    const qz::QZString& GetPageName(uint64_t index) const { return PSAt(m_pages, index); }
    const std::vector<std::unique_ptr<CRegionStripper>>& GetRegionStrippers() const {
        return m_strippers;
    }

    // Strips one update of one page.
    void OnUpdate(CPageStripData* data, CPageDelta* delta, IPageStripSink* sink);
    // Appends each field name the page yields once (out is not emptied).
    void GetFieldNames(CPageStripData* data, CTextVec& out);

private:
    void BuildStrippers();
    void BuildNamingCellCoverage();
    int ProcessNamingCellChanges(CPageStripData* data, CPageDelta* delta);
    void SyncNames(CPageStripData* data, IPageStripSink* sink);
    int IncRef(const qz::QZString& name);
    int DecRef(const qz::QZString& name);

    qz::QZString m_name;
    CPageStripDef* m_def;
    int32_t m_ownsDef;
    std::vector<std::unique_ptr<CRegionStripper>> m_strippers;
    std::vector<std::unique_ptr<CNamingCellCoverage>> m_coverages;
    std::unordered_map<qz::QZString, int32_t, CQZStringHash> m_counts;
    CTextVec m_pages;
    int32_t m_namesPending = 0;
};

class CPageStripEng {
public:
    CPageStripEng();
    ~CPageStripEng();
    CPageStripEng(const CPageStripEng&) = delete;
    CPageStripEng& operator=(const CPageStripEng&) = delete;

    // Adds a group from its configuration and registers its pages. Returns the group's
    // definition (owned by the group, valid until it is dropped), or null when the group is
    // refused (logged): unreadable definition, name taken, or a page size conflict.
    const CPageStripDef* AddPageGroupConfiguration(const char* group, const std::string& cfgName,
                                                   const std::string& cfgText,
                                                   const std::vector<std::string>& pages, int flag);
    // Deregisters the group from its pages and destroys it; the sink hears nothing. A page
    // left without groups is forgotten and its image file removed.
    void DropPageGroup(const char* group);
    // 0 when the page is not known; otherwise applies the update (or PAGE_UPDATE_REFRESH),
    // strips what it touched and returns 1.
    int ApplyPageUpdate(const char* page, IPageUpdate* update, IPageStripSink* sink);
    void RefreshAll(IPageStripSink* sink);
    int IsPageKnown(const char* page) const;
    // Writes "PAGE\t<name>", one "ROW_<n>\t<text>" per row and an empty line per known page.
    int DumpPageImages(const char* path) const;
    const CTextVec& GetPages() const { return m_pageList; }

private:
    CPageGroup* AddPageGroup(const char* group, CPageStripDef* def);
    void RegisterPage(const char* group, const char* page);
    void DeregisterPage(CPageGroup* group, const char* page);

    std::unordered_map<std::string, std::unique_ptr<CPageStripDataList>> m_pages;
    std::unordered_map<std::string, std::unique_ptr<CPageImage>> m_images;
    std::unordered_map<std::string, std::unique_ptr<CPageGroup>> m_groups;
    CTextVec m_pageList;
};
