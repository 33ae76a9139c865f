// The dictionary loaded from the definitions file of a private installation: the shipped file,
// a missing one, malformed ones and ones that declare a document type.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Brantel/BTLLogging.h"
#include "MetaDictionary/MetadataBuilder.h"
#include "PlexaroTesting/TempInstallation.h"

namespace {

using namespace nvl::metadatadict;
namespace fs = std::filesystem;

std::vector<std::string>& ErrorLines() {
    static std::vector<std::string> lines;
    return lines;
}

void Capture(int level, int64_t, const char* text) {
    if (level == btl::LOG_LEVEL_ERROR) ErrorLines().push_back(text);
}

constexpr const char* kSmallFile = R"(<?xml version="1.0" encoding="UTF-8"?>
<MetaResources>
  <Control id="7" description="Caf&#xE9; &amp; bar">
    <Command id="18446744073709551615" description="Big"/>
  </Control>
</MetaResources>
)";

class MetadataBuilderTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(m_home.Path("bin"));
        btl::InitializeLoggingDir("MetaDictionaryTests", false, m_home.Path("logs").c_str(), false,
                                  true);
        btl::SetLoggingProc(&Capture);
        ErrorLines().clear();
    }
    void TearDown() override {
        btl::SetLoggingProc(nullptr);
        btl::ShutdownLogging();
    }

    fs::path DefinitionsFile() const { return m_home.Path("bin/MetaResources.xml"); }
    void InstallShippedFile() const {
        fs::copy_file(plexaro::testing::BinDir() / "MetaResources.xml", DefinitionsFile(),
                      fs::copy_options::overwrite_existing);
    }
    void WriteDefinitions(const std::string& text) const {
        std::ofstream(DefinitionsFile(), std::ios::binary | std::ios::trunc) << text;
    }
    bool ErrorLogged(const std::string& part) const {
        for (const auto& line : ErrorLines()) {
            if (line.find(part) != std::string::npos) return true;
        }
        return false;
    }

    plexaro::testing::TempInstallation m_home;
};

TEST_F(MetadataBuilderTest, ReadsTheFileBesideThePrograms) {
    EXPECT_EQ(CMetadataBuilder::GetDefinitionsPath(), DefinitionsFile().string());
}

TEST_F(MetadataBuilderTest, ShippedFileDescribesTheCommandsOfTheServersAndHandlers) {
    InstallShippedFile();
    CMetadataAccess access;
    ASSERT_TRUE(CMetadataBuilder::Build(access, false));
    EXPECT_TRUE(ErrorLines().empty());

    struct Case {
        uint16_t control;
        uint64_t command;
        const char* item;
        const char* text;
        size_t parameters;
    };
    const Case cases[] = {
        {1, 0, "Handler", "Start handler", 0},
        {1, 2, "Handler", "Restart handler", 0},
        {51, 1, "Protocol logging", "Disable protocol logging", 0},
        {52, 0, "Logging level", "Set logging level", 1},
        {53, 0, "Password", "Change password", 5},
        {54, 0, "Output data pipeline", "Write data transport report", 0},
        {55, 0, "Log file size", "Set log file size", 1},
        {100, 0, "Handler suspension", "Suspend handler", 0},
        {101, 1, "Record set suspension", "Resume record set", 0},
        {102, 0, "Record suspension", "Suspend record", 0},
        {103, 0, "Input persistence", "Consolidate persistence file", 1},
        {104, 0, "Handler fail-over", "Make handler live", 0},
        {1300, 2, "Kernel", "Restart Kernel", 0},
        {1300, 4, "Kernel", "Fault tolerance settings changed", 0},
        {1301, 0, "System performance", "Reset processor peak", 0},
        {1301, 1, "System performance", "Reset memory peak", 0},
        {200, 1, "TCP input port", "Reset connections", 0},
        {201, 3, "TCP input tracing", "Disable tracing", 0},
        {202, 1, "TCP input record", "Clear record", 0},
        {501, 2000, "TCP input", "Reset connection", 0},
        {502, 3000, "TCP input record", "Clear record", 0},
        {302, 1, "Test record set", "Command three", 5},
        {303, 1, "Test record", "Command four", 6},
        {306, 3, "Test mode", "Set mode DELTA", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.control) + "/" + std::to_string(c.command));
        const CControlItem* item = access.GetControlItem(c.control);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->GetID(), c.control);
        EXPECT_EQ(item->GetDescription(), c.item);
        const CControlCommand* command = item->GetCommand(c.command);
        ASSERT_NE(command, nullptr);
        EXPECT_EQ(command->GetID(), c.command);
        EXPECT_EQ(command->GetDescription(), c.text);
        EXPECT_EQ(command->GetNumParameters(), c.parameters);
        EXPECT_EQ(command->GetParameterAt(c.parameters), nullptr);
    }
    EXPECT_EQ(access.GetControlItem(2), nullptr);
    EXPECT_EQ(access.GetControlItem(1300)->GetCommand(5), nullptr);

    const CControlCommand* password = access.GetControlItem(53)->GetCommand(0);
    const char* names[] = {"User name", "Salt", "Password hash", "Password expiry date",
                           "Password flag"};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(password->GetParameterAt(i)->GetDescription(), names[i]);
    }
    EXPECT_EQ(password->GetParameterAt(4)->GetType(), Bool);

    const CCommandParameter* level = access.GetControlItem(52)->GetCommand(0)->GetParameterAt(0);
    EXPECT_EQ(level->GetType(), List);
    EXPECT_EQ(level->GetChoiceValues(), (std::vector<int32_t>{3, 4, 5, 6}));
    EXPECT_EQ(level->GetChoiceDescriptions(),
              (std::vector<std::string>{"INFO", "WARNING", "MESSAGE", "DEBUG"}));
    const CCommandParameter* size = access.GetControlItem(55)->GetCommand(0)->GetParameterAt(0);
    EXPECT_EQ(size->GetType(), Integer);
    EXPECT_EQ(size->GetIntegerLowerLimit(), 1);
    EXPECT_EQ(size->GetIntegerUpperLimit(), 500);
}

TEST_F(MetadataBuilderTest, TextsKeepTheSystemCodePageAndIdsTheirFullWidth) {
    WriteDefinitions(kSmallFile);
    CMetadataAccess access;
    ASSERT_TRUE(CMetadataBuilder::Build(access, false));
    const CControlItem* item = access.GetControlItem(7);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetDescription(), "Caf\xE9 & bar");
    ASSERT_NE(item->GetCommand(UINT64_MAX), nullptr);
    EXPECT_EQ(item->GetCommands().size(), 1u);
}

TEST_F(MetadataBuilderTest, MissingFileAnswersFalseAndKeepsWhatWasLoaded) {
    CMetadataAccess access;
    EXPECT_FALSE(CMetadataBuilder::Build(access, false));
    EXPECT_TRUE(access.GetControlItems().empty());
    EXPECT_TRUE(
        ErrorLogged("Metadata definitions file [" + DefinitionsFile().string() + "] not found"));

    WriteDefinitions(kSmallFile);
    ASSERT_TRUE(CMetadataBuilder::Build(access, false));
    fs::remove(DefinitionsFile());
    EXPECT_FALSE(CMetadataBuilder::Build(access, false));
    EXPECT_NE(access.GetControlItem(7), nullptr);
}

// Each document is refused as a whole: Build answers false, logs an error line, and the
// items loaded before stay as they were (none of the document's own items appear).
TEST_F(MetadataBuilderTest, RefusedDocumentsLeaveTheDictionaryAsItWas) {
    const std::string head = "<?xml version=\"1.0\"?>\n";
    const std::string good = "<Control id=\"9\" description=\"Nine\"><Command id=\"1\"/></Control>";
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"truncated", head + "<MetaResources>" + good + "<Control id=\"10\">"},
        {"not xml", "just text"},
        {"empty", ""},
        {"wrong root", head + "<Metadata>" + good + "</Metadata>"},
        {"unknown element", head + "<MetaResources>" + good + "<Status id=\"3\"/></MetaResources>"},
        {"unknown attribute",
         head + "<MetaResources>" + good + "<Control id=\"3\" name=\"x\"/></MetaResources>"},
        {"control id zero",
         head + "<MetaResources>" + good + "<Control id=\"0\"/></MetaResources>"},
        {"control id too wide",
         head + "<MetaResources>" + good + "<Control id=\"65536\"/></MetaResources>"},
        {"control id not a number",
         head + "<MetaResources>" + good + "<Control id=\"1x\"/></MetaResources>"},
        {"control id missing", head + "<MetaResources>" + good + "<Control/></MetaResources>"},
        {"control twice", head + "<MetaResources>" + good + good + "</MetaResources>"},
        {"command twice",
         head + "<MetaResources>" + good +
             "<Control id=\"3\"><Command id=\"1\"/><Command id=\"1\"/></Control></MetaResources>"},
        {"command id negative",
         head + "<MetaResources>" + good +
             "<Control id=\"3\"><Command id=\"-1\"/></Control></MetaResources>"},
        {"parameter outside a command",
         head + "<MetaResources>" + good + "<Control id=\"3\"><Bool/></Control></MetaResources>"},
        {"list without choices",
         head + "<MetaResources>" + good +
             "<Control id=\"3\"><Command id=\"0\"><List/></Command></Control></MetaResources>"},
        {"choice outside a list",
         head + "<MetaResources>" + good +
             "<Control id=\"3\"><Command id=\"0\"><Bool><Choice value=\"1\"/></Bool></Command>"
             "</Control></MetaResources>"},
        {"integer limits reversed",
         head + "<MetaResources>" + good +
             "<Control id=\"3\"><Command id=\"0\"><Integer lower=\"5\" upper=\"4\"/></Command>"
             "</Control></MetaResources>"},
        {"bad default flag",
         head + "<MetaResources>" + good +
             "<Control id=\"3\"><Command id=\"0\"><Text default=\"yes\"/></Command>"
             "</Control></MetaResources>"},
        {"text between elements", head + "<MetaResources>" + good + "stray</MetaResources>"},
        {"undeclared entity",
         head + "<MetaResources><Control id=\"3\" description=\"&x;\"/></MetaResources>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteDefinitions(kSmallFile);
        CMetadataAccess access;
        ASSERT_TRUE(CMetadataBuilder::Build(access, false));
        ErrorLines().clear();

        WriteDefinitions(c.text);
        EXPECT_FALSE(CMetadataBuilder::Build(access, false));
        EXPECT_TRUE(ErrorLogged("XML Parser error for metadata definitions file " +
                                DefinitionsFile().string()));
        EXPECT_EQ(access.GetControlItems().size(), 1u);
        EXPECT_NE(access.GetControlItem(7), nullptr);
        EXPECT_EQ(access.GetControlItem(9), nullptr);
    }
}

TEST_F(MetadataBuilderTest, DocumentTypeDeclarationsAreRefused) {
    const fs::path outside = m_home.Path("outside.txt");
    std::ofstream(outside) << "secret";
    const std::string expansion =
        "<!DOCTYPE MetaResources [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">"
        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;\">]>";
    const std::string documents[] = {
        "<?xml version=\"1.0\"?>\n<!DOCTYPE MetaResources>\n<MetaResources/>",
        "<?xml version=\"1.0\"?>\n" + expansion +
            "<MetaResources><Control id=\"3\" description=\"&c;\"/></MetaResources>",
        "<?xml version=\"1.0\"?>\n<!DOCTYPE MetaResources [<!ENTITY x SYSTEM \"file://" +
            outside.string() +
            "\">]><MetaResources><Control id=\"3\" description=\"&x;\"/></MetaResources>",
        "<?xml version=\"1.0\"?>\n<!DOCTYPE MetaResources SYSTEM \"file://" + outside.string() +
            "\"><MetaResources/>",
    };
    for (const std::string& text : documents) {
        SCOPED_TRACE(text);
        ErrorLines().clear();
        WriteDefinitions(text);
        CMetadataAccess access;
        EXPECT_FALSE(CMetadataBuilder::Build(access, false));
        EXPECT_TRUE(ErrorLogged("document type declarations are not accepted"));
        EXPECT_TRUE(access.GetControlItems().empty());
    }
}

}  // namespace
