#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlexaroConst/NvlConst.h"

using namespace nvlconst;

namespace {

TEST(NvlConstNames, HandlerAddresses) {
    EXPECT_EQ(GetKernelHandlerDataAddress(12), "lx:localhost:kdep12");
    EXPECT_EQ(GetKernelHandlerStatusAddress(12), "lx:localhost:ksep12");
    EXPECT_EQ(GetKernelHandlerControlAddress(12), "lx:localhost:kcep12");
    EXPECT_EQ(GetKernelHandlerFeedbackAddress(12), "lx:localhost:kfep12");
    EXPECT_EQ(GetKernelHandlerDataAddress(-3), "lx:localhost:kdep-3");
}

TEST(NvlConstNames, FieldNames) {
    std::string name;
    const std::pair<int32_t, const char*> rows[] = {{0, "ROW00"}, {5, "ROW05"}, {123, "ROW123"}};
    for (const auto& [row, expected] : rows) {
        BuildHandlerPageRowFieldName(row, name);
        EXPECT_EQ(name, expected);
    }
    BuildHandlerChainLinkFieldName(3, name);
    EXPECT_EQ(name, "LINK_3");
    std::vector<std::string> prefixes{"old"};
    GetHandlerPageRowFieldPrefixes(prefixes);
    EXPECT_EQ(prefixes, (std::vector<std::string>{"ROW", "ROW_", "ROW64_", "ROW80_"}));
}

TEST(NvlConstNames, QueueSizeValueNames) {
    const char* kernel[] = {"Handler_Data",   "Handler_StsData", "Handler_StsCtrl",
                            "Status_StsData", "Status_StsCtrl",  "Handler_Feedback"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(GetKernelRegValueMsgDriverQueueSize(static_cast<EKernelEpType>(i)),
                  std::string("MsgDriverQueueSize_") + kernel[i]);
    }
    const char* status[] = {"Status_Internal", "Status_External", "Logging_Internal",
                            "Logging_External"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(GetStatusServerRegValueMsgDriverQueueSize(static_cast<EStsSvrEpType>(i)),
                  std::string("MsgDriverQueueSize_") + status[i]);
    }
    EXPECT_EQ(GetKernelRegValueMsgDriverQueueSize(static_cast<EKernelEpType>(6)), "");
    EXPECT_EQ(GetKernelRegValueMsgDriverQueueSize(static_cast<EKernelEpType>(-1)), "");
    EXPECT_EQ(GetStatusServerRegValueMsgDriverQueueSize(static_cast<EStsSvrEpType>(4)), "");
}

TEST(NvlConstNames, HandlerNameStaysOneKey) {
    EXPECT_EQ(GetHandlerRegKey("a\\b"), "SOFTWARE\\Zorvane\\Plexaro\\Handlers\\a/b");
    EXPECT_EQ(GetHandlerRegKey(".."), "SOFTWARE\\Zorvane\\Plexaro\\Handlers\\..");
}

}  // namespace
