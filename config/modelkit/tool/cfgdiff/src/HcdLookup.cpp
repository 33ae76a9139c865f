#include "HcdLookup.h"

#include <HcdKit/HcdManager.h>
#include <PlexaroCore/ConfigItems.h>

namespace {

// The class's page types, or 0 with `table` null.
std::int32_t PageTypes(const std::string& className, PageTypeInfo*& table) {
    table = nullptr;
    const CHcdWrapper* wrapper = CHcdManager::Instance()->GetHcdWrapper(className);
    if (wrapper == nullptr || wrapper->GetGeneric() == nullptr) return 0;
    return wrapper->GetGeneric()->GetPageTypeInfo(table);
}

}  // namespace

bool CHcdManagerLookup::IsClassSupported(std::string className) {
    return CHcdManager::Instance()->GetHcdIdentity(className) != nullptr;
}

int CHcdManagerLookup::GetPageTypeId(std::string className, std::string pageTypeName) {
    PageTypeInfo* table = nullptr;
    const std::int32_t count = PageTypes(className, table);
    for (std::int32_t i = 0; i < count && table != nullptr; ++i)
        if (table[i].name != nullptr && pageTypeName == table[i].name) return i;
    return -1;
}

std::string CHcdManagerLookup::GetPageTypeName(std::string className, int pageTypeIndex) {
    PageTypeInfo* table = nullptr;
    const std::int32_t count = PageTypes(className, table);
    if (table == nullptr || pageTypeIndex < 0 || pageTypeIndex >= count ||
        table[pageTypeIndex].name == nullptr)
        return std::string();
    return table[pageTypeIndex].name;
}

bool CHcdManagerLookup::IsOutputHandler(nvlcfg::CHandler& handler) {
    const auto& p = handler.Properties();
    if (!p.IsPropertyNull(nvlcfg::CHandler::rt_Type))
        return (p.GetPropertyLong(nvlcfg::CHandler::rt_Type) & 0x2) != 0;
    if (p.IsPropertyNull(nvlcfg::CHandler::Class)) return false;
    const IHcdIdentity* identity =
        CHcdManager::Instance()->GetHcdIdentity(p.GetPropertyString(nvlcfg::CHandler::Class));
    return identity != nullptr && identity->HasFeatures(0x2);
}
