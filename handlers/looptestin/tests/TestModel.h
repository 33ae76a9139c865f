#pragma once

// A real data model as a test handler's process holds it: one handler with its output (0) and
// input (1) layers, and record sets built from a short description.

#include <PlexaroCore/DataModel.h>

#include <cstdint>
#include <string>
#include <vector>

namespace looptest::testing {

struct FieldShape {
    std::string name;
    std::int32_t width = 20;
    bool fixed = false;
};

struct TestModel {
    nvldata::CData data{false};
    nvldata::CHandler& handler = data.Handlers().Add("H");
    std::uint64_t layer0 = handler.AllocateLayer("Outgoing Data");
    std::uint64_t layer1 = handler.AllocateLayer("Incoming Data");

    nvldata::CRecordSet& AddRecordSet(const std::string& name,
                                      const std::vector<FieldShape>& fields,
                                      const std::vector<std::string>& records) {
        nvldata::CScopedDataXact scope(data, nvldata::CDataXactInfo::type_ConfigChange);
        nvldata::CRecordSet& recordSet = handler.RecordSets().Add(name);
        for (const FieldShape& shape : fields) {
            nvldata::CFieldDef& fieldDef = recordSet.FieldDefs().Add(shape.name);
            auto& properties = fieldDef.Properties();
            properties.SetPropertyLong(nvldata::CFieldDef::prop_Length, shape.width, true);
            properties.SetPropertyBool(nvldata::CFieldDef::prop_PadToLength, shape.fixed, true);
            properties.SetPropertyBool(nvldata::CFieldDef::prop_Calculated, false, true);
        }
        for (const std::string& record : records) recordSet.Records().Add(record);
        return recordSet;
    }

    const nvldata::CValue& Value(const std::string& recordSet, const std::string& record,
                                 const std::string& field) {
        return handler.RecordSets()
            .GetByName(recordSet)
            .Records()
            .GetByName(record)
            .GetField(field)
            .GetValue(layer1);
    }
    std::string Text(const std::string& recordSet, const std::string& record,
                     const std::string& field) {
        return Value(recordSet, record, field).GetRawString();
    }
};

}  // namespace looptest::testing
