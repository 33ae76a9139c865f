// Memory-mapped image files with their 4-byte header.

#include <Brantel/BTLLogging.h>
#include <Brantel/BTLMemoryMappedFile.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "PLXPageStripEngine/PageImage.h"

CPersistMemory::CPersistMemory() = default;

CPersistMemory::~CPersistMemory() {
    Free();
}

int CPersistMemory::Alloc(const char* path, int dataSize, uint16_t version) {
    if (m_map) {
        btl::LogFatal("Logic Error : duplicate call to CPersistMemory::Alloc(%s,%d)", path,
                      dataSize);
        return -1;
    }
    const uint32_t mapped = static_cast<uint32_t>(dataSize) + 4;
    struct stat st {};
    const bool keepable = ::stat(path, &st) == 0 && static_cast<uint64_t>(st.st_size) == mapped;
    btl::HANDLE fd = keepable ? btl::BTLMemoryMappedFile::OpenFileForWrite(path)
                              : btl::BTLMemoryMappedFile::CreateAlwaysFileForWrite(path);
    if (fd == btl::kInvalidHandle) {
        const int code = errno;
        btl::LogErr("Failed to open/create memory file %s. (%d:%s)", path, code,
                    std::strerror(code));
        return -1;
    }
    try {
        m_map = std::make_unique<btl::BTLMemoryMappedFile>(fd, true, path, mapped);
        m_view = m_map->GetPointer<unsigned char>(0);
        if (m_view == nullptr || m_map->GetViewLength() < mapped)
            throw btl::BTLMemoryMappedFileException("view shorter than the image");
    } catch (const std::exception& e) {
        btl::LogErr("Failed to create file mapping for file %s. (%d:%s)", path, 0, e.what());
        m_map.reset();
        m_view = nullptr;
        return -1;
    }
    m_mappedSize = mapped;
    m_map->UpdateLastAccessTime();
    const bool headerOk =
        keepable && (m_view[0] | (m_view[1] << 8)) == version && m_view[2] == 13 && m_view[3] == 10;
    if (headerOk) return 0;
    std::memset(m_view, 0, mapped);
    m_view[0] = static_cast<unsigned char>(version & 0xFF);
    m_view[1] = static_cast<unsigned char>(version >> 8);
    m_view[2] = 13;
    m_view[3] = 10;
    return 1;
}

unsigned char* CPersistMemory::GetData() const {
    return m_view != nullptr ? m_view + 4 : nullptr;
}

void CPersistMemory::Flush() {
    if (m_map) m_map->FlushAll();
}

void CPersistMemory::Free() {
    if (!m_map) return;
    m_map->Close();
    m_map.reset();
    m_view = nullptr;
    m_mappedSize = 0;
}
