// Peer of the delay system tests: delays kBlockCount blocks one second apart (by a clock that
// starts at the time given), releases the first kReleasedBeforeKill of them, writes the
// numbers it released to <folder>/released.txt, creates the marker file and waits to be
// killed. Arguments: folder, prefix, start time (FILETIME, decimal), marker path.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "DelayBlocks.h"
#include "DelayKit/DelayKit.h"

namespace {

using namespace nvl::delayengine;

// A FILETIME set by hand.
class PeerClock : public btl::IClock {
public:
    uint32_t GetTickCount() const override { return 0; }
    int64_t GetUtcTime_ns() const override { return FileTimeToUnixTime_ns(now); }
    uint64_t now = 0;
};

class ReleasedList : public IDelayKitCallback {
public:
    explicit ReleasedList(const std::string& path) : m_out(path) {}
    void OnDelayExpired(const std::vector<CDelayDataItem*>& items) override {
        for (const CDelayDataItem* item : items) {
            const std::string block(reinterpret_cast<const char*>(item->GetData()),
                                    static_cast<size_t>(item->GetDataSize()));
            m_out << delaypeer::BlockIndex(block) << '\n';
        }
        m_out.flush();
    }

private:
    std::ofstream m_out;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s folder prefix start-filetime marker\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    PeerClock clock;
    const uint64_t start = std::strtoull(argv[3], nullptr, 10);
    clock.now = start;
    ReleasedList released(folder + "/released.txt");
    CDelayKit kit;
    kit.SetClock(&clock);
    if (!kit.Initialise(folder, argv[2], &released)) return 3;
    kit.SetDelayPeriod(delaypeer::kPeriod_s);
    kit.SetForceSend(false);
    for (int i = 0; i < delaypeer::kBlockCount; ++i) {
        clock.now = start + static_cast<uint64_t>(i) * kFileTimeUnitsPerSecond;
        const std::string block = delaypeer::Block(i);
        if (!kit.DelayData(reinterpret_cast<const unsigned char*>(block.data()), block.size())) {
            return 4;
        }
    }
    clock.now = start + (delaypeer::kPeriod_s + delaypeer::kReleasedBeforeKill - 1) *
                            kFileTimeUnitsPerSecond;
    kit.TimerTick();
    std::ofstream(argv[4]) << "ready\n";
    for (;;) ::pause();
}
