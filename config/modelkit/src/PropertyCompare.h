#pragma once
// Property comparison and reads used by the configuration comparer.
#include <PlexaroCore/ConfigXact.h>
#include <PlexaroCore/PropertySet.h>

#include <cstdint>
#include <string>

namespace modelkit {

// 0 equal (or a type outside 1..5), 1 original null only, 2 final null only, 3 strings differ,
// 4 bools differ, 5 integers differ, 6 arrays differ. The type is the final set's.
template <class Set>
int PropertyDifference(unsigned int id, const Set& original, const Set& final) {
    const nvlcmn::PropType type = final.GetPropertyType(id);
    if (type < nvlcmn::PT_Long || type > nvlcmn::PT_Array) return 0;
    const bool origNull = original.IsPropertyNull(id);
    const bool finalNull = final.IsPropertyNull(id);
    if (origNull && finalNull) return 0;
    if (origNull) return 1;
    if (finalNull) return 2;
    switch (type) {
        case nvlcmn::PT_String:
        case nvlcmn::PT_XmlString:
            return original.GetPropertyString(id) == final.GetPropertyString(id) ? 0 : 3;
        case nvlcmn::PT_Bool:
            return original.GetPropertyBool(id) == final.GetPropertyBool(id) ? 0 : 4;
        case nvlcmn::PT_Long:
            return original.GetPropertyLong(id) == final.GetPropertyLong(id) ? 0 : 5;
        default: {
            std::uint64_t n1 = 0;
            std::uint64_t n2 = 0;
            const std::int32_t* a1 = original.GetPropertyArray(id, n1);
            const std::int32_t* a2 = final.GetPropertyArray(id, n2);
            if (n1 != n2) return 6;
            for (std::uint64_t i = 0; i < n1; ++i)
                if (a1[i] != a2[i]) return 6;
            return 0;
        }
    }
}

template <class Set>
bool HasSlot(const Set& set, unsigned int id, nvlcmn::PropType type) {
    if (id >= set.GetPropertyCount() || set.IsPropertyNull(id)) return false;
    const nvlcmn::PropType actual = set.GetPropertyType(id);
    if (type == nvlcmn::PT_String)
        return actual == nvlcmn::PT_String || actual == nvlcmn::PT_XmlString;
    return actual == type;
}

template <class Set>
std::string ReadString(const Set& set, unsigned int id, const std::string& def = std::string()) {
    return HasSlot(set, id, nvlcmn::PT_String) ? set.GetPropertyString(id) : def;
}

template <class Set>
std::int32_t ReadInt(const Set& set, unsigned int id, std::int32_t def) {
    return HasSlot(set, id, nvlcmn::PT_Long) ? set.GetPropertyLong(id) : def;
}

template <class Set>
bool ReadBool(const Set& set, unsigned int id, bool def) {
    return HasSlot(set, id, nvlcmn::PT_Bool) ? set.GetPropertyBool(id) : def;
}

// Writes the final set's property `id` as the change of outcome `outcome`.
template <class Set>
void WriteFinalValue(nvlcfg::CConfigXact& xact, const Set& final, unsigned int id, int outcome) {
    if (outcome == 2) {
        xact.EditPropertyNull(id);
        return;
    }
    switch (final.GetPropertyType(id)) {
        case nvlcmn::PT_Long:
            xact.EditProperty(id, final.GetPropertyLong(id));
            break;
        case nvlcmn::PT_String:
        case nvlcmn::PT_XmlString:
            xact.EditProperty(id, final.GetPropertyString(id));
            break;
        case nvlcmn::PT_Bool:
            xact.EditProperty(id, final.GetPropertyBool(id));
            break;
        case nvlcmn::PT_Array: {
            std::uint64_t count = 0;
            const std::int32_t* values = final.GetPropertyArray(id, count);
            xact.EditProperty(id, values, static_cast<std::size_t>(count));
            break;
        }
        default:
            break;
    }
}

// True when any property differs (run-time ones skipped when asked).
template <class Set>
bool SetsDiffer(const Set& original, const Set& final, bool ignoreRuntime) {
    for (unsigned int id = 0; id < final.GetPropertyCount(); ++id) {
        if (ignoreRuntime && final.GetPropertyFlag(id)) continue;
        if (PropertyDifference(id, original, final) != 0) return true;
    }
    return false;
}

}  // namespace modelkit
