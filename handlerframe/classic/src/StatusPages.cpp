#include "StatusPages.h"

#include <Brantel/BTLLogging.h>
#include <Brantel/BTLStringUtils.h>
#include <PlexaroCore/StatusDataItem.h>
#include <PlexaroCore/StatusManager.h>

namespace nvlclassic::impl {

namespace {
constexpr std::uint16_t c_pageMetadataId = 113;
constexpr std::uint16_t c_rowMetadataId = 116;
constexpr std::uint64_t c_namingId = 133;
}  // namespace

std::vector<std::string> SplitStatusLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) lines.emplace_back(text, start, end - start);
        start = end + 1;
    }
    return lines;
}

CStatusPages::CStatusPages(CHXBGHandler& owner, nvlstatus::CStatusManager* manager)
    : m_owner(owner), m_manager(manager) {}

CStatusPages::~CStatusPages() {
    if (m_manager != nullptr && m_manager->GetStatusRoot() != nullptr) {
        for (Page& page : m_pages) m_manager->DeregisterGroup(page.item);
    }
}

nvlstatus::CStatusDataItem& CStatusPages::Root() {
    if (m_manager != nullptr && m_manager->GetStatusRoot() != nullptr) {
        return *m_manager->GetStatusRoot();
    }
    if (!m_ownRoot) {
        m_ownRoot = std::make_unique<nvlstatus::CStatusDataItem>(
            0, 0, 0, nvlstatus::Handler, nvlstatus::posHandler, nullptr, nullptr);
    }
    return *m_ownRoot;
}

void CStatusPages::Create(const StatusPageDef& def) {
    nvlstatus::CStatusDataItem& root = Root();
    Page page;
    const nvlstatus::EHierarchyPosition parentPosition = root.GetHierarchyPosition();
    nvlstatus::EHierarchyPosition position = nvlstatus::posUnknown;
    if (parentPosition == nvlstatus::posHandler) {
        position = nvlstatus::posHandlerSubItem;
    } else if (parentPosition == nvlstatus::posRecordSet) {
        position = nvlstatus::posRecordSetSubItem;
    } else {
        btl::LogWarn("Unable to create status page, unknown parent type");
    }
    nvlstatus::CStatusChangeNotifier* notifier = root.GetStatusChangeNotifier();
    const std::uint64_t pageId = root.AllocateID();
    page.id = static_cast<std::int64_t>(pageId);
    page.item = new nvlstatus::CStatusDataItem(pageId, c_pageMetadataId, 0, nvlstatus::ItemGroup,
                                               position, &root, notifier);
    page.item->SetData(def.name != nullptr ? def.name : "", false);
    if (m_manager != nullptr && m_manager->GetStatusRoot() == &root) {
        m_manager->RegisterGroup(page.item);
    } else {
        root.AddSubItem(page.item, pageId);
    }
    const std::int32_t rows = def.rows > 0 ? def.rows : 0;
    for (std::int32_t i = 0; i < rows; ++i) {
        const std::uint64_t rowId = root.AllocateID();
        auto* row = new nvlstatus::CStatusDataItem(rowId, c_rowMetadataId, 0, nvlstatus::Other,
                                                   nvlstatus::posClassicPageRow, &root, notifier);
        row->SetData(std::string(), false);
        root.AddSubItem(row, rowId);
        page.item->AddSubItem(row);
        auto* naming = new nvlstatus::CStatusDataItem(c_namingId, 0, 0, nvlstatus::Naming,
                                                      nvlstatus::posNaming, row, notifier);
        std::string name;
        btl::FormatString(name, "%d_%d", static_cast<int>(pageId), static_cast<int>(rowId));
        naming->SetData(name, true);
        row->AddSubItem(naming, c_namingId);
        page.rows.push_back(row);
    }
    page.texts.resize(static_cast<std::size_t>(rows));
    m_pages.push_back(std::move(page));
}

void CStatusPages::Refresh() {
    if (m_counter < 3) {
        ++m_counter;
        return;
    }
    m_counter = 0;
    for (std::size_t i = 0; i < m_pages.size(); ++i) {
        Page& page = m_pages[i];
        qz::QZString text;
        m_owner.OnGetStatusPage(static_cast<int>(i), text);
        const std::vector<std::string> lines =
            SplitStatusLines(std::string(text.data(), text.length()));
        for (std::size_t j = 0; j < lines.size() && j < page.rows.size(); ++j) {
            if (lines[j] == page.texts[j]) continue;
            page.rows[j]->SetData(lines[j], true);
            page.texts[j] = lines[j];
        }
    }
}

nvlstatus::CStatusDataItem* CStatusPages::GetPageItem(std::size_t index) const {
    return index < m_pages.size() ? m_pages[index].item : nullptr;
}

}  // namespace nvlclassic::impl
