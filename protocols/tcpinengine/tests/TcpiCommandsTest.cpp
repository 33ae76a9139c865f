// Decoded commands: collapsing, ordering, Start and Dump.

#include <gtest/gtest.h>

#include "PlexaroTcpInEngine/TcpiCommands.h"

namespace {

TEST(TcpiCommandsTest, AssemblesAndDumpsEachFamily) {
    tcpi::synccommand::CCommand sync;
    sync.Start(1, true);
    sync.AddRecordSet("S", 1);
    sync.AddRecord("R", 1);
    sync.AddRecord("R", 1);
    ASSERT_EQ(sync.GetRecordSets().size(), 1u);
    EXPECT_EQ(sync.GetRecordSets()[0]->GetRecords().size(), 1u);
    std::list<std::string> lines;
    sync.Dump(lines);
    EXPECT_EQ(lines, (std::list<std::string>{"SYNCHRONIZE COMMAND:", " TMPL  S", "   REC R"}));
    sync.Start(2, false);
    EXPECT_TRUE(sync.GetRecordSets().empty());
    EXPECT_EQ(sync.GetMessageId(), 2u);
    EXPECT_FALSE(sync.RequireAck());

    tcpi::fieldupdatecommand::CCommand field;
    field.Start(3, true);
    field.AddRecordSet("S", 1);
    field.AddRecord("R", 1);
    field.AddField("F", 1);
    field.AddFieldValue("1", 1);
    field.AddField("F", 1);
    field.AddFieldValue("2", 1);
    const auto& fields = field.GetRecordSets()[0].GetRecords()[0].GetFields();
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[1].GetValue(), "2");
    lines.clear();
    field.Dump(lines);
    EXPECT_EQ(lines, (std::list<std::string>{"FIELD UPDATE COMMAND:", " TMPL  S", "   REC R",
                                             "     FIELD F  VALUE[1]", "     FIELD F  VALUE[2]"}));

    tcpi::recupdatecommand::CCommand record;
    record.Start(4, true);
    record.AddRecordSet("S", 1);
    record.AddRecord("R1", 2, 'A');
    record.AddRecord("R2", 2, 'D');
    lines.clear();
    record.Dump(lines);
    EXPECT_EQ(lines, (std::list<std::string>{"RECORD UPDATE COMMAND:", " TMPL  S", "   ADD  REC R1",
                                             "   DROP REC R2"}));
}

}  // namespace
