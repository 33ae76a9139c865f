#include "UserAdmin/UserRoles.h"

#include "Brantel/BTLLogging.h"
#include "RoleTexts.h"

namespace nvl::permissions {
namespace {

struct RoleIds {
    unsigned stored;
    unsigned displayed;
    unsigned description;
};

// Indexed by role value; entry 0 (no role) has no texts.
constexpr RoleIds kRoleIds[] = {
    {0, 0, 0},       {101, 125, 118}, {102, 126, 119}, {117, 131, 124},
    {104, 128, 121}, {106, 130, 123}, {103, 127, 120}, {105, 129, 122},
};

struct AbilityEntry {
    unsigned name;
    EUserRole role;
};

constexpr AbilityEntry kAbilities[] = {
    {107, eRoleSecurityAdministrator},
    {108, eRoleSecurityAdministrator},
    {109, eRoleSecurityAdministrator},
    {110, eRoleSystemAdministrator},
    {111, eRoleSystemAdministrator},
    {112, eRoleViewConfiguration},
    {116, eRoleSubmitConfiguration},
    {113, eRoleUpdateConfiguration},
    {114, eRoleViewStatus},
    {115, eRoleControl},
};

bool IsRealRole(int role) {
    return role >= eRoleSecurityAdministrator && role <= eRoleViewStatus;
}
bool IsAbility(int ability) {
    return ability >= eAbilityAddRemoveUser && ability <= eAbilityControl;
}

std::string RoleText(const EUserRole& role, unsigned RoleIds::*which) {
    if (!IsRealRole(role)) return std::string();
    return impl::LoadLibraryText(kRoleIds[role].*which);
}

EUserRole FindRole(const std::string& text, unsigned RoleIds::*which) {
    for (int role = eRoleSecurityAdministrator; role <= eRoleViewStatus; ++role) {
        if (impl::LoadLibraryText(kRoleIds[role].*which) == text) {
            return static_cast<EUserRole>(role);
        }
    }
    btl::LogErr("Could not get role for string [%s].", text.c_str());
    return eRoleNone;
}

}  // namespace

std::string GetStringForRole(const EUserRole& role) {
    return RoleText(role, &RoleIds::stored);
}

std::string GetStringDisplayedForRole(const EUserRole& role) {
    return RoleText(role, &RoleIds::displayed);
}

std::string GetDescStringForRole(const EUserRole& role) {
    return RoleText(role, &RoleIds::description);
}

EUserRole GetRoleForString(const std::string& text) {
    return FindRole(text, &RoleIds::stored);
}

EUserRole GetRoleForStringDisplayed(const std::string& text) {
    return FindRole(text, &RoleIds::displayed);
}

std::string GetStringForAbility(const EUserAbility& ability) {
    if (!IsAbility(ability)) return std::string();
    return impl::LoadLibraryText(kAbilities[ability].name);
}

EUserRole GetRoleForAbility(const EUserAbility& ability) {
    if (!IsAbility(ability)) return eRoleSecurityAdministrator;
    return kAbilities[ability].role;
}

}  // namespace nvl::permissions
