#pragma once

// A file-mapping section and its view: shared memory that another process can open by name,
// or a mapping of an open file.
//
// A named section backed by memory is a POSIX shared-memory object (see BTLNamedObjects.h),
// removed by the process that created it when that process closes it; an unnamed one is a
// memfd. A view is mapped and unmapped only through MapView and UnmapView; the destructor
// closes the section and leaves a view alone, so the owner unmaps first.
//
// Failures throw the file-mapping exceptions of BTLException.h, built right after the failing
// call (errno EEXIST where Windows says ERROR_ALREADY_EXISTS).

#include <cstdint>
#include <string>

#include "Brantel/BTLKernelObject.h"

namespace btl {

// Page protections for Create.
inline constexpr uint32_t kPageReadOnly = 0x02;
inline constexpr uint32_t kPageReadWrite = 0x04;
// Access rights for Open and MapView.
inline constexpr uint32_t kFileMapWrite = 0x0002;
inline constexpr uint32_t kFileMapRead = 0x0004;
inline constexpr uint32_t kFileMapAllAccess = 0x000F001F;

struct SECURITY_ATTRIBUTES;  // never defined: callers pass null

class BTLFileMapping : public IBTLKernelObject {
public:
    BTLFileMapping() = default;
    ~BTLFileMapping() override;
    BTLFileMapping(const BTLFileMapping&) = delete;
    BTLFileMapping& operator=(const BTLFileMapping&) = delete;

    // Creates the section of maximumSizeHigh:maximumSizeLow bytes: over `file` (which is not
    // taken over; it grows to that size when smaller), or, with kInvalidHandle, in memory, by
    // `name` when one is given. An existing named section is opened instead and Existed() is
    // set, unless `failIfExists`: then BTLFMapCreateException (EEXIST) and no section.
    void Create(HANDLE file, SECURITY_ATTRIBUTES* attributes, uint32_t protect,
                uint32_t maximumSizeHigh, uint32_t maximumSizeLow, const char* name,
                bool failIfExists);
    // Opens an existing named section. Throws BTLFMapOpenException.
    void Open(uint32_t desiredAccess, bool inherit, const char* name);

    // Maps the whole section and returns the view. Throws BTLFMapViewException.
    void* MapView(uint32_t desiredAccess);
    void UnmapView();

    bool Existed() const { return existed_; }
    void* GetView() const { return view_; }
    // The size of the section in bytes (what MapView maps).
    uint64_t GetSize() const { return size_; }

    HANDLE GetHandle() const override { return fd_; }

private:
    HANDLE fd_ = kInvalidHandle;
    bool existed_ = false;
    void* view_ = nullptr;
    uint64_t size_ = 0;
    size_t viewSize_ = 0;
    bool writable_ = true;
    std::string createdName_;  // the shared-memory name this object created and removes again
};

}  // namespace btl
