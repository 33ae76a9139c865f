#include "HandlerFrame/RecordStatusTable.h"

#include <Brantel/BTLException.h>
#include <Brantel/BTLIpcMmapTree.h>
#include <Brantel/BTLLogging.h>

#include <Brantel/BTLNamedObjects.h>

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <string_view>

namespace ovrel {

namespace {

constexpr const char* c_szTableBaseName = "NUVOLAR_OVREL";
constexpr const char* c_szPoolFull = "table full";
// Reserved when the table is made (so that setting it never needs a block): its value is 1 while
// the output handler holds codes that the full pool could not take. Readers then cannot vouch
// for a name they do not find. Record names never begin with a control character.
constexpr const char* c_szIncompleteKey = "\x01incomplete";

std::uint32_t ToValue(std::int32_t code) {
    return static_cast<std::uint32_t>(code);
}
std::int32_t ToCode(std::uint32_t value) {
    return static_cast<std::int32_t>(value);
}

std::string RunFolder() {
    const char* run = getenv("PLEXARO_RUN");
    if (run != nullptr && *run != '\0') return run;
    const char* home = getenv("PLEXARO_HOME");
    if (home != nullptr && *home != '\0') return std::string(home) + "/run";
    char exe[PATH_MAX] = {};
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string root = n > 0 ? std::string(exe, static_cast<size_t>(n)) : std::string();
    for (int i = 0; i < 2 && !root.empty(); ++i) root.erase(root.find_last_of('/'));
    return root + "/run";
}

std::uint64_t Fnv1a(std::string_view text) {
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

bool IsPoolFull(const std::exception& e) {
    return std::strstr(e.what(), c_szPoolFull) != nullptr;
}

}  // namespace

CRecordStatusTable::CRecordStatusTable(std::string name)
    : m_name(std::move(name)), m_failureLimiter("record status table", 10, 300) {}

CRecordStatusTable::~CRecordStatusTable() {
    m_pTree.reset();
    if (m_nOwnerFd >= 0) {
        if (m_eRole == eRoleOutput) unlink(OwnerPath().c_str());
        close(m_nOwnerFd);
    }
}

std::string CRecordStatusTable::OwnerPath() const {
    return btl::NamedObjectPath(btl::BTLNamedKind::eSection, (m_name + ".owner").c_str());
}

bool CRecordStatusTable::CreatorGone() const {
    if (m_nOwnerFd < 0) return true;
    if (flock(m_nOwnerFd, LOCK_SH | LOCK_NB) != 0) return false;
    flock(m_nOwnerFd, LOCK_UN);
    return true;
}

void CRecordStatusTable::Discard() {
    m_pTree.reset();
    if (m_nOwnerFd >= 0 && m_eRole == eRoleInput) {
        close(m_nOwnerFd);
        m_nOwnerFd = -1;
    }
}

std::string CRecordStatusTable::DefaultTableName() {
    std::string folder = RunFolder();
    char resolved[PATH_MAX] = {};
    if (realpath(folder.c_str(), resolved) != nullptr) folder = resolved;
    char digest[17] = {};
    std::snprintf(digest, sizeof digest, "%016llx", static_cast<unsigned long long>(Fnv1a(folder)));
    return std::string(c_szTableBaseName) + "-" + digest;
}

void CRecordStatusTable::Initialise(ERole role) {
    m_eRole = role;
    if (role == eRoleInput)
        Attach();
    else if (role == eRoleOutput)
        Create();
}

bool CRecordStatusTable::Create() {
    m_pTree.reset();
    if (m_nOwnerFd < 0) {
        m_nOwnerFd = open(OwnerPath().c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
        if (m_nOwnerFd < 0 || flock(m_nOwnerFd, LOCK_EX | LOCK_NB) != 0)
            btl::LogErr("Shared record status table [%s] is already held by another handler",
                        m_name.c_str());
    }
    auto tree = std::make_unique<btl::BTLIpcMmapTree>(c_nClaimTimeout_ms);
    try {
        tree->Create(m_name);
    } catch (const std::exception& e) {
        btl::LogErr("Failed to allocate resources for shared record status table. [%s]", e.what());
        return false;
    }
    try {
        tree->Insert(c_szIncompleteKey, 0);
    } catch (const std::exception& e) {
        btl::LogErr("Failed to allocate resources for shared record status table. [%s]", e.what());
        return false;
    }
    m_pTree = std::move(tree);
    return true;
}

void CRecordStatusTable::MarkIncomplete(bool incomplete) {
    std::uint32_t value = incomplete ? 1 : 0;
    m_pTree->VisitForUpdate(c_szIncompleteKey, &value, [](void* data, int, std::uint32_t* stored) {
        *stored = *static_cast<std::uint32_t*>(data);
    });
}

void CRecordStatusTable::Refuse(const std::string& record, std::int32_t code) {
    m_refused[record] = code;
    m_codes.erase(record);
    MarkIncomplete(true);
}

void CRecordStatusTable::StoreRefused() {
    for (auto it = m_refused.begin(); it != m_refused.end();) {
        try {
            m_pTree->Insert(it->first.c_str(), ToValue(it->second));
        } catch (const std::exception& e) {
            if (!IsPoolFull(e)) throw;
            MarkIncomplete(true);
            return;
        }
        m_codes[it->first] = it->second;
        it = m_refused.erase(it);
    }
    MarkIncomplete(false);
}

bool CRecordStatusTable::Rebuild() {
    if (!Create()) return false;
    // Codes the pool cannot take are held back, and readers told that the table is incomplete.
    for (const auto& [record, code] : m_codes) m_refused.emplace(record, code);
    m_codes.clear();
    try {
        StoreRefused();
    } catch (const std::exception& e) {
        if (m_failureLimiter.ShouldLog())
            btl::LogErr("Failed to allocate/access resources for shared record status table. [%s]",
                        e.what());
    }
    if (!m_refused.empty() && m_failureLimiter.ShouldLog())
        btl::LogErr(
            "Failed to allocate/access resources for shared record status table. [%s] (%zu "
            "records held back)",
            "shared memory pool table full", m_refused.size());
    btl::LogWarn("Shared record status table rebuilt with %zu records", m_codes.size());
    return true;
}

void CRecordStatusTable::Attach() {
    if (m_eRole != eRoleInput) return;
    if (m_pTree) {
        if (!CreatorGone()) return;
        btl::LogMsg("Failed to access record status shared memory resource. [%s]",
                    "the handler that created it has ended");
        Discard();
        return;
    }
    auto tree = std::make_unique<btl::BTLIpcMmapTree>(c_nClaimTimeout_ms);
    try {
        tree->Open(m_name);
    } catch (const btl::BTLIpcMmapTreeNotAvailable& e) {
        if (!m_bAttachFailureLogged)
            btl::LogMsg("Failed to attach to record status shared memory resource. [%s]", e.what());
        m_bAttachFailureLogged = true;
        return;
    } catch (const std::exception& e) {
        if (!m_bAttachFailureLogged)
            btl::LogErr("Failed to allocate resources for shared record status table. [%s]",
                        e.what());
        m_bAttachFailureLogged = true;
        return;
    }
    m_nOwnerFd = open(OwnerPath().c_str(), O_RDONLY | O_CLOEXEC);
    if (CreatorGone()) {
        // A table left by a creator that ended: wait for the next one.
        Discard();
        return;
    }
    m_bAttachFailureLogged = false;
    m_pTree = std::move(tree);
    btl::LogMsg("Attached to shared record status table");
}

template <class Op>
void CRecordStatusTable::Write(const char* what, Op&& op) {
    if (m_eRole != eRoleOutput) return;
    if (!m_pTree && !Rebuild()) return;
    try {
        op();
        return;
    } catch (const std::exception& e) {
        if (m_failureLimiter.ShouldLog())
            btl::LogErr(
                "Failed to allocate/access resources for shared record status table. [%s] "
                "(%s)",
                e.what(), what);
        if (IsPoolFull(e)) return;
    }
    // The mutex was abandoned or could not be claimed: start a fresh table (readers attach to
    // it again) from the codes this handler holds, which already include this change.
    Rebuild();
}

void CRecordStatusTable::SetRecordStatus(const std::string& record, const RecordStatus& status) {
    if (m_eRole != eRoleOutput) return;
    if (auto held = m_refused.find(record); held != m_refused.end()) {
        held->second = status.code;
        return;
    }
    m_codes[record] = status.code;
    Write("set", [&] {
        try {
            m_pTree->Insert(record.c_str(), ToValue(status.code));
        } catch (const std::exception& e) {
            if (IsPoolFull(e)) Refuse(record, status.code);
            throw;
        }
    });
}

void CRecordStatusTable::SetRecordStatus(const std::string& record, ISetRecordStatus* callback) {
    if (m_eRole != eRoleOutput || callback == nullptr) return;
    Write("set", [&] {
        struct Visit {
            const std::string* record;
            ISetRecordStatus* callback;
            std::int32_t code;
        } visit{&record, callback, 0};
        const bool found = m_pTree->VisitForUpdate(
            record.c_str(), &visit, [](void* data, int, std::uint32_t* value) {
                auto* v = static_cast<Visit*>(data);
                RecordStatus status{ToCode(*value)};
                v->callback->OnSetRecordStatus(*v->record, false, status);
                *value = ToValue(status.code);
                v->code = status.code;
            });
        if (found) {
            m_codes[record] = visit.code;
            return;
        }
        RecordStatus status;
        if (auto held = m_refused.find(record); held != m_refused.end()) {
            status.code = held->second;
            callback->OnSetRecordStatus(record, false, status);
            held->second = status.code;
            return;
        }
        callback->OnSetRecordStatus(record, true, status);
        try {
            m_pTree->Insert(record.c_str(), ToValue(status.code));
        } catch (const std::exception& e) {
            if (IsPoolFull(e)) Refuse(record, status.code);
            throw;
        }
        m_codes[record] = status.code;
    });
}

void CRecordStatusTable::DropRecordStatus(const std::string& record) {
    if (m_eRole != eRoleOutput) return;
    if (m_refused.erase(record) != 0) {
        if (m_refused.empty() && m_pTree) Write("drop", [&] { MarkIncomplete(false); });
        return;
    }
    m_codes.erase(record);
    Write("drop", [&] {
        m_pTree->Remove(record.c_str());
        // The blocks it freed may take codes held back.
        if (!m_refused.empty()) StoreRefused();
    });
}

template <class Op>
QueryRecordStatusResult CRecordStatusTable::Read(Op&& op) {
    if (!m_pTree) return eRecordStatusUnavailable;
    try {
        if (op()) return eRecordStatusFound;
        // A full pool held codes back: a name not found may be one of them.
        return IsIncomplete() ? eRecordStatusUnavailable : eRecordStatusNotFound;
    } catch (const btl::BTLIpcMmapTreeNotAvailable& e) {
        btl::LogMsg("Failed to access record status shared memory resource. [%s]", e.what());
        Discard();
    } catch (const std::exception& e) {
        if (m_failureLimiter.ShouldLog())
            btl::LogErr("Failed to allocate/access resources for shared record status table. [%s]",
                        e.what());
    }
    return eRecordStatusUnavailable;
}

bool CRecordStatusTable::IsIncomplete() {
    std::uint32_t value = 0;
    return m_pTree->Find(c_szIncompleteKey, value) && value != 0;
}

QueryRecordStatusResult CRecordStatusTable::QueryRecordStatus(const std::string& record,
                                                              RecordStatus& status) {
    return Read([&] {
        std::uint32_t value = 0;
        if (!m_pTree->Find(record.c_str(), value)) return false;
        status.code = ToCode(value);
        return true;
    });
}

QueryRecordStatusResult CRecordStatusTable::QueryRecordStatus(const std::string& record,
                                                              IQueryRecordStatus* callback) {
    return Read([&] {
        struct Visit {
            const std::string* record;
            IQueryRecordStatus* callback;
        } visit{&record, callback};
        return m_pTree->Visit(record.c_str(), &visit, [](void* data, std::uint32_t* value) {
            auto* v = static_cast<Visit*>(data);
            if (v->callback != nullptr)
                v->callback->OnQueryRecordStatus(*v->record, {ToCode(*value)});
        });
    });
}

}  // namespace ovrel
