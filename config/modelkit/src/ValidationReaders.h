#pragma once
// Property reads with a default for the validators: the default stands in for a null
// property, an ID the item does not have, or a property of another type.
#include <PlexaroCore/ContainerExceptions.h>

#include <cstdint>
#include <string>

namespace validation {

template <class Item>
bool ReadFlag(const Item& item, unsigned int id, bool fallback = false) {
    try {
        const auto& p = item.Properties();
        return p.IsPropertyNull(id) ? fallback : p.GetPropertyBool(id);
    } catch (const nvlcmn::CUnknownPropId&) {
        return fallback;
    } catch (const nvlcmn::CIncorrectPropType&) {
        return fallback;
    }
}

template <class Item>
std::int32_t ReadLong(const Item& item, unsigned int id, std::int32_t fallback = 0) {
    try {
        const auto& p = item.Properties();
        return p.IsPropertyNull(id) ? fallback : p.GetPropertyLong(id);
    } catch (const nvlcmn::CUnknownPropId&) {
        return fallback;
    } catch (const nvlcmn::CIncorrectPropType&) {
        return fallback;
    }
}

template <class Item>
std::string ReadText(const Item& item, unsigned int id, const std::string& fallback = {}) {
    try {
        const auto& p = item.Properties();
        return p.IsPropertyNull(id) ? fallback : p.GetPropertyString(id);
    } catch (const nvlcmn::CUnknownPropId&) {
        return fallback;
    } catch (const nvlcmn::CIncorrectPropType&) {
        return fallback;
    }
}

template <class Item>
bool IsNull(const Item& item, unsigned int id) {
    try {
        return item.Properties().IsPropertyNull(id);
    } catch (const nvlcmn::CUnknownPropId&) {
        return true;
    }
}

}  // namespace validation
