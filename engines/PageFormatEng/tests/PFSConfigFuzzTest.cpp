// A bounded, seeded fuzz of the configuration reader and of the engine that takes what it
// reads: damaged streams throw, never crash, and whatever reads whole is refused or laid out.

#include <Brantel/BTLBinaryStream.h>
#include <Brantel/BTLException.h>
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <stdexcept>
#include <vector>

#include "PFSTestEngine.h"

namespace {

std::vector<unsigned char> SampleConfig() {
    CPFSConfigDef config;
    auto* group = new CPFSPageGroupDef("F", "CHN", 0, "REC", 0, 2, 2, 2, 0, 0, 6, 40);
    for (int p = 0; p < 2; ++p) {
        auto* page = new CPFSPageDef(p, "P");
        page->AddCellDef(new CPFSStaticCellDef("T", CPFSFormatDef(p, 0, 0, 5, 0, 0, 0, 0, 102)));
        page->AddCellDef(new CPFSRecordCellDef("R", "F", CPFSFormatDef(p, 1, 0, 8, 0, 0, 2, 1, 2)));
        page->AddCellDef(
            new CPFSChainCellDef(1, 1, "BID", CPFSFormatDef(p, 3, 20, 8, 0, 0, 2, 1, 4)));
        group->AddPageDef(page);
    }
    config.AddPageGroupDef(group);
    btl::BTLBinaryMemoryWriter bytes;
    btl::BTLBinaryOutStream out(&bytes);
    out << config;
    return {bytes.GetData(), bytes.GetData() + bytes.GetSize()};
}

TEST(PFSConfigFuzz, DamagedConfigurationsNeverCrashReaderOrEngine) {
    pfs_test::LogCapture log;
    const std::vector<unsigned char> sample = SampleConfig();
    std::mt19937 random(424242);
    int readWhole = 0;
    for (int i = 0; i < 1000; ++i) {
        std::vector<unsigned char> bytes = sample;
        const int flips = 1 + static_cast<int>(random() % 4);
        for (int f = 0; f < flips; ++f) {
            bytes[random() % bytes.size()] = static_cast<unsigned char>(random());
        }
        if (random() % 4 == 0) bytes.resize(random() % bytes.size());

        CPFSConfigDef config;
        try {
            btl::BTLBinaryMemoryReader src(bytes.data(), bytes.size());
            btl::BTLBinaryInStream in(&src);
            in >> config;
            ++readWhole;
        } catch (const btl::BTLException&) {
        } catch (const std::length_error&) {
        }
        pfs_test::TestEngine engine;
        engine.records["M0"]["BID"] = "1.5";
        engine.records["M1"]["PFS_PGBRK"] = "1";
        engine.chains["CHN"] = {"M0", "M1", "M2"};
        while (CPFSPageGroupDef* group = config.PopPageGroupDef()) {
            engine.PFSActivatePageGroup(group);
        }
        engine.clock.Advance(30, 0);
        engine.OnPFSTimerTick();
    }
    EXPECT_GT(readWhole, 30);
}

}  // namespace
