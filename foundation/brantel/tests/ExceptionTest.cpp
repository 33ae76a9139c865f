#include <gtest/gtest.h>

#include "Brantel/BTLException.h"

namespace {

TEST(ExceptionFamily, FixedTextsAndBases) {
    try {
        throw btl::BTLMtxClaimTimeoutException();
    } catch (const btl::BTLException& e) {
        EXPECT_STREQ(e.what(), "Failed to claim mutex - Timeout");
    }
    try {
        throw btl::BTLMtxClaimAbandonedException();
    } catch (const btl::BTLMtxClaimException& e) {
        EXPECT_STREQ(e.what(), "Failed to claim mutex - Abandoned");
    }
    EXPECT_STREQ(btl::BTLException().what(), "BTLException");
    EXPECT_STREQ(btl::BTLWin32Exception().what(), "BTLWin32Exception");
    EXPECT_STREQ(btl::utf8::BTLCodePointException().what(), "BTLCodePointException");
}

TEST(ExceptionFamily, DetailTexts) {
    EXPECT_STREQ(btl::RegNoSuchKeyException("Software\\X").what(),
                 "No such registry key: Software\\X");
    EXPECT_STREQ(btl::RegNoSuchKeyException().what(), "No such registry key");
    btl::BTLMemoryMappedFileException original("disk full");
    btl::BTLMemoryMappedFileException copy = original;
    EXPECT_STREQ(copy.what(), "MemoryMappedFileException: disk full");
}

TEST(ExceptionFamily, SystemErrorTexts) {
    errno = 0;
    std::string zero = btl::BTLEvtCreateException().what();
    EXPECT_EQ(zero, "Failed to create event -  (Error 00000000)");
    errno = ENOENT;
    std::string noent = btl::BTLEvtCreateException().what();
    EXPECT_EQ(noent.rfind("Failed to create event - ", 0), 0u);
    EXPECT_NE(noent.find("No such file or directory"), std::string::npos);
    EXPECT_EQ(noent.substr(noent.size() - 17), " (Error 00000002)");
}

}  // namespace
