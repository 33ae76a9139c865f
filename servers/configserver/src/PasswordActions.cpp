// Password changes, the security settings (users, groups, roles) from a security
// administrator, and the status items that watch the expiry of the built-in administrator's
// password. Salts, hashes and the user file's text are never logged.

#include <Brantel/BTLLogging.h>
#include <PlexaroCore/ConfigEditorCodecs.h>
#include <UserAdmin/Permissions.h>
#include <UserAdmin/UserConfig.h>

#include <algorithm>
#include <ctime>

#include "ActiveConfiguration.h"
#include "ServerState.h"
#include "StatusController.h"
#include "WorkItems.h"

namespace {

namespace perm = nvl::permissions;

constexpr int32_t c_failureUpdatePassword = 19;
constexpr int32_t c_failureSecuritySettings = 21;
constexpr int32_t c_expiredLogIntervalS = 30;
constexpr int32_t c_dateChangeLogIntervalS = 3600;
constexpr int32_t c_maxExpiryDays = 90;

// Stores the new password material of the item's user in the user file; false when the user
// does not exist or the file cannot be written.
bool StorePassword(const CWorkItemUpdatePassword& item) {
    perm::edit::CUserConfig* users = perm::edit::CUserConfig::Instance();
    users->ReadFile();
    std::shared_ptr<perm::edit::CUser> user = users->GetUser(item.user);
    if (!user) {
        btl::LogErr("Failed to update the password for user [%s]. This user does not exist.",
                    item.user.c_str());
        return false;
    }
    user->SetSalt(item.salt);
    user->SetHash(item.passwordHash);
    user->SetPed(item.expiryDate);
    // Passwords that expire are kept in the history, so that they are not used again.
    if (!item.expiryDate.empty()) user->upadtePasswordHistory();
    if (!users->WriteFile()) return false;
    btl::LogInfo("Updated password for user [%s].", item.user.c_str());
    return true;
}

}  // namespace

void CActiveConfiguration::UpdatePassword(std::unique_ptr<IWorkItem>& holder) {
    auto& item = static_cast<CWorkItemUpdatePassword&>(*holder);
    CServerState& state = CServerState::Instance();
    bool success = false;
    if (!state.IsActive()) {
        btl::LogErr("Attempt by user [%s] to update password on backup server using [%s]",
                    item.user.c_str(), item.reply.codec != nullptr ? "Config Tool" : "Status Tool");
    } else if (item.firstPass != 0) {
        // The editable configuration sees the item first, so that a security administrator's
        // lock on the configuration is respected; it posts the item back for the store pass.
        if (IWorkItemPoster* editable = state.GetEditableConfiguration()) {
            editable->PostWorkItem(std::move(holder));
            return;
        }
        // Without an editable configuration nobody can hold the lock.
        item.firstPass = 0;
        item.store = 1;
    }
    if (state.IsActive() && item.firstPass == 0 && item.store != 0) {
        success = StorePassword(item);
        if (success) {
            SendToPartner("Replacement from active server.");
            RefreshPasswordExpiryStatus();
        }
    }
    if (item.reply.codec != nullptr) {
        btl::LogInfo("Sending password update response to config tool.");
        if (success) {
            item.reply.codec->PasswordUpdated(static_cast<int32_t>(item.reply.requestId));
        } else {
            item.reply.codec->Failure(
                static_cast<int32_t>(item.reply.requestId),
                static_cast<nvlcfg::EditorFailureCode>(c_failureUpdatePassword),
                "Failed to update password");
        }
    } else {
        btl::LogInfo("Sending password update response to source [%d].", item.sourceId);
        statusController_->SendPasswordUpdateResponse(item.sourceId, success);
    }
}

void CActiveConfiguration::UpdateSecuritySettings(const CWorkItemUpdateSecurityData& item) {
    perm::edit::CUserConfig* users = perm::edit::CUserConfig::Instance();
    users->ReadFile();
    std::shared_ptr<perm::edit::CUser> user = users->GetUser(item.user);
    if (!user || !user->HasRole(perm::eRoleSecurityAdministrator, nullptr)) {
        btl::LogErr(
            "User [%s] attempt to update security settings failed. User is not security "
            "administrator.",
            item.user.c_str());
        if (item.reply.codec != nullptr)
            item.reply.codec->Failure(
                static_cast<int32_t>(item.reply.requestId),
                static_cast<nvlcfg::EditorFailureCode>(c_failureSecuritySettings),
                "Security settings.");
        return;
    }
    btl::LogInfo("Security settings updated by user [%s].", item.user.c_str());
    if (!item.settings.empty()) {
        // A text the user file cannot take leaves the users as they were.
        if (!users->ReadString(item.settings) || !users->WriteFile()) {
            if (item.reply.codec != nullptr)
                item.reply.codec->Failure(
                    static_cast<int32_t>(item.reply.requestId),
                    static_cast<nvlcfg::EditorFailureCode>(c_failureSecuritySettings),
                    "Security settings.");
            users->ReadFile();
            return;
        }
    }
    if (item.reply.codec != nullptr)
        item.reply.codec->SecuritySettingsUpdated(static_cast<int32_t>(item.reply.requestId));
    SendToPartner("Updated security settings from ftol partner");
}

void CActiveConfiguration::RefreshPasswordExpiryStatus() {
    bool applies = false;
    int days = 0;
    perm::GetPedDaysForUser("admin", applies, days);
    if (!applies) {
        if (statusController_) statusController_->SetPasswordExpiryStatus(false, 0);
        return;
    }
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    if (days < 0) {
        days = 0;
        if (now >= nextExpiryLog_) {
            btl::LogErr("Password has expired,please change the password in Configuration Tool.");
            nextExpiryLog_ = now + c_expiredLogIntervalS;
        }
    }
    if (days > c_maxExpiryDays) {
        days = c_maxExpiryDays;
        if (now >= nextExpiryLog_) {
            btl::LogWarn(
                "Identified System Date change backward by Password Management module. Please "
                "contact admin in case any issues.");
            nextExpiryLog_ = now + c_dateChangeLogIntervalS;
        }
    }
    if (statusController_) statusController_->SetPasswordExpiryStatus(true, days);
}
