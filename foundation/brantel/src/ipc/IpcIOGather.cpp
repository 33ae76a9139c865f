#include "Brantel/BTLIpcIO.h"

namespace btl {

namespace {
constexpr size_t c_nLargestPiece = 2048;
}

IBTLIpcIO::IpcIOResult IBTLIpcIO::WriteGather(const Slice* slices, size_t sliceCount,
                                              uint64_t& count) {
    count = 0;
    for (size_t i = 0; i < sliceCount; ++i) {
        size_t offset = 0;
        while (offset < slices[i].size) {
            const size_t left = slices[i].size - offset;
            const size_t piece = left > c_nLargestPiece ? c_nLargestPiece : left;
            uint64_t taken = 0;
            const IpcIOResult result = Write(slices[i].data + offset, piece, taken);
            if (result != eIpcIOSuccess || taken == 0) {
                if (count > 0 && result != eIpcIOClosed) return eIpcIOSuccess;
                return result == eIpcIOSuccess ? eIpcIOWouldBlock : result;
            }
            if (taken > piece) taken = piece;
            count += taken;
            offset += static_cast<size_t>(taken);
            if (taken < piece) return eIpcIOSuccess;
        }
    }
    return eIpcIOSuccess;
}

IBTLIpcIO::IpcIOResult IBTLIpcIO::ReadScatter(const ReadSlice* slices, size_t sliceCount,
                                              uint64_t& count) {
    count = 0;
    for (size_t i = 0; i < sliceCount; ++i) {
        if (slices[i].size == 0) continue;
        uint64_t got = 0;
        const IpcIOResult result = Read(slices[i].data, slices[i].size, got);
        // Bytes already placed are reported first; the next call meets the end again.
        if (result != eIpcIOSuccess || got == 0) {
            if (count > 0) return eIpcIOSuccess;
            return result == eIpcIOSuccess ? eIpcIOWouldBlock : result;
        }
        if (got > slices[i].size) got = slices[i].size;
        count += got;
        if (got < slices[i].size) break;
    }
    return eIpcIOSuccess;
}

}  // namespace btl
