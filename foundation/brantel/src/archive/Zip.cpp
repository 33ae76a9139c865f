#include "archive/Zip.h"

#include <cerrno>
#include <ctime>

#include <minizip/zip.h>
#include <sys/stat.h>
#include <unistd.h>

namespace btl {

namespace {
constexpr size_t kChunkBytes = 1024;
constexpr int kCompressionLevel = 9;
}  // namespace

CZip::CZip(const std::string& path) {
    zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (zf == nullptr) return;
    m_zip = zf;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        m_dev = st.st_dev;
        m_ino = st.st_ino;
    }
}

CZip::~CZip() {
    Close();
}

bool CZip::Close() {
    if (m_zip == nullptr) return true;
    const int rc = zipClose(static_cast<zipFile>(m_zip), nullptr);
    m_zip = nullptr;
    return rc == ZIP_OK;
}

bool CZip::AddEntry(const std::string& nameInArchive, int fd, int64_t lastWrite_s, bool large) {
    if (m_zip == nullptr) return false;
    const time_t when = static_cast<time_t>(lastWrite_s);
    struct tm local {};
    if (localtime_r(&when, &local) == nullptr) return false;
    zip_fileinfo info{};
    info.tmz_date.tm_sec = static_cast<uInt>(local.tm_sec);
    info.tmz_date.tm_min = static_cast<uInt>(local.tm_min);
    info.tmz_date.tm_hour = static_cast<uInt>(local.tm_hour);
    info.tmz_date.tm_mday = static_cast<uInt>(local.tm_mday);
    info.tmz_date.tm_mon = static_cast<uInt>(local.tm_mon);
    info.tmz_date.tm_year = static_cast<uInt>(local.tm_year + 1900);

    auto* zf = static_cast<zipFile>(m_zip);
    if (zipOpenNewFileInZip64(zf, nameInArchive.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                              Z_DEFLATED, kCompressionLevel, large ? 1 : 0) != ZIP_OK) {
        return false;
    }
    bool ok = true;
    char chunk[kChunkBytes];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;  // a read error must not pass for the end of the file
        if (n <= 0) break;
        if (zipWriteInFileInZip(zf, chunk, static_cast<unsigned>(n)) != ZIP_OK) {
            ok = false;
            break;
        }
    }
    return zipCloseFileInZip(zf) == ZIP_OK && ok;
}

}  // namespace btl
