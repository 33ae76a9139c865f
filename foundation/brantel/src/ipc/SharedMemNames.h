#pragma once

// Names of the kernel objects of shared-memory links. A listener's objects end in
// host + "." + port; a connection's in the connection name that its connector formed.

#include <string>

namespace btl::ipc {

inline constexpr const char* c_szShmRequestEvent = "BTL-SHEMIPC-EVT:";
inline constexpr const char* c_szShmMutex = "BTL-SHEMIPC-MTX:";
inline constexpr const char* c_szShmSegment = "BTL-SHEMIPC-MEM:";
inline constexpr const char* c_szShmClientEvent = "BTL-SHEMIPC-EVTC:";
inline constexpr const char* c_szShmServerEvent = "BTL-SHEMIPC-EVTS:";
inline constexpr const char* c_szShmClientAlive = "BTL-SHEMIPC-MTXC:";
inline constexpr const char* c_szShmServerAlive = "BTL-SHEMIPC-MTXS:";

// Removes the named objects of a listener whose process died (the creator normally removes
// them when it closes).
void RemoveListenerNames(const std::string& endpoint);
// Removes the named objects of a connection whose other side died.
void RemoveConnectionNames(const std::string& connection);

// Whether a live acceptor holds the list segment behind `fd` (it keeps an exclusive file lock
// on it while it listens).
bool ListenerHoldsSegment(int fd);
// Marks the list segment behind `fd` as held by this process; false (errno set) when another
// holds it.
bool HoldListSegment(int fd);

}  // namespace btl::ipc
