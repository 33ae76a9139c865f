#pragma once

// Users and user groups hold roles per partition. A partition passed as a null pointer is the
// partition "Global"; the empty name is a partition of its own. Names are compared byte for
// byte.
//
// Objects carry no lock: the holder of an object serialises its own changes. Looking a role up
// never changes the object, so checks may run side by side with each other.

#include <map>
#include <ostream>
#include <set>
#include <string>

#include "UserAdmin/UserRoles.h"

namespace nvl::permissions::edit {

// The partition a null partition pointer stands for.
inline constexpr const char* kGlobalPartition = "Global";

class CPermissionedEntity {
public:
    using RoleSet = std::set<EUserRole>;
    using PartitionRoles = std::map<std::string, RoleSet>;

    explicit CPermissionedEntity(const std::string& name);
    // The roles of `other` under `name`.
    CPermissionedEntity(const CPermissionedEntity& other, const std::string& name);
    CPermissionedEntity(const CPermissionedEntity&) = default;
    CPermissionedEntity& operator=(const CPermissionedEntity&) = default;
    virtual ~CPermissionedEntity();

    const std::string& GetName() const { return m_name; }

    // Adds the role to the partition (creating the partition); logs a debug line either way.
    void AddRole(const EUserRole& role, const std::string* partition);
    // Removes the role from the partition, if there; the partition itself stays.
    void RemoveRole(const EUserRole& role, const std::string* partition);

    // true when the entity holds any role other than eRoleNone in the partition.
    virtual bool HasRole(const std::string* partition) const;
    // true when the entity holds the role in the partition.
    virtual bool HasRole(const EUserRole& role, const std::string* partition) const;

    // Writes the entity's element to the user file document.
    virtual void WriteXML(std::ostream& out) const = 0;

    // The partitions and their roles, partitions in byte order, roles in numeric order.
    const PartitionRoles& GetRoles() const { return m_roles; }

protected:
    // Writes one partition element per partition, with its roles.
    void WriteXMLElements(std::ostream& out) const;

    std::string m_name;
    PartitionRoles m_roles;
};

class CUserGroup : public CPermissionedEntity {
public:
    explicit CUserGroup(const std::string& name);
    CUserGroup(const CUserGroup& other, const std::string& name);
    CUserGroup(const CUserGroup&) = default;
    CUserGroup& operator=(const CUserGroup&) = default;
    ~CUserGroup() override;

    void WriteXML(std::ostream& out) const override;
};

// Writes `text` with &, <, >, ' and " as XML entity references.
void WriteEscaped(std::ostream& out, const std::string& text);

}  // namespace nvl::permissions::edit
