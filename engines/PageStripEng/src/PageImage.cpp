// Page images: the text of one page, persisted in a mapped file or held in memory.

#include <Brantel/BTLLogging.h>
#include <Brantel/BTLProcessUtils.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "PLXPageStripEngine/PageImage.h"

namespace {
std::string& PersistDirStorage() {
    static std::string dir;
    return dir;
}
}  // namespace

void CPageImageData::SetPersistDir(const char* folder) {
    std::string dir = folder != nullptr ? folder : "";
    for (char& c : dir)
        if (c == '\\') c = '/';
    PersistDirStorage() = dir;
}

std::string CPageImageData::GetPersistDir() {
    if (PersistDirStorage().empty()) return std::string(btl::GetInstallRootPath()) + "/PageImages";
    return PersistDirStorage();
}

CPageImageData::CPageImageData(const char* pageName, int rows, int columns, int persisted)
    : m_size(rows * columns), m_rows(rows), m_columns(columns) {
    if (persisted) {
        const std::string name = pageName != nullptr ? pageName : "";
        if (name.find('/') != std::string::npos || name.find("..") != std::string::npos) {
            btl::LogErr(
                "Page stripping error: page name [%s] cannot name an image file; the "
                "image is kept in memory",
                name.c_str());
        } else {
            const std::string dir = GetPersistDir();
            std::error_code ec;
            std::filesystem::create_directories(dir, ec);
            m_path = dir + "/" + std::to_string(::getpid()) + "_" + name + ".img";
            // A file left by an earlier process of the same ID holds nothing of ours.
            std::filesystem::remove(m_path, ec);
            m_persist = std::make_unique<CPersistMemory>();
            if (m_persist->Alloc(m_path.c_str(), m_size, 1) >= 0) {
                m_persisted = 1;
                m_text = m_persist->GetData();
            } else {
                m_persist.reset();
                m_path.clear();
            }
        }
    }
    if (!m_persisted) {
        m_memory.resize(static_cast<size_t>(m_size));
        m_text = m_memory.data();
    }
    std::memset(m_text, ' ', static_cast<size_t>(m_size));
}

CPageImageData::~CPageImageData() {
    if (!m_persist) return;
    m_persist->Flush();
    m_persist->Free();
    if (m_removeFile) {
        std::error_code ec;
        std::filesystem::remove(m_path, ec);
    }
}

int CPageImageData::SetRowData(int row, int column, const qz::QZString& text) {
    const int64_t length = static_cast<int64_t>(text.length());
    if (row < 0 || column < 0 || row >= m_rows || column + length > m_columns) {
        btl::LogErr(
            "Page stripping error: CPageImageData::SetRowData( %d, %d, \"%s\" ) out of "
            "bounds",
            row, column, text.data());
        return 0;
    }
    std::memcpy(m_text + static_cast<size_t>(row) * m_columns + column, text.data(),
                static_cast<size_t>(length));
    return 1;
}

int CPageImageData::GetRowData(int row, int column, int length, qz::QZString& out) const {
    if (row < 0 || column < 0 || length < 0 || row >= m_rows ||
        int64_t{column} + length > m_columns) {
        btl::LogDbg("GetRowData out of bounds");
        return 0;
    }
    out = qz::QZString(
        reinterpret_cast<const char*>(m_text) + static_cast<size_t>(row) * m_columns + column,
        static_cast<size_t>(length));
    return 1;
}

CPageImage::CPageImage(const qz::QZString& pageName, int rows, int columns)
    : m_name(pageName),
      m_rows(rows),
      m_columns(columns),
      m_data(std::make_unique<CPageImageData>(pageName.data(), rows, columns, 1)) {}

CPageImage::CPageImage(const CTextVec& rows) : m_name("[preview]") {
    if (rows.empty()) throw qz::QZBoundsErr();
    m_rows = static_cast<int32_t>(rows.size());
    m_columns = static_cast<int32_t>(rows[0].length());
    m_data = std::make_unique<CPageImageData>(m_name.data(), m_rows, m_columns, 0);
    for (size_t i = 0; i < rows.size(); ++i) m_data->SetRowData(static_cast<int>(i), 0, rows[i]);
}

void CPageImage::ApplyUpdate(IPageUpdate* update, CPageDelta& delta) {
    if (update == PAGE_UPDATE_REFRESH) {
        delta.SetRangeDirty(0, 0, m_columns, m_rows);
        return;
    }
    qz::QZString text;
    while (update->MoveNext()) {
        int row = 0, column = 0;
        text = qz::QZString();
        if (!update->GetFragment(row, column, text)) continue;
        m_data->SetRowData(row, column, text);
        delta.SetRangeDirty(column, row, static_cast<int>(text.length()));
    }
}
