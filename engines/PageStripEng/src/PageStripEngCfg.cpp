// The page stripping configuration of one page group.

#include "PLXPageStripEngine/PageStripEngCfg.h"

#include <Brantel/BTLException.h>
#include <Brantel/BTLLogging.h>
#include <Brantel/BTLString.h>
#include <Strandel/QZFileDevices.h>
#include <Strandel/QZMemDevices.h>
#include <Strandel/QZStreams.h>

#include <cstdio>

#include "PLXPageStripEngine/PageImage.h"
#include "PLXPageStripEngine/PageStripDefStream.h"
#include "PLXPageStripEngine/PageStripEng.h"
#include "PLXPageStripEngine/PageStripSink.h"

CPageStripEngCfg::CPageStripEngCfg(const std::string& name, const std::string& definitionText,
                                   const std::vector<std::string>& pages, int flag)
    : m_flag(flag), m_name(name.c_str(), name.size()) {
    for (const auto& p : pages) m_pages.emplace_back(p.c_str(), p.size());
    if (definitionText.empty()) return;
    CPageStripDef* def = nullptr;
    try {
        CPageStripDef::fromString(def, qz::QZString(definitionText.data(), definitionText.size()));
    } catch (const std::exception& e) {
        std::string text = "Failed to load page stripping definition - [";
        text += e.what();
        text += "].";
        m_error = text.c_str();
        btl::LogErr("%s", text.c_str());
        return;
    }
    if (def == nullptr) {
        m_error = kPageStripNewerVersionText;
        btl::LogErr("%s", kPageStripNewerVersionText);
        return;
    }
    m_def.reset(def);
    GetFields();
}

CPageStripEngCfg::~CPageStripEngCfg() = default;

int CPageStripEngCfg::ImportPSD(const char* path) {
    m_def.reset();
    m_name = "Unknown";
    qz::CFileReader reader(path, qz::eShareNone);
    if (!reader.IsValid()) {
        m_error = "Unable to open file";
        return 0;
    }
    CPageStripDef* def = nullptr;
    try {
        qz::CBinaryInputStream in(&reader);
        in >> def;
    } catch (const std::exception& e) {
        btl::LogErr("Unable to read page stripping definition file %s: %s", path, e.what());
        m_error = "Unable to open file";
        return 0;
    }
    if (def == nullptr) {
        m_error = kPageStripNewerVersionText;
        btl::LogErr("%s: %s", path, kPageStripNewerVersionText);
        return 0;
    }
    m_def.reset(def);
    GetFields();
    const std::string p = path;
    const size_t slash = p.find_last_of("/\\");
    const size_t dot = p.rfind('.');
    if (slash != std::string::npos && dot != std::string::npos && slash < dot)
        m_name = p.substr(slash + 1, dot - slash - 1).c_str();
    return 1;
}

int CPageStripEngCfg::ExportPSD(const char* path) {
    if (!m_def) {
        m_error = "Invalid page stripping format";
        return 0;
    }
    const std::string temp = std::string(path) + ".tmp";
    {
        qz::CFileWriter writer(temp.c_str(), qz::eCreateAlways, qz::eShareNone);
        if (!writer.IsValid()) {
            m_error = "Unable to open file";
            return 0;
        }
        qz::CBinaryOutputStream out(writer);
        out << *m_def;
    }
    if (std::rename(temp.c_str(), path) != 0) {
        std::remove(temp.c_str());
        m_error = "Unable to open file";
        return 0;
    }
    return 1;
}

void CPageStripEngCfg::ToString(qz::QZString& text, std::string& name,
                                std::vector<std::string>& pages) const {
    if (m_def) m_def->toString(text);
    name.assign(m_name.data(), m_name.length());
    for (const auto& p : m_pages) pages.emplace_back(p.data(), p.length());
}

void CPageStripEngCfg::GetFields() {
    if (!m_def || !m_flag) return;
    CPSDError err;
    if (!m_def->Prepare(err)) {
        m_error = err.GetText();
        return;
    }
    CTextVec rows = m_def->GetImgVec();
    // The sample image may be ragged or short; the preview needs full rows of the page width.
    rows.resize(static_cast<size_t>(m_def->GetHeight()));
    for (auto& r : rows) r.resize(static_cast<size_t>(m_def->GetWidth()));
    CPageImage image(rows);
    CPageDelta delta(image.GetRows(), image.GetCols());
    delta.SetRangeDirty(0, 0, image.GetCols(), image.GetRows());
    CPageGroup group("getfld", m_def.get(), 0);
    CPageStripData data(&group, &image);
    CPageStripSink sink;
    group.OnUpdate(&data, &delta, &sink);
    m_fields.clear();
    CTextVec names;
    group.GetFieldNames(&data, names);
    m_fields = names;
}
