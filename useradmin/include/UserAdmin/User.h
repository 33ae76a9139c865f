#pragma once

// A user: roles per partition (own and through its groups), group memberships, and its password
// material: an 8-byte salt, a 16-byte hash derived from password and salt, an expiry date and
// the salt and hash texts of the last three passwords.
//
// Salts, hashes, challenges and responses cross this interface as standard Base64 text without
// line breaks. The raw salt and hash live in buffers that are zeroed when freed, and so is every
// temporary buffer of the password operations. The cryptographic members take the process-wide
// lock s_CryptoppCritSect for their whole run; none of them throws, and none logs a secret.

#include <cryptopp/secblock.h>

#include <memory>
#include <set>
#include <string>

#include "Brantel/BTLCriticalSection.h"
#include "UserAdmin/PermissionedEntity.h"

namespace nvl::permissions::edit {

class CUser : public CPermissionedEntity {
public:
    using GroupSet = std::set<std::shared_ptr<CUserGroup>>;  // ordered by object address

    // The expiry, as days left, of an expiry text (Days).
    struct PedDays {
        bool hasExpiry = false;  // false for an empty expiry text
        bool valid = true;       // false when the text is not a number
        int days = 0;            // days left; negative once past
    };

    static constexpr size_t kSaltBytes = 8;
    static constexpr size_t kHashBytes = 16;
    static constexpr size_t kChallengeBytes = 16;
    static constexpr int kHistorySize = 3;

    explicit CUser(const std::string& name);
    // Roles, salt, hash and groups of `other` under `name`; no expiry and empty histories.
    CUser(const CUser& other, const std::string& name);
    CUser(const CUser& other);
    CUser& operator=(const CUser& other);
    ~CUser() override;

    // Own roles first, then the roles of each group.
    bool HasRole(const EUserRole& role, const std::string* partition) const override;
    bool HasRole(const std::string* partition) const override;

    bool IsMemberOf(const std::shared_ptr<CUserGroup>& group) const;
    bool IsMemberOfNoGroup() const { return m_groups.empty(); }
    // A null group is logged at error level and ignored.
    void AddGroup(const std::shared_ptr<CUserGroup>& group);
    void RemoveGroup(const std::shared_ptr<CUserGroup>& group);
    const GroupSet& GetGroups() const { return m_groups; }

    // History entry `index` (0 to 2, the caller's duty) becomes `text`.
    void SetStrSalt(const std::string& text, int index);
    void SetStrHash(const std::string& text, int index);
    // The first of the three history texts (0 oldest, 2 current); the other two follow it.
    std::string* GetSaltHistory() { return m_saltHistory; }
    std::string* GetHashHistory() { return m_hashHistory; }
    const std::string* GetSaltHistory() const { return m_saltHistory; }
    const std::string* GetHashHistory() const { return m_hashHistory; }

    // The expiry date: decimal seconds since 1970-01-01 UTC; empty for none.
    void SetPed(const std::string& text) { m_ped = text; }
    void SetPedhash(const std::string& text) { m_ped = text; }
    const std::string& EncodePed(std::string& out) const;
    // Days left before the expiry date, at `now` (seconds since 1970): the seconds left divided
    // by 86400, truncated toward zero, plus one.
    PedDays GetPedDays(int64_t now) const;

    // The salt (hash) becomes the first 8 (16) bytes that the Base64 text decodes to, skipping
    // characters outside the alphabet. A text that decodes to fewer bytes leaves it empty.
    void SetSalt(const std::string& text);
    void SetHash(const std::string& text);
    // Appends the Base64 text of the salt (hash) to `out`; nothing when it is empty.
    std::string& EncodeSalt(std::string& out) const;
    std::string& EncodeHash(std::string& out) const;
    bool HasSalt() const { return m_salt.size() == kSaltBytes; }
    bool HasHash() const { return m_hash.size() == kHashBytes; }

    // Derives the hash from the password (PBKDF2, HMAC-SHA-256, 1000 iterations), creating a
    // random salt first when the user has none.
    void SetPassword(const std::string& password);
    // true when the user holds a hash and the password derives it.
    bool IsValidPassword(const std::string& password) const;
    // Shifts both histories by one; the current salt and hash texts become entry 2.
    void upadtePasswordHistory();

    // Appends a new challenge (16 random bytes enciphered with the hash) to `out`. false, with
    // `out` unchanged, when the user holds no 16-byte hash.
    bool CreateChallenge(std::string& out) const;
    // Appends the response to `challenge` to `out`. false, with `out` unchanged, when the user
    // holds no 16-byte hash.
    bool RespondToChallenge(const std::string& challenge, std::string& out) const;

    void WriteXML(std::ostream& out) const override;

    // Serialises every use of the cryptographic library in the process.
    static btl::BTLCriticalSection s_CryptoppCritSect;

private:
    CryptoPP::SecByteBlock m_salt;
    CryptoPP::SecByteBlock m_hash;
    std::string m_ped;
    GroupSet m_groups;
    std::string m_saltHistory[kHistorySize];
    std::string m_hashHistory[kHistorySize];
};

}  // namespace nvl::permissions::edit
