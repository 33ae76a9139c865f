#pragma once

// Region formatters: the chain of small text rewriters that every formatted region applies, in
// order, to each value it writes (trim, data format, link, align, cut, pad), and the shared
// store of parsed format strings. Widths are display columns: bytes for ASCII values, UTF-8
// columns otherwise, with a QUTEX attribute code counting one column. No formatter throws:
// failures are logged and the value goes on unchanged. Event-loop thread only.

#include <PlexaroCore/FormatEngine.h>
#include <PlexaroCore/Value.h>

#include <Brantel/BTLSingleton.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace nvl::pagebuilder {

// The formatting settings of one region.
struct RegionFormat {
    char alignment = 'L';  // 'L', 'C' or 'R'
    bool truncateleft = false;
    bool strip = false;
    bool hyperlink = false;
    std::string format;      // empty: no data formatting
    std::int64_t width = 0;  // display columns; a negative width counts as 0
};

class IFormatter {
public:
    virtual ~IFormatter() = default;
    virtual void Format(nvldata::CValue& value) = 0;
};

using FormatterList = std::vector<std::shared_ptr<IFormatter>>;

// Empties `list`, then appends: strip, data format, link, alignment, left cut, right cut, pad.
void BuildFormatters(const RegionFormat& format, FormatterList& list);
void ApplyFormatters(const FormatterList& list, nvldata::CValue& value);

// Display width of the value's text; negative when it is not valid UTF-8.
std::int32_t CountValueColumns(const nvldata::CValue& value);
void ResizeValueColumns(nvldata::CValue& value, std::uint64_t columns);
void SubstrValueColumns(nvldata::CValue& value, std::uint64_t start, std::uint64_t count);

class CStripWS : public IFormatter {
public:
    void Format(nvldata::CValue& value) override;
};

class CDataFormatter : public IFormatter {
public:
    explicit CDataFormatter(const std::string& format);
    ~CDataFormatter() override;
    CDataFormatter(const CDataFormatter&) = delete;
    CDataFormatter& operator=(const CDataFormatter&) = delete;
    void Format(nvldata::CValue& value) override;

private:
    std::string m_format;
};

class CHyperlink : public IFormatter {
public:
    void Format(nvldata::CValue& value) override;
};

class CAlign : public IFormatter {
public:
    class CAlignment {
    public:
        virtual ~CAlignment() = default;
        virtual void Format(nvldata::CValue&) {}
    };
    class CCentre : public CAlignment {
    public:
        explicit CCentre(std::uint64_t width) : m_width(width) {}
        void Format(nvldata::CValue& value) override;

    private:
        std::uint64_t m_width;
    };
    class CRight : public CAlignment {
    public:
        explicit CRight(std::uint64_t width) : m_width(width) {}
        void Format(nvldata::CValue& value) override;

    private:
        std::uint64_t m_width;
    };

    explicit CAlign(const RegionFormat& format);
    void Format(nvldata::CValue& value) override { m_alignment->Format(value); }

private:
    std::unique_ptr<CAlignment> m_alignment;
};

class CTruncate : public IFormatter {
public:
    class CTruncation {
    public:
        virtual ~CTruncation() = default;
        virtual void Format(nvldata::CValue& value) = 0;
    };
    // Keeps the last `width` columns.
    class CLeft : public CTruncation {
    public:
        explicit CLeft(std::uint64_t width) : m_width(width) {}
        void Format(nvldata::CValue& value) override;

    private:
        std::uint64_t m_width;
    };
    // Keeps the first `width` columns.
    class CRight : public CTruncation {
    public:
        explicit CRight(std::uint64_t width) : m_width(width) {}
        void Format(nvldata::CValue& value) override;

    private:
        std::uint64_t m_width;
    };

    explicit CTruncate(const RegionFormat& format);
    explicit CTruncate(std::unique_ptr<CTruncation> truncation)
        : m_truncation(std::move(truncation)) {}
    void Format(nvldata::CValue& value) override { m_truncation->Format(value); }

private:
    std::unique_ptr<CTruncation> m_truncation;
};

class CPad : public IFormatter {
public:
    explicit CPad(std::uint64_t width) : m_width(width) {}
    void Format(nvldata::CValue& value) override;

private:
    std::uint64_t m_width;
};

// One parsed format engine per distinct format string, shared by reference count.
class CDataFormatManager : public btl::BTLSingleton<CDataFormatManager> {
public:
    CDataFormatManager() = default;
    void AddReference(const std::string& format);
    void RemoveReference(const std::string& format);
    void Format(const std::string& format, nvldata::CValue& value);

    // For tests: the reference count of a format string, 0 without an entry.
    std::uint64_t GetCount(const std::string& format) const;
    std::uint64_t GetEntryCount() const { return m_entries.size(); }

private:
    struct Entry {
        std::unique_ptr<nvldata::CFormatEngine> engine;
        std::uint64_t count = 0;
    };
    std::map<std::string, Entry> m_entries;
};

}  // namespace nvl::pagebuilder
