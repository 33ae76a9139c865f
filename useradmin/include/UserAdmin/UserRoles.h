#pragma once

// The permission vocabulary: the seven roles that users and groups hold per partition, the ten
// abilities that servers ask for before a request, and which role grants each ability.
//
// The texts come from the library's own string table, looked up on every call (UTF-8, with the
// typographic characters of the original texts). All functions are free of state of their own
// and may run on any thread.

#include <string>

namespace nvl::permissions {

enum EUserRole : int {
    eRoleNone = 0,
    eRoleSecurityAdministrator = 1,
    eRoleSystemAdministrator = 2,
    eRoleSubmitConfiguration = 3,
    eRoleUpdateConfiguration = 4,
    eRoleControl = 5,
    eRoleViewConfiguration = 6,
    eRoleViewStatus = 7,
};

enum EUserAbility : int {
    eAbilityAddRemoveUser = 0,
    eAbilityChangeUserRights = 1,
    eAbilityResetPassword = 2,
    eAbilityStartStopProcesses = 3,
    eAbilityConfigureOffline = 4,
    eAbilityViewConfiguration = 5,
    eAbilitySubmitConfiguration = 6,
    eAbilityUpdateConfiguration = 7,
    eAbilityViewStatus = 8,
    eAbilityControl = 9,
};

// The name stored in the user file; empty outside 1-7.
std::string GetStringForRole(const EUserRole& role);
// The name the tools show; empty outside 1-7.
std::string GetStringDisplayedForRole(const EUserRole& role);
// The description shown beside the displayed name; empty outside 1-7.
std::string GetDescStringForRole(const EUserRole& role);
// The role whose stored name equals `text` byte for byte; eRoleNone, with the error line
// "Could not get role for string [<text>].", when none does.
EUserRole GetRoleForString(const std::string& text);
// As GetRoleForString, over the displayed names.
EUserRole GetRoleForStringDisplayed(const std::string& text);
// The ability's name; empty outside 0-9.
std::string GetStringForAbility(const EUserAbility& ability);
// The one role that grants the ability; eRoleSecurityAdministrator outside 0-9.
EUserRole GetRoleForAbility(const EUserAbility& ability);

}  // namespace nvl::permissions
