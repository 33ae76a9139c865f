#pragma once

// A configuration transaction applier that records every replayed operation as one line of
// text ("add 1 H", "long 5 -3", "array 17 [1,2]", ...), for tests and peer programs that check
// what arrived, in order and with its values.

#include <PlexaroCore/ConfigXact.h>

#include <string>
#include <vector>

namespace nvlcfg::testing {

class CConfigXactRecorder : public IConfigXactApply {
public:
    std::vector<std::string> lines;

    void OnXactBegin() override { lines.push_back("begin"); }
    void OnXactEnd() override { lines.push_back("end"); }
    void OnBeginAdd(Entity entity, const std::string& name) override {
        lines.push_back("add " + std::to_string(entity) + " " + name);
    }
    void OnBeginEdit(Entity entity, const std::string& name) override {
        lines.push_back("edit " + std::to_string(entity) + " " + name);
    }
    void OnEndEdit() override { lines.push_back("close"); }
    void OnEditProperty(unsigned int id, const std::vector<std::int32_t>& values) override {
        std::string text = "array " + std::to_string(id) + " [";
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (i != 0) text += ",";
            text += std::to_string(values[i]);
        }
        lines.push_back(text + "]");
    }
    void OnEditProperty(unsigned int id, const std::string& value) override {
        lines.push_back("string " + std::to_string(id) + " " + value);
    }
    void OnEditProperty(unsigned int id, bool value) override {
        lines.push_back("bool " + std::to_string(id) + (value ? " true" : " false"));
    }
    void OnEditProperty(unsigned int id, std::int32_t value) override {
        lines.push_back("long " + std::to_string(id) + " " + std::to_string(value));
    }
    void OnEditPropertyNull(unsigned int id) override {
        lines.push_back("null " + std::to_string(id));
    }
    void OnRemove(Entity entity, const std::string& name) override {
        lines.push_back("remove " + std::to_string(entity) + " " + name);
    }
};

// A transaction that touches every kind of operation and property type: adds, an edit, a
// remove, and integer, boolean, text, XML text, array and null edits.
inline void BuildSampleConfigXact(CConfigXact& xact) {
    xact.EditProperty(0u, "root comment");
    xact.BeginAdd(Handler, "H1");
    xact.EditProperty(3u, "TcpIn");
    xact.EditProperty(4u, "<priv a=\"1\"/>");
    xact.EditProperty(17u, std::int32_t{-3});
    xact.EditProperty(21u, true);
    xact.BeginAdd(RecordSet, "RS");
    xact.EditProperty(2u, false);
    xact.EditProperty(17u, std::vector<std::int32_t>{1, 2, 7});
    xact.BeginAdd(Field, "BID");
    xact.EditProperty(1u, std::int32_t{12});
    xact.EndEdit(Field);
    xact.BeginAdd(Record, "EUR=");
    xact.BeginAdd(SourceMapping, "M");
    xact.EditProperty(1u, "SRC=");
    xact.EndEdit(SourceMapping);
    xact.EndEdit(Record);
    xact.Remove(Source, "OLD");
    xact.EndEdit(RecordSet);
    xact.EndEdit(Handler);
    xact.BeginEdit(Handler, "H2");
    xact.EditPropertyNull(1u);
    xact.EditProperty(17u, std::vector<std::int32_t>{});
    xact.EndEdit(Handler);
    xact.Remove(Handler, "H3");
}

// What a recorder receives when the sample is replayed.
inline std::vector<std::string> SampleConfigXactLines() {
    return {"begin",
            "string 0 root comment",
            "add 1 H1",
            "string 3 TcpIn",
            "string 4 <priv a=\"1\"/>",
            "long 17 -3",
            "bool 21 true",
            "add 2 RS",
            "bool 2 false",
            "array 17 [1,2,7]",
            "add 4 BID",
            "long 1 12",
            "close",
            "add 5 EUR=",
            "add 6 M",
            "string 1 SRC=",
            "close",
            "close",
            "remove 3 OLD",
            "close",
            "close",
            "edit 1 H2",
            "null 1",
            "array 17 []",
            "close",
            "remove 1 H3",
            "end"};
}

}  // namespace nvlcfg::testing
