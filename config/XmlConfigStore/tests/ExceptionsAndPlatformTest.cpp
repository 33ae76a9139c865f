#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "XmlConfigStore/PrivateProperty.h"
#include "XmlConfigStore/PrivatePropertyValidationException.h"
#include "XmlConfigStore/PrivatePropertyXML.h"
#include "XmlConfigStore/PrivatePropertyXMLParserException.h"
#include "XmlConfigStore/XMLPlatformInitializer.h"
#include "XmlConfigStore/XmlConfigStoreException.h"

namespace {

TEST(PrivatePropertyValidationExceptionTest, MessagesAreBuiltFromTheDetail) {
    const std::pair<const char*, const char*> cases[] = {
        {nullptr, "XML property validation error"},
        {"CHandlerProps binary config checksum failed",
         "XML property validation error: CHandlerProps binary config checksum failed"},
        {"", "XML property validation error: "},
    };
    for (const auto& [detail, expected] : cases)
        EXPECT_STREQ(CPrivatePropertyValidationException(detail).what(), expected);

    auto original = std::make_unique<CPrivatePropertyValidationException>(
        "recordset page binary config checksum failed");
    const CPrivatePropertyValidationException copy(*original);
    original.reset();
    EXPECT_STREQ(copy.what(),
                 "XML property validation error: recordset page binary config checksum failed");
    try {
        throw CPrivatePropertyValidationException("x");
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "XML property validation error: x");
    }
}

TEST(XmlConfigStoreExceptionTest, FixedTexts) {
    EXPECT_STREQ(CXmlConfigStoreException().what(), "CXmlConfigStoreException");
    EXPECT_STREQ(CPrivatePropertyXMLParserException().what(), "CPrivatePropertyXMLParserException");
}

TEST(XMLPlatformInitializerTest, OneInstanceUntilDestroyedAndAgainAfterwards) {
    CXMLPlatformInitializer::DestroyInstance();
    CXMLPlatformInitializer::DestroyInstance();  // empty holder: nothing happens
    CPrivatePropertyXML first;
    CXMLPlatformInitializer* instance = CXMLPlatformInitializer::Instance();
    CPrivatePropertyXML second;
    EXPECT_EQ(CXMLPlatformInitializer::Instance(), instance);
    CXMLPlatformInitializer::DestroyInstance();
    // A later first use initialises the library again and parsing works.
    CPrivateProperty bag("b");
    EXPECT_TRUE(CPrivatePropertyXML().XmlConfigStoretoPrivateProperty(
        &bag, "<property name=\"A\" value=\"1\"/>"));
    EXPECT_NE(bag.GetProperty("A"), nullptr);
}

}  // namespace
