#pragma once

// The page stripping configuration of one page group: a name, the definition read from its
// text form, the page names and, when built with the field-list flag, the field names that
// stripping the definition's own sample page yields.
//
// Definitions are outside input: a truncated, malformed or newer-version text never throws
// out of the constructor and never ends the process; the configuration is then left without
// a definition, its error text says why and an error line is logged. The configuration owns
// its definition until Detach. Used by one thread at a time.

#include <memory>
#include <string>
#include <vector>

#include "PLXPageStripEngine/PageStripDef.h"

// The error text of a definition made by newer tools.
inline constexpr const char* kPageStripNewerVersionText =
    "Page stripping configuration version was created using a newer version of the "
    "configuration tools. Please ensure that the server's version is the same as the "
    "configuration tools' version. Please contact technical support.";

class CPageStripEngCfg {
public:
    CPageStripEngCfg(const std::string& name, const std::string& definitionText,
                     const std::vector<std::string>& pages, int flag);
    ~CPageStripEngCfg();
    CPageStripEngCfg(const CPageStripEngCfg&) = delete;
    CPageStripEngCfg& operator=(const CPageStripEngCfg&) = delete;

    const char* GetName() const { return m_name.data(); }
    const char* GetError() const { return m_error.data(); }
    CPageStripDef* GetPSD() const { return m_def.get(); }
    // Forgets the definition; whoever took it with GetPSD owns it now.
    void Detach() { (void)m_def.release(); }

    void AddPage(const char* page) { m_pages.emplace_back(page); }
    void ClearPages() { m_pages.clear(); }
    uint64_t GetPageCount() const { return m_pages.size(); }
    const qz::QZString& GetPage(uint64_t index) const { return PSAt(m_pages, index); }
    uint64_t GetFieldCount() const { return m_fields.size(); }
    const qz::QZString& GetField(uint64_t index) const { return PSAt(m_fields, index); }

    // Loads a ".PageStripDef" file; 1 on success. The name becomes the file's base name.
    int ImportPSD(const char* path);
    // Writes the held definition to a file (through a temporary file and a rename); 1 on
    // success.
    int ExportPSD(const char* path);
    // The definition's text form, the name, and the page names appended to pages. A
    // definition must be held.
    void ToString(qz::QZString& text, std::string& name, std::vector<std::string>& pages) const;

private:
    void GetFields();

    int32_t m_flag;
    qz::QZString m_name;
    std::unique_ptr<CPageStripDef> m_def;
    CTextVec m_pages;
    CTextVec m_fields;
    qz::QZString m_error;
};
