// The engine: page groups, their pages and images, and the path of one update.

#include "PLXPageStripEngine/PageStripEng.h"

#include <Brantel/BTLLogging.h>

#include <cstdio>

#include "PLXPageStripEngine/PageStripEngCfg.h"

namespace {
std::string Key(const char* s) {
    return s != nullptr ? std::string(s) : std::string();
}

// A page name becomes part of an image file name: it must not leave the image folder.
bool IsSafePageName(const std::string& name) {
    return name.find('/') == std::string::npos && name.find("..") == std::string::npos;
}
}  // namespace

CPageStripEng::CPageStripEng() = default;

CPageStripEng::~CPageStripEng() {
    m_pages.clear();
    m_images.clear();
    m_groups.clear();
}

const CPageStripDef* CPageStripEng::AddPageGroupConfiguration(const char* group,
                                                              const std::string& cfgName,
                                                              const std::string& cfgText,
                                                              const std::vector<std::string>& pages,
                                                              int flag) {
    CPageStripEngCfg cfg(cfgName, cfgText, pages, flag);
    CPageStripDef* def = cfg.GetPSD();
    if (def == nullptr) {
        btl::LogErr("Page stripping engine unable to destream configuration for page group [%s]",
                    group);
        return nullptr;
    }
    if (m_groups.count(Key(group))) {
        btl::LogErr(
            "Page stripping engine: page group [%s] already exists; the new "
            "configuration is refused",
            group);
        return nullptr;
    }
    for (uint64_t i = 0; i < cfg.GetPageCount(); ++i) {
        auto it = m_pages.find(cfg.GetPage(i).data());
        if (it == m_pages.end() || it->second->GetPageStripDataList().empty()) continue;
        if (it->second->GetRows() != static_cast<uint64_t>(def->GetHeight()) ||
            it->second->GetCols() != static_cast<uint64_t>(def->GetWidth())) {
            btl::LogErr(
                "Page stripping engine: page group [%s] of %d rows by %d columns cannot "
                "share page [%s] of %d rows by %d columns; the group is refused",
                group, def->GetHeight(), def->GetWidth(), cfg.GetPage(i).data(),
                static_cast<int>(it->second->GetRows()), static_cast<int>(it->second->GetCols()));
            return nullptr;
        }
    }
    AddPageGroup(group, def);
    cfg.Detach();
    for (uint64_t i = 0; i < cfg.GetPageCount(); ++i) RegisterPage(group, cfg.GetPage(i).data());
    return def;
}

CPageGroup* CPageStripEng::AddPageGroup(const char* group, CPageStripDef* def) {
    auto g = std::make_unique<CPageGroup>(qz::QZString(group), def, 1);
    CPageGroup* raw = g.get();
    m_groups[Key(group)] = std::move(g);
    return raw;
}

void CPageStripEng::RegisterPage(const char* group, const char* page) {
    auto git = m_groups.find(Key(group));
    if (git == m_groups.end()) {
        btl::LogErr("Attempt to register page [%s] with unknown page group [%s]", page, group);
        return;
    }
    const std::string name = Key(page);
    if (!IsSafePageName(name)) {
        btl::LogErr(
            "Page stripping engine: page name [%s] of page group [%s] may not contain "
            "\"/\" or \"..\"; the page is refused",
            page, group);
        return;
    }
    CPageGroup* g = git->second.get();
    auto& image = m_images[name];
    if (!image)
        image = std::make_unique<CPageImage>(qz::QZString(page), g->GetRows(), g->GetCols());
    auto& list = m_pages[name];
    if (!list) {
        list = std::make_unique<CPageStripDataList>();
        m_pageList.emplace_back(page);
    }
    for (const auto& data : list->GetPageStripDataList())
        if (data->GetPageGroup() == g) {
            // Stripping the page twice would send every value twice.
            btl::LogWarn(
                "Page stripping engine: page [%s] is listed more than once for page "
                "group [%s]; it is stripped once",
                page, group);
            return;
        }
    if (list->Append(image.get(), g)) g->AddPage(page);
}

void CPageStripEng::DropPageGroup(const char* group) {
    auto it = m_groups.find(Key(group));
    if (it == m_groups.end()) {
        btl::LogErr("Page Stripping Engine unable to drop page group [%s] - page group not found",
                    group);
        return;
    }
    std::unique_ptr<CPageGroup> g = std::move(it->second);
    m_groups.erase(it);
    for (uint64_t i = 0; i < g->GetPageCount(); ++i)
        DeregisterPage(g.get(), g->GetPageName(i).data());
}

void CPageStripEng::DeregisterPage(CPageGroup* group, const char* page) {
    auto it = m_pages.find(Key(page));
    if (it == m_pages.end()) return;
    if (!it->second->RemoveGroup(group)) return;
    m_pages.erase(it);
    auto img = m_images.find(Key(page));
    if (img != m_images.end()) {
        img->second->GetData()->SetRemoveFileOnDestroy();
        m_images.erase(img);
    }
}

int CPageStripEng::ApplyPageUpdate(const char* page, IPageUpdate* update, IPageStripSink* sink) {
    const std::string name = Key(page);
    auto it = m_pages.find(name);
    if (it == m_pages.end() || update == nullptr) return 0;
    auto img = m_images.find(name);
    if (img == m_images.end()) {
        btl::LogFatal("LOGIC ERROR: Page image not found for known page [%s]", page);
        return 0;
    }
    CPageStripDataList& list = *it->second;
    CPageDelta& delta = list.GetDelta();
    delta.Clear();
    img->second->ApplyUpdate(update, delta);
    for (const auto& data : list.GetPageStripDataList())
        data->GetPageGroup()->OnUpdate(data.get(), &delta, sink);
    return 1;
}

void CPageStripEng::RefreshAll(IPageStripSink* sink) {
    // A copy: the list cannot change during the walk, but the names must stay valid.
    const CTextVec pages = m_pageList;
    for (const auto& p : pages) ApplyPageUpdate(p.data(), PAGE_UPDATE_REFRESH, sink);
}

int CPageStripEng::IsPageKnown(const char* page) const {
    return m_pages.count(Key(page)) ? 1 : 0;
}

int CPageStripEng::DumpPageImages(const char* path) const {
    FILE* f = std::fopen(path, "wb");
    if (f == nullptr) return 0;
    for (const auto& p : m_pageList) {
        auto it = m_images.find(std::string(p.data(), p.length()));
        if (it == m_images.end()) continue;
        const CPageImage& image = *it->second;
        std::fprintf(f, "PAGE\t%s\n", p.data());
        for (int r = 0; r < image.GetRows(); ++r) {
            qz::QZString row;
            image.GetExtract(r, 0, image.GetCols(), row);
            std::fprintf(f, "ROW_%d\t", r + 1);
            std::fwrite(row.data(), 1, row.length(), f);
            std::fputc('\n', f);
        }
        std::fputc('\n', f);
        std::fflush(f);
    }
    std::fclose(f);
    return 1;
}
