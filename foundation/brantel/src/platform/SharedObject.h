#pragma once

// Opening shared-memory objects by name, for the named mutexes and file-mapping sections.

#include <cstddef>
#include <string>

namespace btl::platform {

// Creates the shared-memory object `shmName` of `size` bytes (mode 0600), or opens it when it
// exists already. Returns the descriptor (-1 with errno on failure) and sets `created`.
int CreateOrOpenShm(const std::string& shmName, size_t size, bool exclusive, bool& created);

// Waits (up to about two seconds) until the object behind `fd` has at least `size` bytes,
// which its creator sets right after creating it. false with errno on failure or time-out.
bool AwaitShmSize(int fd, size_t size);

// The size of the object behind `fd`, waiting as AwaitShmSize for a new, still empty one.
// -1 with errno on failure.
long long ShmSizeOf(int fd);

}  // namespace btl::platform
