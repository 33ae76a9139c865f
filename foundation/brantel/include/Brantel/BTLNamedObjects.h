#pragma once

// Names of the objects that processes share by name (mutexes, file-mapping sections, events).
//
// A Windows object name becomes one entry of /dev/shm, private to the user: mutexes and
// sections are POSIX shared-memory objects, events are FIFOs. Every byte of the name outside
// [A-Za-z0-9._-] is written as %XX, so any name (backslashes, slashes) stays one entry, and the
// kinds have separate name spaces. The process that creates an object removes its entry when
// it closes it; what a crashed process leaves behind carries the prefix of
// NamedObjectPrefix(), so that a supervisor can purge it.

#include <string>

namespace btl {

enum class BTLNamedKind : char { eMutex = 'm', eSection = 's', eEvent = 'e' };

// "plexaro.<uid>.": the start of every entry of this user.
std::string NamedObjectPrefix();
// The shared-memory object name ("/plexaro.<uid>.<kind>.<escaped name>") for shm_open.
std::string NamedObjectShmName(BTLNamedKind kind, const char* name);
// The file system path of the entry ("/dev/shm/plexaro.<uid>.<kind>.<escaped name>").
std::string NamedObjectPath(BTLNamedKind kind, const char* name);

}  // namespace btl
