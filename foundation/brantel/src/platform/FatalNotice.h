#pragma once

// Output for the paths that end the process, all async-signal-safe. Where Windows would show
// a message box on a fatal path, the text goes to standard error and to the system log
// instead, at once (nobody waits for a user to press OK).

#include <cstddef>

namespace btl::platform {

// Writes `text` and a line end to standard error, and `text` to the system log at error
// priority under `ident` (the application name; "Plexaro" when empty). Uses only
// async-signal-safe calls, so the crash path may call it; a missing system log is ignored.
void WriteFatalNotice(const char* ident, const char* text);

// Writes all `size` bytes to `fd` across short writes and interruptions; stops at the first
// failure. Returns the bytes written. Async-signal-safe.
size_t WriteAll(int fd, const char* data, size_t size);

// Appends `text` to the NUL-terminated `buf` of `size` bytes, cutting what does not fit.
// Async-signal-safe.
void AppendCut(char* buf, size_t size, const char* text);

}  // namespace btl::platform
