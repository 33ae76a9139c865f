#pragma once

// Mapped strings: named tables, from the handler's "MappedStrings" setting, that replace an
// output value's text by another text (an internal code by the text a destination expects).
// The handler cache owns the manager; every field-definition cache owns one user, which names
// the table its field goes through. A change of a user's table asks its owner to format the
// field again.
//
// Threads: the handler's event-loop thread. Applying a mapping allocates only the replaced
// text.

#include <PlexaroCore/Value.h>
#include <XmlConfigStore/MappedStringProps.h>

#include <map>
#include <string>
#include <vector>

namespace nvlhand::impl::dxp {

class CMappedStringFormattingUser;

// Told when the table a user resolves to may have changed.
class IMappedStringOwner {
public:
    virtual void OnMappedStringChanged() = 0;

protected:
    ~IMappedStringOwner() = default;
};

class CMappedStringFormattingManager : public CMappedStringProps {
public:
    using Table = std::map<std::string, std::string>;

    CMappedStringFormattingManager() = default;
    // Every user still registered forgets its table and manager.
    ~CMappedStringFormattingManager() override;
    CMappedStringFormattingManager(const CMappedStringFormattingManager&) = delete;
    CMappedStringFormattingManager& operator=(const CMappedStringFormattingManager&) = delete;

    // Takes the tables from the XML text (empty: none) and resolves every user again. Throws
    // the configuration store's exceptions; the users then have no table.
    void Reconfigure(const std::string& xmlText);
    // The table of that name, or null.
    const Table* FindTable(const std::string& name) const;

    void Register(CMappedStringFormattingUser& user) { m_users.push_back(&user); }
    void Deregister(CMappedStringFormattingUser& user);

private:
    std::vector<CMappedStringFormattingUser*> m_users;
};

class CMappedStringFormattingUser {
public:
    explicit CMappedStringFormattingUser(IMappedStringOwner& owner) : m_owner(owner) {}
    ~CMappedStringFormattingUser();
    CMappedStringFormattingUser(const CMappedStringFormattingUser&) = delete;
    CMappedStringFormattingUser& operator=(const CMappedStringFormattingUser&) = delete;

    // Goes through the table `name` of `manager` (an empty name: no mapping).
    void SetMapping(const std::string& name, CMappedStringFormattingManager* manager);
    // Replaces the value's text when its table maps it; true when it did.
    bool Apply(nvldata::CValue& value) const;
    bool IsBound() const { return m_table != nullptr; }

    // Used by the manager.
    void Resolve();
    void Forget(bool keepManager);
    IMappedStringOwner& GetOwner() const { return m_owner; }

private:
    IMappedStringOwner& m_owner;
    std::string m_name;
    CMappedStringFormattingManager* m_manager = nullptr;
    const CMappedStringFormattingManager::Table* m_table = nullptr;
};

}  // namespace nvlhand::impl::dxp
