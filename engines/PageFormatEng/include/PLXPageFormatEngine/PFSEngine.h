#pragma once

// The page formatting engine: lays the records and the chain of record sets out on text pages
// and keeps those pages current. A handler derives from CPFSEngine, hands it page group
// definitions, answers its record and chain requests with values and member lists, calls
// OnPFSTimerTick from its own timer and publishes the pages that the engine declares due.
//
// Threads: everything runs on the owner's thread, inside the owner's calls; nothing locks.
// One engine per process: the newest engine is the process's current engine, and page groups
// and their tokens reach their engine only through it.
//
// Ownership: the engine owns its page groups and, from activation on, their definitions. The
// owner owns the engine and calls PFSShutdown before destroying it (so that its own close
// callbacks still run); groups left at destruction are freed without callbacks.
//
// Failures: configuration errors are logged and the definition refused (the engine stays as it
// was); nothing of this interface returns an error code.

#include <PLXPageFormatEngine/FieldValue.h>
#include <PLXPageFormatEngine/PFSConfigDef.h>
#include <PLXPageFormatEngine/PFSPageImage.h>
#include <Strandel/QZDlists.h>
#include <Strandel/QZString.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

class CPFSRecordToken;
class CPFSChainToken;
class CPFSPageGroup;

// What a page group subscribes a record with: the engine, or the internal subscriptions for the
// internal record "PFS_INTRN_VALUES".
class IPFSEngineRecordSubscription {
public:
    virtual void OnPFSRequestRecord(const char* recordSetName, const char* pageName,
                                    const char* recordName, CPFSRecordToken* token) = 0;
    virtual void OnPFSCloseRecord(const char* recordSetName, const char* recordName,
                                  CPFSRecordToken* token) = 0;

protected:
    ~IPFSEngineRecordSubscription() = default;
};

// The handle of one subscribed record, passed back by the owner with every update of it.
class CPFSRecordToken {
public:
    // Applies the values to the cell or cells that the token stands for.
    virtual void OnRecordUpdate(qz::TPtrDlist<legacy::CFieldValue>& values) = 0;
    // True for a record named in a record cell, false for a chain member.
    virtual bool IsCustomRecord() = 0;
    virtual ~CPFSRecordToken() = default;

    void* GetClientPtr() const { return m_pClient; }
    void SetClientPtr(void* p) { m_pClient = p; }

protected:
    CPFSRecordToken() = default;
    CPFSRecordToken(const CPFSRecordToken&) = default;
    CPFSRecordToken& operator=(const CPFSRecordToken&) = default;

private:
    void* m_pClient = nullptr;
};

// The handle of one page group's chain.
class CPFSChainToken {
public:
    virtual void OnChainUpdate(qz::TValDlist<qz::QZString>& memberNames) = 0;

protected:
    ~CPFSChainToken() = default;
};

// The internal record "PFS_INTRN_VALUES" with its one field "PFS_PAGE_DATE", the current local
// date as "DD MON YYYY". Tokens are not owned; each is subscribed at most once.
class CPFSInternalSubscriptions : public IPFSEngineRecordSubscription {
public:
    CPFSInternalSubscriptions();
    virtual ~CPFSInternalSubscriptions();
    CPFSInternalSubscriptions(const CPFSInternalSubscriptions&) = delete;
    CPFSInternalSubscriptions& operator=(const CPFSInternalSubscriptions&) = delete;

    // Subscribes the token and hands it the date list at once (an empty date before the first
    // timer step that found a subscriber).
    void OnPFSRequestRecord(const char* recordSetName, const char* pageName, const char* recordName,
                            CPFSRecordToken* token) override;
    void OnPFSCloseRecord(const char* recordSetName, const char* recordName,
                          CPFSRecordToken* token) override;
    // With subscribers: recomputes the date and, when it changed, sends it to every subscriber.
    void OnTimer();

    // The clock that gives the date (not owned; null for the system clock).
    void SetClock(const btl::IClock* clock) { m_pClock = clock; }

    static const char* GetDateRecordName() { return "PFS_INTRN_VALUES"; }
    static const char* GetDateFieldName() { return "PFS_PAGE_DATE"; }

private:
    qz::TPtrDlist<CPFSRecordToken> m_tokens;
    legacy::CFieldValue m_date;
    qz::TPtrDlist<legacy::CFieldValue> m_dateList;
    const btl::IClock* m_pClock = nullptr;
};

// What a record cell token's group shows of one field.
class CPFSRecordCellDetails {
public:
    CPFSRecordCellDetails() = default;
    CPFSRecordCellDetails(const std::string& fieldName, const std::string& recordName,
                          int fieldLength = 0)
        : m_fieldName(fieldName), m_recordName(recordName), m_fieldLength(fieldLength) {}

    const std::string& GetFieldName() const { return m_fieldName; }
    void SetFieldName(const std::string& name) { m_fieldName = name; }
    const std::string& GetRecordName() const { return m_recordName; }
    void SetRecordName(const std::string& name) { m_recordName = name; }
    int GetFieldLength() const { return m_fieldLength; }
    void SetFieldLength(int length) { m_fieldLength = length; }

private:
    std::string m_fieldName;
    std::string m_recordName;
    int m_fieldLength = 0;
};

// What a chain member token's group shows of one field.
class CPFSChainCellDetails {
public:
    CPFSChainCellDetails() = default;
    explicit CPFSChainCellDetails(const std::string& fieldName, int fieldLength = 0)
        : m_fieldName(fieldName), m_fieldLength(fieldLength) {}

    const std::string& GetFieldName() const { return m_fieldName; }
    void SetFieldName(const std::string& name) { m_fieldName = name; }
    int GetFieldLength() const { return m_fieldLength; }
    void SetFieldLength(int length) { m_fieldLength = length; }

private:
    std::string m_fieldName;
    int m_fieldLength = 0;
};

// Orders details by field name alone, byte by byte.
struct PFSRecordCellDetailsPred {
    bool operator()(const std::shared_ptr<CPFSRecordCellDetails>& a,
                    const std::shared_ptr<CPFSRecordCellDetails>& b) const {
        return a->GetFieldName() < b->GetFieldName();
    }
};
struct PFSChainCellDetailsPred {
    bool operator()(const std::shared_ptr<CPFSChainCellDetails>& a,
                    const std::shared_ptr<CPFSChainCellDetails>& b) const {
        return a->GetFieldName() < b->GetFieldName();
    }
};

using PFSRecordCellDetailsSet =
    std::set<std::shared_ptr<CPFSRecordCellDetails>, PFSRecordCellDetailsPred>;
using PFSChainCellDetailsSet =
    std::set<std::shared_ptr<CPFSChainCellDetails>, PFSChainCellDetailsPred>;

class CPFSEngine : public IPFSEngineRecordSubscription {
public:
    // Why a page is being looked at.
    enum EUpdateReason { eUpdateTimer = 0, eUpdateData = 1, eUpdateStatic = 2 };

    // Becomes the process's current engine; publish delay 1 second.
    CPFSEngine();
    CPFSEngine(const CPFSEngine&) = delete;
    CPFSEngine& operator=(const CPFSEngine&) = delete;

    // --- supplied by the deriving class ---
    // Start delivering the record: call OnPFSRecordUpdate with its values, now or when known,
    // and whenever they change. The page name is the group's first page name.
    void OnPFSRequestRecord(const char* recordSetName, const char* pageName, const char* recordName,
                            CPFSRecordToken* token) override = 0;
    // Stop delivering for the token (which may not be subscribed).
    void OnPFSCloseRecord(const char* recordSetName, const char* recordName,
                          CPFSRecordToken* token) override = 0;
    // The owner calls PFSShutdown before it destroys the engine.
    virtual ~CPFSEngine();
    // Deliver the chain's member names in chain order with OnPFSChainUpdate, now or when known,
    // and whenever they change.
    virtual void OnPFSRequestChain(const char* recordSetName, const char* pageName,
                                   const char* chainName, CPFSChainToken* token, int useFullSubj,
                                   const char* shortLinkRecSeg) = 0;
    // Publish the page now (its changed rows, as fields named by GetRowName); the engine marks
    // it published when the call returns.
    virtual void OnPFSPublishPage(const char* recordSetName, const CPFSPageImage* page) = 0;
    // Stop delivering the chain; the engine's version does nothing.
    virtual void OnPFSCloseChain(const char* recordSetName, const char* pageName,
                                 const char* chainName);

    // --- called by the deriving class ---
    // Hands the values to the token; the record name is not used.
    virtual void OnPFSRecordUpdate(qz::QZString recordName,
                                   qz::TPtrDlist<legacy::CFieldValue>& values,
                                   CPFSRecordToken* token);
    // Hands the member names to the chain token; the chain name is not used.
    virtual void OnPFSChainUpdate(qz::QZString chainName, qz::TValDlist<qz::QZString>& names,
                                  CPFSChainToken* token);
    // The source of data was restored: every record and chain member is subscribed again.
    virtual void OnPFSSessionRestored();
    // The publication rule: publishes the page when its oldest unpublished change has aged by
    // the publish delay and its maximum update frequency has passed since it was last published.
    virtual void OnPFSPageImageUpdated(const char* recordSetName, const CPFSPageImage* page,
                                       EUpdateReason reason);

    // Publish delay as given; a freeze period outside 1 to 120 seconds keeps the current one.
    void PFSInitialize(int publishDelaySecs, int freezePeriodSecs);
    // Takes ownership of the definition and activates a group from it. A duplicate name, a page
    // count above the page definitions, a cell or page on a page that does not exist or a page
    // size out of range is refused with an error line and the definition destroyed.
    void PFSActivatePageGroup(CPFSPageGroupDef* definition);
    // Takes ownership of the definition and rebuilds the named group from it; an unknown name,
    // an equal definition or an unusable one (checked as on activation) changes nothing.
    void PFSReconfigurePageGroup(CPFSPageGroupDef* definition, const char* currentGroupName);
    void PFSDeactivatePageGroup(const char* groupName);
    void PFSDeactivateAllPageGroups();
    void PFSShutdown() { PFSDeactivateAllPageGroups(); }
    // 1 when a group of that exact name is active, else 0.
    int PFSIsKnownPageGroup(const char* groupName) const;
    // The periodic step: the date, then the publication rule for every page of every group.
    void OnPFSTimerTick();
    // Writes the static cells of the named page (null: every page) again.
    void ReapplyStaticText(const char* pageName);
    CPFSInternalSubscriptions* GetIntrnSubs() { return &m_intrnSubs; }

    // Detail queries on a token; outputs stay unchanged when the token is not of the kind asked
    // about or its group has no page definitions.
    void GetPFSRecordDetails(CPFSRecordToken* token, std::string& chainName,
                             std::string& groupName) const;
    void GetPFSChainDetails(CPFSRecordToken* token, std::string& chainName,
                            std::string& groupName) const;
    void GetPFSRecordCellDetails(CPFSRecordToken* token, PFSRecordCellDetailsSet& out) const;
    void GetPFSChainCellDetails(CPFSRecordToken* token, PFSChainCellDetailsSet& out) const;

    // The process's current engine (null when none) and the chain freeze period in seconds.
    static CPFSEngine* GetCurrentEngine();
    static int GetChainFreezePeriod();

protected:
    // Sets the clock (not owned; it must outlive the engine). Call it before activating groups:
    // page images keep the clock they were made with.
    void SetClock(const btl::IClock* clock);

private:
    friend class CPFSPageGroup;

    // The clock of the engine, its page images and its date (null: the system clock).
    const btl::IClock* GetClock() const { return m_pClock; }
    PFTimeStamp Now() const;
    bool IsUsableDefinition(const CPFSPageGroupDef& definition) const;
    std::vector<std::unique_ptr<CPFSPageGroup>>::iterator FindGroup(const char* name);
    bool OwnsGroup(const CPFSPageGroup* group) const;
    void CreateGroup(CPFSPageGroupDef* definition);

    std::vector<std::unique_ptr<CPFSPageGroup>> m_groups;
    int m_publishDelaySecs = 1;
    CPFSInternalSubscriptions m_intrnSubs;
    const btl::IClock* m_pClock = nullptr;
};
