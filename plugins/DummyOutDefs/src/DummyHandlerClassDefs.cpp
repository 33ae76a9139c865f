#include "DummyHandlerClassDefs.h"

namespace {

// Each entry: name, width of a row in characters, number of rows (the kit's first number is the
// width, whatever its field is called).
PageTypeInfo g_pageTypes[] = {
    {"Small 1 - 64x14 Page", 64, 14},
    {"Small 2 - 64x14 Page", 64, 14},
    {"Large 1 - 80x25 Page", 80, 25},
    {"Large 2 - 80x25 Page", 80, 25},
};

constexpr auto kTakesChange = IHcdConfigChangesAction::ApplyDynamically;

}  // namespace

std::int32_t CDUMMYHandlerClassDef::GetPageTypeInfo(PageTypeInfo*& table) {
    table = g_pageTypes;
    return 4;
}

// The null and test handlers take every change while running.
CDUMMYHandlerClassDef::Action CDUMMYHandlerClassDef::CheckHandlerPropertyChange(
    const std::string&, const std::string&) const {
    return kTakesChange;
}
CDUMMYHandlerClassDef::Action CDUMMYHandlerClassDef::CheckRecordSetPropertyChange(
    const std::string&, const std::string&, int, bool, bool) const {
    return kTakesChange;
}
CDUMMYHandlerClassDef::Action CDUMMYHandlerClassDef::CheckRecordChange(const std::string&,
                                                                       const std::string&,
                                                                       bool) const {
    return kTakesChange;
}
CDUMMYHandlerClassDef::Action CDUMMYHandlerClassDef::CheckRecordSetChange(const std::string&,
                                                                          const std::string&, int,
                                                                          bool, bool, bool) const {
    return kTakesChange;
}
CDUMMYHandlerClassDef::Action CDUMMYHandlerClassDef::CheckFieldChange(const std::string&,
                                                                      const std::string&,
                                                                      bool) const {
    return kTakesChange;
}
CDUMMYHandlerClassDef::Action CDUMMYHandlerClassDef::CheckSourceChange(const std::string&,
                                                                       const std::string&,
                                                                       bool) const {
    return kTakesChange;
}
