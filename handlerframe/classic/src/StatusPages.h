#pragma once

// The status pages of a classic handler: each page is a status group under the status root
// with a fixed number of row items; the handler fills the rows' text through OnGetStatusPage,
// asked on the first timer tick and every fourth tick after it. A row's item changes (and is
// notified) only when its text changed.
//
// Threads: the handler's event-loop thread.

#include <PlexaroClassicAdapter/HXBGHandler.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace nvlstatus {
class CStatusDataItem;
class CStatusManager;
}  // namespace nvlstatus

namespace nvlclassic::impl {

class CStatusPages {
public:
    // Pages go under `manager`'s status root. Without a manager the pages keep a root item of
    // their own, so that their rows still exist for GetHandlerStatusPage.
    CStatusPages(CHXBGHandler& owner, nvlstatus::CStatusManager* manager);
    ~CStatusPages();
    CStatusPages(const CStatusPages&) = delete;
    CStatusPages& operator=(const CStatusPages&) = delete;

    // Creates and registers one page. A negative row count makes a page without rows.
    void Create(const StatusPageDef& def);
    // One timer tick: asks for every page's text on the first tick and every fourth after it.
    void Refresh();
    nvlstatus::CStatusDataItem* GetPageItem(std::size_t index) const;
    std::size_t GetPageCount() const { return m_pages.size(); }

private:
    struct Page {
        nvlstatus::CStatusDataItem* item = nullptr;
        std::int64_t id = -1;
        std::vector<nvlstatus::CStatusDataItem*> rows;
        std::vector<std::string> texts;
    };

    nvlstatus::CStatusDataItem& Root();

    CHXBGHandler& m_owner;
    nvlstatus::CStatusManager* m_manager;
    std::unique_ptr<nvlstatus::CStatusDataItem> m_ownRoot;
    std::vector<Page> m_pages;
    std::uint16_t m_counter = 3;
};

// Splits `text` into its non-empty lines (line feed separated; a carriage return stays).
std::vector<std::string> SplitStatusLines(const std::string& text);

}  // namespace nvlclassic::impl
