#pragma once

// Lookups over a layout's dynamic areas, by the rules that chain building uses.

#include <XmlConfigStore/PageBuilderLayoutProps.h>

#include <cstdint>
#include <vector>

namespace nvl::pagebuilder {

using DynamicAreas = std::vector<CPageBuilderLayoutProps::DynamicArea>;

// The first area whose id is `id`, or end().
DynamicAreas::iterator FindAreaById(DynamicAreas& areas, std::int32_t id);
DynamicAreas::const_iterator FindAreaById(const DynamicAreas& areas, std::int32_t id);
// end() for -1; otherwise the first area whose link is `link`, or end().
DynamicAreas::iterator FindAreaByLink(DynamicAreas& areas, std::int32_t link);
DynamicAreas::const_iterator FindAreaByLink(const DynamicAreas& areas, std::int32_t link);

}  // namespace nvl::pagebuilder
