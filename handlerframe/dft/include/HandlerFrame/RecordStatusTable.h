#pragma once

// The shared record status table of the Ovrel mode: a status code per record name, published
// by the output handler of a server for the records its destination refuses for good, and read
// by every input handler before it accepts an update, so that such updates are refused at once.
//
// The table is a ternary search tree in a shared-memory block pool (btl::BTLIpcMmapTree), held
// under a robust, process-shared mutex claimed with a 10,000 ms time-out. The output handler
// creates it (and removes its names when it ends); input handlers attach read-only as soon as
// it exists and attach again after it went away. Its names are private to the installation.
//
// The table never ends a handler:
//  - a query that meets a replaced or abandoned table, a claim time-out or any other resource
//    failure answers eUnavailable (with a message or error line) and the input handler refuses
//    the update; a table that went away is attached again by a later Attach;
//  - in the output handler a failed set or drop is a throttled error line; when the mutex was
//    abandoned or could not be claimed the table is rebuilt under a fresh identity from the
//    handler's own copy of the codes (readers then attach again);
//  - a full pool refuses new record names with a throttled error line and keeps the names held;
//    the output handler holds the refused codes back (storing them when a drop frees blocks)
//    and marks the table incomplete meanwhile, so that a query for a name it does not find
//    answers eUnavailable (the input handler refuses with code 1) rather than "not found".
//
// Threads: the handler's event-manager thread only. Callbacks run under the shared mutex and
// must not block.

#include <PlexaroCore/LogRepeatLimiter.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace btl {
class BTLIpcMmapTree;
}

namespace ovrel {

// The status of one record; code 0 means no refusal.
struct RecordStatus {
    std::int32_t code = 0;
};

enum QueryRecordStatusResult : std::int32_t {
    eRecordStatusFound = 0,
    eRecordStatusNotFound = 1,
    eRecordStatusUnavailable = 2,
};

class IQueryRecordStatus {
public:
    // Called under the table's lock when the name is found.
    virtual void OnQueryRecordStatus(const std::string& record, const RecordStatus& status) = 0;

protected:
    ~IQueryRecordStatus() = default;
};

class ISetRecordStatus {
public:
    // `isNew` true: `status` holds code 0 and what the callback leaves is stored. false: `status`
    // holds the stored code and changes are stored in place.
    virtual void OnSetRecordStatus(const std::string& record, bool isNew, RecordStatus& status) = 0;

protected:
    ~ISetRecordStatus() = default;
};

class CRecordStatusTable {
public:
    enum ERole : std::int32_t {
        eRoleNone = 0,
        eRoleInput = 1,   // attaches and reads
        eRoleOutput = 2,  // creates and writes
    };

    static constexpr std::uint32_t c_nClaimTimeout_ms = 10000;

    // `name` names the shared objects; the default is the installation's own table.
    explicit CRecordStatusTable(std::string name = DefaultTableName());
    ~CRecordStatusTable();
    CRecordStatusTable(const CRecordStatusTable&) = delete;
    CRecordStatusTable& operator=(const CRecordStatusTable&) = delete;

    // Input: attaches (when the table exists). Output: creates the table; a failure is an error
    // line and the table stays unavailable until the next set rebuilds it.
    void Initialise(ERole role);
    // Input handler only: attaches when the table exists; while attached, lets go of a table
    // whose creator has ended (queries then answer eUnavailable until the next attach). Called
    // on every timer tick and whenever another handler is announced.
    void Attach();
    bool IsAttached() const { return m_pTree != nullptr; }
    ERole GetRole() const { return m_eRole; }

    // Output handler: stores or changes a record's status. Without a table, nothing happens.
    void SetRecordStatus(const std::string& record, const RecordStatus& status);
    void SetRecordStatus(const std::string& record, ISetRecordStatus* callback);
    void DropRecordStatus(const std::string& record);

    QueryRecordStatusResult QueryRecordStatus(const std::string& record, RecordStatus& status);
    QueryRecordStatusResult QueryRecordStatus(const std::string& record,
                                              IQueryRecordStatus* callback);

    // "NUVOLAR_OVREL-" and a digest of the installation's run folder.
    static std::string DefaultTableName();

private:
    bool Create();
    // The creator holds an exclusive lock on the owner file for its life; a reader that can
    // take the lock knows that the creator has ended.
    std::string OwnerPath() const;
    bool CreatorGone() const;
    void Discard();
    // Output handler: a fresh table holding the codes of m_codes. False when it failed.
    bool Rebuild();
    // Output handler, under a live tree: the incomplete mark, a code the pool refused, and
    // storing the held-back codes while the pool takes them (clearing the mark when all fit).
    void MarkIncomplete(bool incomplete);
    void Refuse(const std::string& record, std::int32_t code);
    void StoreRefused();
    bool IsIncomplete();
    template <class Op>
    void Write(const char* what, Op&& op);
    template <class Op>
    QueryRecordStatusResult Read(Op&& op);

    std::string m_name;
    ERole m_eRole = eRoleNone;
    std::unique_ptr<btl::BTLIpcMmapTree> m_pTree;
    int m_nOwnerFd = -1;
    // Output handler: the codes it stored, to rebuild the table from.
    std::map<std::string, std::int32_t> m_codes;
    // Output handler: codes that a full pool could not take.
    std::map<std::string, std::int32_t> m_refused;
    // Attach runs on every timer tick: its failure is written once until it succeeds.
    bool m_bAttachFailureLogged = false;
    nvldata::CLogRepeatLimiter m_failureLimiter;
};

}  // namespace ovrel
