#pragma once

// The interfaces through which one audit event is filled and replayed: change logs with their
// change items, command logs, and the manager that opens one log at a time for an event.
//
// Open-item and open-log references are not owning: the log owns its items and the manager's
// derived class owns its logs. Single-threaded: an event is filled on the thread that owns it.

#include <Brantel/BTLSystemTime.h>

#include <cstdint>
#include <list>
#include <string>
#include <utility>

using AuditNameValueList = std::list<std::pair<std::string, std::string>>;

class CAuditChangeTypes {
public:
    enum EConfigChangeType : std::int32_t {
        DynamicConfig = 0,
        NewConfig = 1,
        DynamicConfigFailed = 2,
        CancelScheduledDynamicConfig = 3,
        DynamicConfigVersionMismatch = 4,
        HandlerCommand = 5,
        HandlerRestart = 6,
        KernelCommand = 7,
        HandlerAndKernelFeatures = 8,
    };
};

class IAuditChangeLog {
public:
    virtual ~IAuditChangeLog() = default;
    virtual void EndChangeLog() = 0;
};

class IAuditConfigChangeItem {
public:
    enum EConfigChangeItemType : std::int32_t {
        Added = 0,
        Removed = 1,
        Renamed = 2,
        Edited = 3,
    };

    // `subject` says what changed (an item kind or a property label), `path` where (the
    // names from the handler down, joined by "/").
    virtual void SetIdentification(const std::string& subject, const std::string& path,
                                   EConfigChangeItemType type) = 0;
    virtual void AddChangeValue(const std::string& name, const std::string& newValue,
                                const std::string& oldValue) = 0;
    virtual void AddChangeValueSet(const AuditNameValueList& oldValues,
                                   const AuditNameValueList& newValues) = 0;
    virtual void AddAuditValue(const std::string& text) = 0;
    virtual void EndChangeItem() = 0;
    virtual ~IAuditConfigChangeItem() = default;
};

class IAuditConfigChangeLog : public IAuditChangeLog {
public:
    ~IAuditConfigChangeLog() override = default;

    // Ends the open item, if any, then the log itself.
    void EndChangeLog() override {
        if (m_pOpenItem != nullptr) {
            m_pOpenItem->EndChangeItem();
            m_pOpenItem = nullptr;
        }
        EndChangeLogImpl();
    }

    // Ends the open item, if any; the new item becomes the open one. The log owns it.
    IAuditConfigChangeItem* AddChangeItem() {
        if (m_pOpenItem != nullptr) m_pOpenItem->EndChangeItem();
        m_pOpenItem = nullptr;
        m_pOpenItem = AddChangeItemImpl();
        return m_pOpenItem;
    }

protected:
    virtual IAuditConfigChangeItem* AddChangeItemImpl() = 0;
    virtual void EndChangeLogImpl() = 0;

private:
    IAuditConfigChangeItem* m_pOpenItem = nullptr;
};

class IAuditCommandLog : public IAuditChangeLog {
public:
    ~IAuditCommandLog() override = default;
    virtual void SetCommandType(const std::string& description) = 0;
    virtual void AddCommandTarget(const std::string& handler, const std::string& recordSet,
                                  const std::string& record) = 0;
    virtual void AddCommandParameter(const std::string& name, const std::string& value) = 0;
};

// Opens the logs of one event, one at a time. A derived class creates (and owns) the logs in
// the Impl operations. Opening a log ends the open one first.
template <class ChangeLog, class CommandLog>
class TAuditConfigChangeManager : public CAuditChangeTypes {
public:
    TAuditConfigChangeManager() = default;
    TAuditConfigChangeManager(const TAuditConfigChangeManager&) = default;
    TAuditConfigChangeManager& operator=(const TAuditConfigChangeManager&) = default;
    virtual ~TAuditConfigChangeManager() = default;

    // A null time means the local time now.
    ChangeLog* CreateAuditChangeLog(EConfigChangeType type, const std::string& user,
                                    const btl::SYSTEMTIME* time = nullptr) {
        CloseOpenLog();
        btl::SYSTEMTIME when = TimeOrNow(time);
        ChangeLog* log = CreateAuditChangeLogImpl(type, user, when);
        m_pOpenLog = log;
        return log;
    }
    CommandLog* CreateAuditCommandLog(EConfigChangeType type, const std::string& user,
                                      const btl::SYSTEMTIME* time = nullptr) {
        CloseOpenLog();
        btl::SYSTEMTIME when = TimeOrNow(time);
        CommandLog* log = CreateAuditCommandLogImpl(type, user, when);
        m_pOpenLog = log;
        return log;
    }
    // Ends and forgets the open log, if any; CloseChangeLogImpl runs in every case.
    void CloseChangeLog() {
        if (m_pOpenLog != nullptr) {
            IAuditChangeLog* open = m_pOpenLog;
            m_pOpenLog = nullptr;
            open->EndChangeLog();
        }
        CloseChangeLogImpl();
    }

protected:
    virtual ChangeLog* CreateAuditChangeLogImpl(EConfigChangeType type, const std::string& user,
                                                const btl::SYSTEMTIME& time) = 0;
    virtual CommandLog* CreateAuditCommandLogImpl(EConfigChangeType type, const std::string& user,
                                                  const btl::SYSTEMTIME& time) = 0;
    virtual void CloseChangeLogImpl() = 0;

private:
    void CloseOpenLog() {
        if (m_pOpenLog != nullptr) CloseChangeLog();
    }
    static btl::SYSTEMTIME TimeOrNow(const btl::SYSTEMTIME* time) {
        if (time != nullptr) return *time;
        btl::SYSTEMTIME now{};
        btl::GetLocalTime(&now);
        return now;
    }

    IAuditChangeLog* m_pOpenLog = nullptr;
};

// The receiver of a replayed audit event (the audit server's writers implement it).
using IAuditConfigChangeManager =
    TAuditConfigChangeManager<IAuditConfigChangeLog, IAuditCommandLog>;
