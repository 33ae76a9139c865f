#include "RoleTexts.h"

#include <iterator>

#include "Brantel/BTLStringUtils.h"

namespace nvl::permissions::impl {
namespace {

// Each description item starts on a new line with a bullet and seven spaces.
#define UA_ITEM "\n\u2022       "

const btl::BTLStringResource kTexts[] = {
    {101, "Security Administrator"},
    {102, "System Administrator"},
    {103, "View Configuration"},
    {104, "Update Configuration"},
    {105, "View Status"},
    {106, "Control"},
    {107, "Add/Remove User"},
    {108, "Change User Rights"},
    {109, "Reset Password"},
    {110, "Start and Stop Processes"},
    {111, "Configure Offline"},
    {112, "View Configuration"},
    {113, "Update Configuration"},
    {114, "View Status"},
    {115, "Control"},
    {116, "Submit Configuration"},
    {117, "Submit Configuration"},
    {118, "The Administer Security right grants a user the ability to: " UA_ITEM
          "add and remove users and user groups; " UA_ITEM
          "change user rights and user group membership; " UA_ITEM "reset a user\u2019s password."},
    {119, "The Administer System right grants a user the ability to: " UA_ITEM
          "stop and start Plexaro processes (independently of the application of configuration "
          "online) using the Status Tool; " UA_ITEM
          "apply configuration non-dynamically/offline (e.g. from a file or rolling back the "
          "system to a previous configuration version) using the Configuration Tool."},
    {120,
     "The View Configuration right allows a user to retrieve and view the active or "
     "scheduled configuration from the Plexaro Server using the Configuration Tool."},
    {121,
     "The Update Configuration right allows a user to retrieve the active or scheduled "
     "configuration from the Plexaro Server using the Configuration Tool, edit it, and "
     "resubmit it in \u2018online\u2019 mode \u2013 the ability to perform dynamic "
     "configuration."},
    {122,
     "The View Status right allows a user to view the system status (including handler "
     "data, handler status and logging) using the Status Tool."},
    {123,
     "The Run Command allows a user to view the system status (like the View Status "
     "right) and to perform control operations using the Status Tool. Control operations "
     "allowed include handler commands like \u2018Refresh Record\u2019, but not the "
     "ability to restart handlers."},
    {124,
     "The Submit Configuration right allows a user to retrieve the active or scheduled "
     "configuration from the Plexaro Server using the Configuration Tool, edit it, and "
     "resubmit it for review by a user with the Update Configuration right. The Submit "
     "Configuration right does not allow the user to apply configurations: any "
     "configurations that they submit are in effect scheduled for 'never'."},
    {125, "Administer Security"},
    {126, "Administer System"},
    {127, "View Configuration"},
    {128, "Update Configuration"},
    {129, "View Status"},
    {130, "Run Command"},
    {131, "Submit Configuration"},
};

#undef UA_ITEM

// Registers the table under its own address while the library is loaded. Created on first use,
// so nothing runs before main; destroyed at unload with the library's other statics.
struct TableRegistration {
    TableRegistration() { btl::RegisterStringTable(kTexts, kTexts, std::size(kTexts)); }
    ~TableRegistration() { btl::UnregisterStringTable(kTexts); }
};

}  // namespace

std::string LoadLibraryText(unsigned id) {
    static TableRegistration registration;
    return btl::LoadResourceString(id, kTexts);
}

}  // namespace nvl::permissions::impl
