#pragma once

// The library's flat interface: servers read the user file into the process's user
// configuration (which then reloads itself when the file changes), challenge a user who logs on,
// authenticate the response into a token and ask the token for abilities before each request;
// clients answer a challenge from a password or a remembered hash text; the tools read and set
// salts, hashes, histories and expiry dates.
//
// Every function acts on the process's user configuration (CUserConfig::Instance), creating an
// empty one on first use, except BuildHashFromSalt, which uses a temporary user. The first call
// (normally ReadUserConfig) belongs to one thread before others use the library, and
// DestroyUserConfig comes after they stop. Unknown user names are never errors: they give empty
// outputs, false flags or an empty token. A user without a password is refused like an unknown
// user. No password, salt, hash, challenge or response is ever logged. Nothing throws on bad
// input.

#include <memory>
#include <string>

#include "UserAdmin/UserRoles.h"

namespace btl {
class BTLEventManager;
}

namespace nvl::permissions {

// Proof that a user logged on; holds only the name, so every check reads the user's current
// roles. Immutable; copies are independent; any thread may ask.
class CAuthenticationToken {
public:
    explicit CAuthenticationToken(const std::string& userName);
    CAuthenticationToken(const CAuthenticationToken& other);
    CAuthenticationToken& operator=(const CAuthenticationToken& other);
    ~CAuthenticationToken();

    // true when the user holds the role granting `ability` in the "Global" partition, directly or
    // through a group; `partition` (null: "Global") only names the partition in the log line.
    bool HasAbility(const EUserAbility& ability, const std::string* partition = nullptr) const;

private:
    std::string m_userName;
};

// Deletes the process's user configuration (nothing when there is none).
void DestroyUserConfig();

// Reads the user file (`fileName`, or "user.xml" in the configuration folder when null) and
// registers the folder watch with `eventManager`. true when the file was read.
bool ReadUserConfig(btl::BTLEventManager& eventManager, const std::string* fileName);

// Server side of a logon. Both outputs are emptied; for a known user with a password they
// receive the salt text and a new challenge. An empty challenge means: refuse the logon.
void CreateChallengeForUser(const std::string& userName, std::string& salt, std::string& challenge);
// Client side: the response to `challenge` from the user entry's hash (empty output when the
// user is unknown or has no hash).
void RespondToChallengeForUser(const std::string& userName, const std::string& challenge,
                               std::string& response);
// The token when `response` is exactly the response to `challenge` under the user's stored
// hash; otherwise an empty pointer and the warning "Authentication FAILED for user [<name>]".
std::shared_ptr<CAuthenticationToken> AuthenticateUser(const std::string& userName,
                                                       const std::string& challenge,
                                                       const std::string& response);

// The salt (hash) text of the user; empty for an unknown user.
void GetSaltForUser(const std::string& userName, std::string& salt);
void GetHashForUser(const std::string& userName, std::string& hash);
// Points both at the first of the user's three history texts (0 oldest, 2 current). They point
// into the user object: valid until it leaves the configuration (a reload); copy them at once.
// Unchanged for an unknown user.
void GetHistoryForUser(const std::string& userName, std::string*& saltHistory,
                       std::string*& hashHistory);
// Sets the user's hash from the text, adding the user (in memory) when unknown.
void SetUserHash(const std::string& userName, const std::string& hash);
// Sets the user's salt from the text and derives the hash from the password, adding the user
// (in memory) when unknown.
void SetUserPassword(const std::string& userName, const std::string& salt,
                     const std::string& password);
// The hash text that `password` derives with `salt`; the configuration is not touched.
void BuildHashFromSalt(const std::string& salt, const std::string& password, std::string& hash);
// As above; `pedOut` receives `ped` unchanged.
void BuildHashFromSalt(const std::string& salt, const std::string& password, const std::string& ped,
                       std::string& hash, std::string& pedOut);

// The user's expiry text; an unknown user is added (in memory) with an empty one.
void GetPedForUser(const std::string& userName, std::string& ped);
// Reloads the user file, then: `hasPed` false for an unknown user or one without an expiry
// date (`days` unchanged); otherwise true with the days left, negative once expired. An expiry
// text that is not a number is logged at error level and counts as expired (-1).
void GetPedDaysForUser(const std::string& userName, bool& hasPed, int& days);

}  // namespace nvl::permissions
