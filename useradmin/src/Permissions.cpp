#include "UserAdmin/Permissions.h"

#include <ctime>

#include "Brantel/BTLLogging.h"
#include "UserAdmin/UserConfig.h"

namespace nvl::permissions {
namespace {

using edit::CUser;
using edit::CUserConfig;

CUserConfig& Config() {
    return *CUserConfig::Instance();
}

std::shared_ptr<CUser> FindOrAddUser(const std::string& userName) {
    auto user = Config().GetUser(userName);
    if (!user) {
        user = std::make_shared<CUser>(userName);
        Config().AddUser(user);
    }
    return user;
}

}  // namespace

CAuthenticationToken::CAuthenticationToken(const std::string& userName) : m_userName(userName) {}
CAuthenticationToken::CAuthenticationToken(const CAuthenticationToken& other) = default;
CAuthenticationToken& CAuthenticationToken::operator=(const CAuthenticationToken& other) = default;
CAuthenticationToken::~CAuthenticationToken() = default;

bool CAuthenticationToken::HasAbility(const EUserAbility& ability,
                                      const std::string* partition) const {
    const EUserRole role = GetRoleForAbility(ability);
    const auto user = Config().GetUser(m_userName);
    // The check always reads the "Global" partition; a named partition only goes to the log.
    const bool granted = user && user->HasRole(role, nullptr);
    const std::string partitionText = partition != nullptr ? *partition : edit::kGlobalPartition;
    const std::string abilityName = GetStringForAbility(ability);
    if (granted) {
        btl::LogDbg("Ability [%s] granted for user [%s] on partition [%s]", abilityName.c_str(),
                    m_userName.c_str(), partitionText.c_str());
    } else {
        btl::LogWarn("Ability [%s] DENIED for user [%s] on partition [%s]", abilityName.c_str(),
                     m_userName.c_str(), partitionText.c_str());
    }
    return granted;
}

void DestroyUserConfig() {
    CUserConfig::DestroyInstance();
}

bool ReadUserConfig(btl::BTLEventManager& eventManager, const std::string* fileName) {
    CUserConfig& config = Config();
    const bool read = config.ReadFile(fileName);
    config.SetEventManager(&eventManager);
    return read;
}

void CreateChallengeForUser(const std::string& userName, std::string& salt,
                            std::string& challenge) {
    salt.clear();
    challenge.clear();
    const auto user = Config().GetUser(userName);
    if (!user) return;
    // A user without a password cannot be challenged: refused like an unknown user.
    if (!user->HasHash() || !user->CreateChallenge(challenge)) {
        challenge.clear();
        btl::LogWarn("User [%s] has no password and cannot log on", userName.c_str());
        return;
    }
    user->EncodeSalt(salt);
}

void RespondToChallengeForUser(const std::string& userName, const std::string& challenge,
                               std::string& response) {
    response.clear();
    const auto user = Config().GetUser(userName);
    if (user) user->RespondToChallenge(challenge, response);
}

std::shared_ptr<CAuthenticationToken> AuthenticateUser(const std::string& userName,
                                                       const std::string& challenge,
                                                       const std::string& response) {
    const auto user = Config().GetUser(userName);
    std::string expected;
    // A user without a hash gives no expected response, and so no empty response matches it.
    if (user && user->RespondToChallenge(challenge, expected) && !expected.empty() &&
        expected == response) {
        btl::LogDbg("Authenticated user [%s]", userName.c_str());
        return std::make_shared<CAuthenticationToken>(userName);
    }
    btl::LogWarn("Authentication FAILED for user [%s]", userName.c_str());
    return nullptr;
}

void GetSaltForUser(const std::string& userName, std::string& salt) {
    salt.clear();
    if (const auto user = Config().GetUser(userName)) user->EncodeSalt(salt);
}

void GetHashForUser(const std::string& userName, std::string& hash) {
    hash.clear();
    if (const auto user = Config().GetUser(userName)) user->EncodeHash(hash);
}

void GetHistoryForUser(const std::string& userName, std::string*& saltHistory,
                       std::string*& hashHistory) {
    if (const auto user = Config().GetUser(userName)) {
        saltHistory = user->GetSaltHistory();
        hashHistory = user->GetHashHistory();
    }
}

void SetUserHash(const std::string& userName, const std::string& hash) {
    FindOrAddUser(userName)->SetHash(hash);
}

void SetUserPassword(const std::string& userName, const std::string& salt,
                     const std::string& password) {
    const auto user = FindOrAddUser(userName);
    user->SetSalt(salt);
    user->SetPassword(password);
}

void BuildHashFromSalt(const std::string& salt, const std::string& password, std::string& hash) {
    hash.clear();
    CUser temporary("");
    temporary.SetSalt(salt);
    temporary.SetPassword(password);
    temporary.EncodeHash(hash);
}

void BuildHashFromSalt(const std::string& salt, const std::string& password, const std::string& ped,
                       std::string& hash, std::string& pedOut) {
    pedOut.clear();
    BuildHashFromSalt(salt, password, hash);
    CUser temporary("");
    temporary.SetPed(ped);
    temporary.EncodePed(pedOut);
}

void GetPedForUser(const std::string& userName, std::string& ped) {
    ped.clear();
    FindOrAddUser(userName)->EncodePed(ped);
}

void GetPedDaysForUser(const std::string& userName, bool& hasPed, int& days) {
    CUserConfig& config = Config();
    config.ReadFile(nullptr);
    const auto user = config.GetUser(userName);
    if (!user) {
        hasPed = false;
        return;
    }
    const CUser::PedDays result = user->GetPedDays(static_cast<int64_t>(std::time(nullptr)));
    if (!result.hasExpiry) {
        hasPed = false;
        return;
    }
    if (!result.valid) {
        std::string ped;
        btl::LogErr("Password expiry date [%s] of user [%s] is not a number: taken as expired",
                    user->EncodePed(ped).c_str(), userName.c_str());
    }
    hasPed = true;
    days = result.days;
}

}  // namespace nvl::permissions
