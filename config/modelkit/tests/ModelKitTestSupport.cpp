#include "ModelKitTestSupport.h"

#include <ConfigModelKit/ConfigEnumToXact.h>

namespace modelkittest {

namespace {
const char* Word(std::uint32_t entity) {
    static const char* const words[] = {"Config", "Handler", "RecordSet", "Source",
                                        "Field",  "Record",  "SourceMapping"};
    return entity < 7 ? words[entity] : "?";
}
}  // namespace

std::vector<std::string> Ops(const nvlcfg::CConfigXact& xact) {
    std::vector<std::string> out;
    for (const auto& op : xact.GetOperations()) {
        const std::string arg = std::to_string(op.GetArgument());
        switch (op.GetType()) {
            case nvlcfg::CConfigXact::OT_BeginAdd:
                out.push_back(std::string("add ") + Word(op.GetArgument()) + " " + op.GetText());
                break;
            case nvlcfg::CConfigXact::OT_BeginEdit:
                out.push_back(std::string("edit ") + Word(op.GetArgument()) + " " + op.GetText());
                break;
            case nvlcfg::CConfigXact::OT_EndEdit:
                out.push_back("end");
                break;
            case nvlcfg::CConfigXact::OT_Remove:
                out.push_back(std::string("remove ") + Word(op.GetArgument()) + " " + op.GetText());
                break;
            case nvlcfg::CConfigXact::OT_EditString:
                out.push_back("set " + arg + "=" + op.GetText());
                break;
            case nvlcfg::CConfigXact::OT_EditLong:
                out.push_back("set " + arg + "=" + std::to_string(op.GetLong()));
                break;
            case nvlcfg::CConfigXact::OT_EditBool:
                out.push_back("set " + arg + "=" + (op.GetBool() ? "true" : "false"));
                break;
            case nvlcfg::CConfigXact::OT_EditNull:
                out.push_back("null " + arg);
                break;
            default:
                out.push_back("array " + arg);
                break;
        }
    }
    return out;
}

H& AddHandler(nvlcfg::CConfig& config, const std::string& name, const std::string& className,
              std::int32_t type, std::int32_t id) {
    H& handler = config.Handlers().Add(name);
    handler.Properties().SetString(H::Class, className, false);
    if (type != 0) handler.Properties().SetInt(H::rt_Type, type, false);
    handler.Properties().SetInt(H::rt_HandId, id, false);
    handler.Properties().SetString(H::PrivCfg, "handler-cfg", false);
    return handler;
}

RS& AddRecordSet(H& handler, const std::string& name, const std::string& privCfg) {
    RS& recordSet = handler.RecordSets().Add(name);
    recordSet.Properties().SetString(RS::PrivCfg, privCfg, false);
    recordSet.Properties().SetBool(RS::PageBased, false, false);
    recordSet.Properties().SetBool(RS::DynRecdBased, false, false);
    return recordSet;
}

F& AddField(RS& recordSet, const std::string& name, std::int32_t length) {
    F& field = recordSet.Fields().Add(name);
    field.Properties().SetInt(F::Length, length, false);
    return field;
}

R& AddRecord(RS& recordSet, const std::string& name) { return recordSet.Records().Add(name); }

S& AddSource(RS& recordSet, const std::string& name, const std::string& handler,
             const std::string& inputRecordSet) {
    S& source = recordSet.Sources().Add(name);
    source.Properties().SetString(S::Handler, handler, false);
    source.Properties().SetString(S::RecordSet, inputRecordSet, false);
    return source;
}

SM& AddMapping(R& record, const std::string& source, const std::string& inputRecord) {
    SM& mapping = record.SourceMappings().Add(source);
    mapping.Properties().SetString(SM::Record, inputRecord, false);
    return mapping;
}

void BuildPair(nvlcfg::CConfig& config) {
    H& in = AddHandler(config, "IN", "TIN", 0x00100061, 1);
    RS& q = AddRecordSet(in, "Q");
    AddField(q, "BID");
    AddRecord(q, "X1");
    H& out = AddHandler(config, "OUT", "TOUT", 0x04000862, 2);
    RS& p = AddRecordSet(out, "P");
    AddSource(p, "S1", "IN", "Q");
    F& bid = AddField(p, "BID");
    bid.Properties().SetString(F::Source, "S1", false);
    R& r = AddRecord(p, "Y1");
    AddMapping(r, "S1", "X1");
}

std::string Dump(const nvlcfg::CConfig& config) {
    nvlcfg::CConfigXact xact;
    CConfigEnumToXact writer(xact, true, false);
    nvlcfg::CConfigEnumParams params(writer);
    config.Enumerate(params);
    writer.Close();
    WriteAllProperties(config.Properties(), xact, true);
    std::string text;
    for (const std::string& op : Ops(xact)) text += op + "\n";
    return text;
}

}  // namespace modelkittest
