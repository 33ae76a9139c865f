// Code-page conversion through iconv. Windows code-page numbers are mapped to iconv names;
// wide text is wchar_t (UCS-4 on Linux) or char16_t (UTF-16 in host byte order).
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include <iconv.h>

#include "Brantel/BTLLogging.h"
#include "Brantel/BTLStringUtils.h"

namespace btl {
namespace {

std::atomic<unsigned int> g_ansiCodePage{1252};

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr const char* kUtf16Host = "UTF-16LE";
#else
constexpr const char* kUtf16Host = "UTF-16BE";
#endif
constexpr const char* kWcharName = "WCHAR_T";

class IconvHandle {
public:
    IconvHandle(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~IconvHandle() {
        if (ok()) iconv_close(cd_);
    }
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};

// How many input bytes an unconvertible sequence takes: one code unit, or a whole surrogate
// pair of UTF-16.
size_t SkipLength(const char* in, size_t left, size_t unit, bool utf16) {
    if (left < unit) return left;
    if (utf16 && left >= 4) {
        char16_t first;
        std::memcpy(&first, in, sizeof first);
        if (first >= 0xD800 && first <= 0xDBFF) return 4;
    }
    return unit;
}

void Append(std::string& out, size_t& used, std::string_view bytes) {
    if (out.size() - used < bytes.size()) out.resize(out.size() * 2 + bytes.size());
    std::memcpy(out.data() + used, bytes.data(), bytes.size());
    used += bytes.size();
}

// Converts `size` bytes from `from` to `to` into `out` (bytes). A sequence that is invalid,
// incomplete or that the target cannot hold becomes `replacement` (target bytes) and sets
// `replaced`. False when iconv has no such conversion.
bool Convert(const char* from, const char* to, const char* in, size_t size, size_t unit,
             std::string_view replacement, std::string& out, bool& replaced) {
    IconvHandle cd(to, from);
    if (!cd.ok()) return false;
    const bool utf16 = std::strcmp(from, kUtf16Host) == 0;
    out.assign(size * 2 + 16, '\0');
    size_t used = 0;
    char* inp = const_cast<char*>(in);  // iconv's signature; the input is not written
    size_t inLeft = size;
    bool flushing = false;  // the input is done; a null input flushes a stateful encoding
    for (;;) {
        char* outp = out.data() + used;
        size_t outLeft = out.size() - used;
        const size_t rc = flushing ? iconv(cd.get(), nullptr, nullptr, &outp, &outLeft)
                                   : iconv(cd.get(), &inp, &inLeft, &outp, &outLeft);
        const int err = errno;
        used = static_cast<size_t>(outp - out.data());
        if (rc != static_cast<size_t>(-1)) {
            if (flushing) break;
            if (inLeft == 0) flushing = true;
            continue;
        }
        if (err == E2BIG) {
            out.resize(out.size() * 2);
        } else if (!flushing && (err == EILSEQ || err == EINVAL)) {
            Append(out, used, replacement);
            replaced = true;
            const size_t skip = err == EINVAL ? inLeft : SkipLength(inp, inLeft, unit, utf16);
            inp += skip;
            inLeft -= skip;
            if (inLeft == 0) flushing = true;
        } else {
            break;
        }
    }
    out.resize(used);
    return true;
}

void LogUnavailable(unsigned int codePage) {
    LogErr("Unable to convert string.  Please ensure code page [%d] is installed",
           static_cast<int>(codePage));
}

template <class Wide>
void ToWide(const std::string& text, unsigned int codePage, Wide& out, const char* wideName) {
    if (text.empty()) {
        out.clear();
        return;
    }
    const typename Wide::value_type fffd = 0xFFFD;
    const std::string_view replacement(reinterpret_cast<const char*>(&fffd), sizeof fffd);
    std::string bytes;
    bool replaced = false;
    const std::string name = CodePageName(codePage);
    if (!Convert(name.c_str(), wideName, text.data(), text.size(), 1, replacement, bytes,
                 replaced)) {
        LogUnavailable(codePage);
        return;
    }
    out.assign(bytes.size() / sizeof(typename Wide::value_type), 0);
    std::memcpy(out.data(), bytes.data(), out.size() * sizeof(typename Wide::value_type));
}

template <class Wide>
void FromWide(const Wide& text, std::string& out, unsigned int codePage, char defaultChar,
              bool& usedDefault, const char* wideName) {
    usedDefault = false;
    if (text.empty()) {
        out.clear();
        return;
    }
    std::string converted;
    const std::string name = CodePageName(codePage);
    const size_t unit = sizeof(typename Wide::value_type);
    if (!Convert(wideName, name.c_str(), reinterpret_cast<const char*>(text.data()),
                 text.size() * unit, unit, std::string_view(&defaultChar, 1), converted,
                 usedDefault)) {
        LogUnavailable(codePage);
        return;
    }
    out.swap(converted);
}

}  // namespace

void SetAnsiCodePage(unsigned int codePage) {
    g_ansiCodePage.store(codePage == kCodePageAcp ? 1252 : codePage, std::memory_order_relaxed);
}

unsigned int GetAnsiCodePage() {
    return g_ansiCodePage.load(std::memory_order_relaxed);
}

std::string CodePageName(unsigned int codePage) {
    switch (codePage) {
        case 0:  // CP_ACP
        case 3:  // CP_THREAD_ACP
            return CodePageName(GetAnsiCodePage());
        case 1:  // CP_OEMCP
            return "CP437";
        case 2:  // CP_MACCP
        case 10000:
            return "MACINTOSH";
        case 10007:
            return "MAC-CYRILLIC";
        case 10029:
            return "MAC-CENTRALEUROPE";
        case 65000:
            return "UTF-7";
        case 65001:
            return "UTF-8";
        case 1200:
            return "UTF-16LE";
        case 1201:
            return "UTF-16BE";
        case 12000:
            return "UTF-32LE";
        case 12001:
            return "UTF-32BE";
        case 20127:
            return "ASCII";
        case 20866:
            return "KOI8-R";
        case 21866:
            return "KOI8-U";
        case 20932:
        case 51932:
            return "EUC-JP";
        case 51936:
            return "EUC-CN";
        case 51949:
            return "EUC-KR";
        case 50220:
        case 50221:
        case 50222:
            return "ISO-2022-JP";
        case 50225:
            return "ISO-2022-KR";
        case 54936:
            return "GB18030";
        default:
            break;
    }
    if (codePage >= 28591 && codePage <= 28599)
        return "ISO-8859-" + std::to_string(codePage - 28590);
    if (codePage == 28603 || codePage == 28605)
        return "ISO-8859-" + std::to_string(codePage - 28590);
    return "CP" + std::to_string(codePage);
}

void ToWideString(const std::string& text, unsigned int codePage, std::wstring& out) {
    ToWide(text, codePage, out, kWcharName);
}

void ToWideString(const std::string& text, unsigned int codePage, std::u16string& out) {
    ToWide(text, codePage, out, kUtf16Host);
}

void ToCodePage(const std::wstring& text, std::string& out, unsigned int codePage) {
    bool ignored = false;
    FromWide(text, out, codePage, '?', ignored, kWcharName);
}

void ToCodePage(const std::u16string& text, std::string& out, unsigned int codePage) {
    bool ignored = false;
    FromWide(text, out, codePage, '?', ignored, kUtf16Host);
}

void ToCodePage(const std::wstring& text, std::string& out, unsigned int codePage, char defaultChar,
                bool& usedDefault) {
    FromWide(text, out, codePage, defaultChar, usedDefault, kWcharName);
}

void ToCodePage(const std::u16string& text, std::string& out, unsigned int codePage,
                char defaultChar, bool& usedDefault) {
    FromWide(text, out, codePage, defaultChar, usedDefault, kUtf16Host);
}

}  // namespace btl
