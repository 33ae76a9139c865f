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

}  // namespace btl
