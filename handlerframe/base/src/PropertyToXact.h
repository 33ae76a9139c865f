#pragma once

// Writes one property of a data-model item into a data transaction as the receiving handler
// replays it: a null property as a null edit; a 32-bit integer, a text (either kind), a bool
// and an array of 32-bit values as an edit of that type; other types are not carried. The
// options leave out run-time properties (the item's flagged ones), null properties or arrays.
//
// Thread: the handler's event loop. Property access errors pass to the caller.

#include <PlexaroCore/DataXact.h>
#include <PlexaroCore/PropertySet.h>

#include <cstdint>

namespace nvlhand::impl {

struct PropertyXactOptions {
    bool runTime = true;  // run-time properties too
    bool nulls = true;    // null properties as null edits
    bool arrays = true;   // array properties
};

template <class Properties>
void WritePropertyToXact(nvldata::CDataXact& xact, const Properties& properties, std::uint32_t id,
                         PropertyXactOptions options) {
    const nvlcmn::PropType type = properties.GetPropertyType(id);
    if (type == nvlcmn::PT_Undefined) return;
    if (!options.runTime && properties.GetPropertyFlag(id)) return;
    if (properties.IsPropertyNull(id)) {
        if (options.nulls) xact.EditPropertyNull(id);
        return;
    }
    switch (type) {
        case nvlcmn::PT_Long:
            xact.EditProperty(id, properties.GetPropertyLong(id));
            break;
        case nvlcmn::PT_String:
        case nvlcmn::PT_XmlString:
            xact.EditProperty(id, properties.GetPropertyString(id));
            break;
        case nvlcmn::PT_Bool:
            xact.EditProperty(id, properties.GetPropertyBool(id));
            break;
        case nvlcmn::PT_Array: {
            if (!options.arrays) break;
            std::uint64_t count = 0;
            const std::int32_t* values = properties.GetPropertyArray(id, count);
            xact.EditProperty(id, values, static_cast<std::size_t>(count));
            break;
        }
        default:
            break;
    }
}

// Unless `all` is set, run-time properties are left out.
template <class Properties>
void WritePropertyToXact(nvldata::CDataXact& xact, const Properties& properties, std::uint32_t id,
                         bool all) {
    WritePropertyToXact(xact, properties, id, PropertyXactOptions{.runTime = all});
}

template <class Properties>
void WritePropertiesToXact(nvldata::CDataXact& xact, const Properties& properties, bool all) {
    for (std::uint32_t id = 0; id < properties.GetPropertyCount(); ++id)
        WritePropertyToXact(xact, properties, id, all);
}

}  // namespace nvlhand::impl
