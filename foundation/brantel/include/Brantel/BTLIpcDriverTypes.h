#pragma once

// Types shared by the message drivers.

#include <cstddef>
#include <cstdint>

namespace btl {

// How a message driver sends what it is given.
enum BTLIpcMsgWriteMode {
    eWriteImmediate = 0,  // every write flushes at once
    eWritePull = 1,       // as immediate, and when the write queue has drained the sink is
                          // asked for the next message (OnIpcDriverWriteMsg)
};

// The largest message body a driver accepts from a peer or frames for one: 256 MiB. A frame
// header announcing more is taken as a broken or hostile peer: the driver logs an error and
// drops the link before buffering any of the body. Sending a larger body throws
// btl::BTLIPCException without queuing anything.
inline constexpr uint32_t c_nIpcMaxBodyBytes = 256u * 1024u * 1024u;

// Block size of every driver queue.
inline constexpr size_t c_nIpcQueueBlockBytes = 4096;

}  // namespace btl
