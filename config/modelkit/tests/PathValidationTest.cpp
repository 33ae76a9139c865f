// External paths of a configuration against the installation root.
#include <ConfigModelKit/ConfigPathesValidation.h>
#include <ConfigModelKit/InvalidItemLogger.h>

#include <gtest/gtest.h>

#include <list>
#include <string>

#include "ModelKitTestSupport.h"

using namespace modelkittest;
using V = IConfigValidation;

namespace {

TEST(PathValidationTest, InsideTheRootComparesWholeComponents) {
    struct Case {
        const char* root;
        const char* path;
        bool inside;
    } cases[] = {
        {"/opt/app", "/opt/app/data/x.csv", true},
        {"/opt/app", "/opt/app/x.csv", true},
        {"/opt/app", "/opt/app/data/", true},
        {"/opt/app/", "/opt/app/data/x.csv", true},
        {"/opt/app", "/opt/application/x.csv", false},  // a prefix of a name is not enough
        {"/opt/app", "/backup/opt/app/x.csv", false},   // nor the root further down
        {"/opt/app", "/opt/app", false},                // the root itself names a file in /opt
        {"/opt/app", "/opt/app/../etc/passwd", false},  // dot-dot leaves the root
        {"/opt/app", "/OPT/APP/x.csv", false},          // names keep their case
        {"/opt/app", "data/x.csv", false},              // relative
        {"/opt/app", "", false},
        {"/", "/etc/x", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CConfigPathesValidation::IsInsideRoot(c.root, c.path), c.inside)
            << c.root << " " << c.path;
}

TEST(PathValidationTest, EmptyConfigurationAndClassesWithoutPaths) {
    CConfigPathesValidation validation;
    EXPECT_EQ(validation.Validate(nullptr, false), V::Invalid);
    nvlcfg::CConfig config;
    EXPECT_EQ(validation.Validate(&config, false), V::ValidWithWarnings);
    std::list<std::string> lines;
    CInvalidItemLogger logger(lines);
    validation.EnumerateInvalidItems(logger);
    EXPECT_EQ(lines, std::list<std::string>{"No handlers defined."});

    AddRecordSet(AddHandler(config, "H", "TIN", 0x1), "R");  // a class without a paths validator
    EXPECT_EQ(validation.Validate(&config, false), V::Valid);
    lines.clear();
    validation.EnumerateInvalidItems(logger);
    EXPECT_TRUE(lines.empty());
}

}  // namespace
