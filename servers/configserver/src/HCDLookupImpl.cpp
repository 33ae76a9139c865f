#include "HCDLookupImpl.h"

#include <HcdKit/HcdManager.h>
#include <PlexaroCore/ConfigItems.h>

namespace {

// The class's page types; 0 with `table` null when the class has no definition.
int32_t PageTypes(const std::string& className, PageTypeInfo*& table) {
    table = nullptr;
    const CHcdWrapper* wrapper = CHcdManager::Instance()->GetHcdWrapper(className);
    if (wrapper == nullptr || wrapper->GetGeneric() == nullptr) return 0;
    const int32_t count = wrapper->GetGeneric()->GetPageTypeInfo(table);
    return table == nullptr ? 0 : count;
}

int32_t FindExact(const PageTypeInfo* table, int32_t count, const std::string& name) {
    for (int32_t i = 0; i < count; ++i)
        if (table[i].name != nullptr && name == table[i].name) return i;
    return -1;
}

}  // namespace

int32_t FindPageType(const PageTypeInfo* table, int32_t count, const std::string& name) {
    if (table == nullptr) return -1;
    const int32_t index = FindExact(table, count, name);
    if (index >= 0) return index;
    const size_t at = name.find("Quassel");
    if (at == std::string::npos || name.find("Marovin Quassel") != std::string::npos) return -1;
    std::string older = name;
    older.replace(at, 7, "Marovin Quassel");
    return FindExact(table, count, older);
}

bool CHCDLookupImpl::IsClassSupported(std::string className) {
    return CHcdManager::Instance()->GetHcdIdentity(className) != nullptr;
}

int CHCDLookupImpl::GetPageTypeId(std::string className, std::string pageTypeName) {
    PageTypeInfo* table = nullptr;
    const int32_t count = PageTypes(className, table);
    return FindPageType(table, count, pageTypeName);
}

std::string CHCDLookupImpl::GetPageTypeName(std::string className, int pageTypeIndex) {
    PageTypeInfo* table = nullptr;
    const int32_t count = PageTypes(className, table);
    if (pageTypeIndex < 0 || pageTypeIndex >= count || table[pageTypeIndex].name == nullptr)
        return std::string();
    return table[pageTypeIndex].name;
}

bool CHCDLookupImpl::IsOutputHandler(nvlcfg::CHandler& handler) {
    const auto& properties = handler.Properties();
    if (!properties.IsPropertyNull(nvlcfg::CHandler::rt_Type))
        return (properties.GetPropertyLong(nvlcfg::CHandler::rt_Type) & 0x2) != 0;
    if (properties.IsPropertyNull(nvlcfg::CHandler::Class)) return false;
    const IHcdIdentity* identity = CHcdManager::Instance()->GetHcdIdentity(
        properties.GetPropertyString(nvlcfg::CHandler::Class));
    return identity != nullptr && (identity->GetHandlerType() & 0x2) != 0;
}
