#pragma once

// The fixed property tables of the configuration items: per defined ID its label, type,
// run-time flag and the form in which a change of it is audited.

#include <PlexaroCore/ConfigItems.h>

#include <cstddef>

namespace nvlcfg::detail {

// How a change of a property is audited.
enum EAuditForm : int {
    AF_None = 0,      // not audited
    AF_Long = 1,      // integer text
    AF_String = 2,    // text
    AF_Bool = 3,      // "True" / "False"
    AF_Xml = 4,       // text of an XML property
    AF_ValueSet = 5,  // private property XML loaded into (name, value) pairs
};

struct PropDef {
    unsigned int id;
    const char* label;
    nvlcmn::PropType type;
    bool runtime;
    EAuditForm audit;
};

struct PropTable {
    const PropDef* defs;
    std::size_t count;
    std::size_t slots;

    const PropDef* Find(unsigned int id) const {
        for (std::size_t i = 0; i < count; ++i) {
            if (defs[i].id == id) return &defs[i];
        }
        return nullptr;
    }
    const char* Label(unsigned int id) const {
        const PropDef* def = Find(id);
        return def != nullptr ? def->label : "Undefined";
    }
    template <class Set>
    void DefineAll(Set& set) const {
        for (std::size_t i = 0; i < count; ++i) {
            set.DefineProperty(defs[i].id, defs[i].type, defs[i].runtime);
        }
    }
};

const PropTable& HandlerProps();
const PropTable& RecordSetProps();
const PropTable& FieldProps();
const PropTable& RecordProps();
const PropTable& SourceProps();
const PropTable& SourceMappingProps();

}  // namespace nvlcfg::detail
