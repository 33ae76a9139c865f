#pragma once

// A whole file presented as one block of memory, edited in place: bytes are read and written
// through a pointer, and blocks can be inserted, removed and swapped, the file growing and
// shrinking with them. The view always covers the entire file (an empty file cannot be mapped:
// it is held unmapped, or the object closes).
//
// Every length change and every change of write access replaces the view: fetch the data
// pointer again after InsertBlock, RemoveBlock, SetLength, AllowWrite and DenyWrite. New bytes
// are allocated on the disk before they are mapped, so a full disk makes the change fail
// instead of raising SIGBUS on a later write.
//
// Nothing throws: failures are false results with a warning in the log ("VirtualFile - <step>
// failed: <system text>"), or, for a file Open cannot open, the error "Unable to open: <path>".
// A mapping failure closes the object. One thread uses an object; other processes may map the
// same file at the same time.

#include <cstdint>
#include <string>

namespace btl {

class CVirtualFile {
public:
    CVirtualFile() = default;
    virtual ~CVirtualFile();
    CVirtualFile(const CVirtualFile&) = delete;
    CVirtualFile& operator=(const CVirtualFile&) = delete;

    // Opens an existing file and maps it (read-only view and file when `readOnly`). False when
    // a file is open already (nothing changes then) or the file cannot be opened or mapped.
    bool Open(const char* path, bool readOnly);
    // Creates the file, or empties an existing one, at `length` zero bytes, writable and
    // mapped. A length of 0 leaves the empty file and fails at the mapping.
    bool Create(const char* path, uint64_t length);
    // Opens an existing file, or creates an empty one, writable. An empty file is held
    // unmapped (true).
    bool OpenOrCreate(const char* path);
    // Unmaps and closes the file.
    void Close();
    // Close, then deletes the file this object opened or created.
    void Reset();

    unsigned char* GetData() { return m_data; }
    const unsigned char* GetData() const { return m_data; }
    uint64_t GetLength() const { return m_length; }

    // Maps the view for writing (false for a file opened read-only) or for reading only.
    bool AllowWrite();
    bool DenyWrite();

    // Inserts `length` zero bytes at `offset` (at most the file's length: at the end appends).
    bool InsertBlock(uint64_t offset, uint64_t length);
    // Removes `length` bytes at `offset`. Removing everything leaves an empty file that cannot
    // be mapped: the object closes and the result is false.
    bool RemoveBlock(uint64_t offset, uint64_t length);
    // Exchanges two blocks of `length` bytes that do not overlap.
    bool SwapBlocks(uint64_t first, uint64_t second, uint64_t length);
    // Sets the file's length; new bytes are zero.
    bool SetLength(uint64_t length);
    // Writes the view back to the file and waits for the writes.
    bool Flush();

private:
    bool OpenFile(const char* path, int flags);
    bool ReadLength(const char* step);
    bool CreateMapping();
    bool MapView();
    void UnmapView();
    void CloseFile();
    bool SetExtent(uint64_t length);
    bool ChangeFileSize(uint64_t length);
    void DisplayLastError(const char* step) const;

    int m_file = -1;
    unsigned char* m_data = nullptr;
    bool m_viewReadOnly = true;
    bool m_fileReadOnly = true;
    uint64_t m_length = 0;
    std::string m_path;
};

}  // namespace btl
