#pragma once

// Pointer access to a range of a file through a shared memory mapping, with a view that can be
// moved and a file that can be grown. Reads and writes through the pointers are plain memory
// accesses into the page cache; Flush writes changed pages back to the file.
//
// Growth allocates the new blocks of the file (posix_fallocate) before any view covers them, so
// a full disk or a file-size limit is a BTLMemoryMappedFileException when the file is grown,
// never a SIGBUS when a mapped byte is written. Views start at multiples of the allocation
// granularity (the page size).

#include <cstdint>
#include <string>

#include "Brantel/BTLException.h"
#include "Brantel/BTLKernelObject.h"

namespace btl {

class BTLMemoryMappedFile {
public:
    // Openers: a file descriptor (close-on-exec), or kInvalidHandle on failure with errno set.
    // The file is shared with every other opener; new files get mode 0666 less the umask.
    static HANDLE OpenFileForRead(const char* path);           // read; must exist
    static HANDLE OpenFileForWrite(const char* path);          // read and write; must exist
    static HANDLE CreateAlwaysFileForWrite(const char* path);  // read and write; created or emptied
    static HANDLE CreateNewFileForWrite(const char* path);     // read and write; must not exist

    // Takes over `file` (also when it throws) and maps it. A writable object grows a file that
    // is shorter than `minimumSize` by `minimumSize` bytes (a new empty file gets exactly that
    // size); a read-only object never grows the file. `viewLength` 0 maps the whole file from
    // `viewOffset`. `name` is used in error texts only. Throws BTLMemoryMappedFileException
    // for an empty file ("Memory mapped file [name] is zero bytes in length."), a view offset
    // at or beyond the end of the file, and failed growth or mapping.
    BTLMemoryMappedFile(HANDLE file, bool writable, std::string name, uint64_t minimumSize = 0,
                        uint64_t viewOffset = 0, uint64_t viewLength = 0);
    virtual ~BTLMemoryMappedFile();
    BTLMemoryMappedFile(const BTLMemoryMappedFile&) = delete;
    BTLMemoryMappedFile& operator=(const BTLMemoryMappedFile&) = delete;

    uint64_t GetSizeOfFile() const { return m_fileSize; }
    uint64_t GetViewOffset() const { return m_viewOffset; }
    uint64_t GetViewLength() const { return m_view != nullptr ? m_viewLength : 0; }
    uint32_t GetAllocationGranularity() const { return m_granularity; }

    // True when [offset, offset + length) reaches beyond the end of the file.
    bool NeedResize(uint64_t offset, uint64_t length) const;
    // True when [offset, offset + length) is not inside the current view.
    bool NeedRemap(uint64_t offset, uint64_t length) const;

    // A pointer to the T at `offset`, or null when it is not inside the file and the view.
    template <class T>
    T* GetPointer(uint64_t offset) {
        return static_cast<T*>(GetPointerImpl(offset, sizeof(T)));
    }
    // The same, moving the view to a window of `windowLength` bytes from `offset` (0: to the end
    // of the file) when the T lies outside it. Earlier pointers are invalid after a move.
    template <class T>
    T* GetPointerWithRemap(uint64_t offset, uint64_t windowLength) {
        return static_cast<T*>(GetPointerWithRemapImpl(offset, sizeof(T), windowLength));
    }

    // Moves the view to [offset, offset + length), cut to the end of the file; false (and the
    // view unchanged) when fewer than `minimumLength` bytes remain there. Throws as
    // ExtendAndRemapFile.
    bool RemapFile(uint64_t offset, uint64_t length, uint64_t minimumLength);
    // Grows the file by `bytesToAdd` and maps a new view (length 0: to the end of the file).
    // Every earlier pointer is invalid afterwards. On failure the object is left unmapped.
    void ExtendAndRemapFile(uint64_t bytesToAdd, uint64_t viewOffset, uint64_t viewLength);

    // Writes changed pages of a range of the view (the whole view when the range is outside
    // it) back to the file and waits for the writes. Nothing for read-only objects.
    void Flush(uint64_t offset, uint64_t length);
    void FlushAll();
    void UpdateLastAccessTime();
    void UpdateLastWriteTime();
    // Unmaps (after a flush) and closes the file.
    void Close();
    // For a file that has been deleted and that nobody will read again: drops the pages of the
    // view without writing them back (punching them out of the file where the file system
    // can; elsewhere they are written back as by Close), then closes as Close does.
    void DiscardAndClose();

private:
    void* GetPointerImpl(uint64_t offset, uint64_t length);
    void* GetPointerWithRemapImpl(uint64_t offset, uint64_t length, uint64_t windowLength);
    void Unmap();
    void GrowFile(uint64_t bytes);
    void ReadFileSize();
    [[noreturn]] void ThrowSystemError(const char* message, int code) const;

    unsigned char* m_view = nullptr;
    HANDLE m_file = kInvalidHandle;
    std::string m_name;
    uint64_t m_fileSize = 0;
    uint64_t m_viewLength = 0;
    uint64_t m_viewOffset = 0;
    bool m_writable = false;
    uint32_t m_granularity = 0;
};

}  // namespace btl
