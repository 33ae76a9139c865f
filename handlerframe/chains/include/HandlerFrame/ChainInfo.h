#pragma once

// nvlhand::CChainInfo: the health figures of one chain and the IDs of the status items that
// show them; kept as local data of the chain's link record set.
// nvlhand::CChainStatusPageManager: builds those status items under the status item of the
// record set the chain feeds, and writes the figures into them.
//
// Threads: the handler's event-loop thread only.

#include <HandlerFrame/ChainConfig.h>
#include <PlexaroCore/LocalData.h>

#include <cstdint>
#include <string>

namespace nvldata {
class CData;
class CRecordSet;
}  // namespace nvldata
namespace nvlstatus {
class CStatusDataItem;
}

namespace nvlhand {

class CChainInfo : public nvlcmn::ILocalData {
public:
    enum EChainStatus : std::int32_t { eCleared = 0, eOK = 1, eWarning = 2, eError = 3 };
    enum EErrorType : std::int32_t {
        eCircularReference = 0,
        eBadNextLR = 1,
        eDuplicateEntry = 2,
        eOtherError = 3,
        eErrorKind4 = 4,
        eErrorTypeCount = 5,
    };
    static constexpr std::uint64_t c_idNone = static_cast<std::uint64_t>(-1);

    CChainInfo() = default;
    CChainInfo(const CChainInfo&) = default;
    CChainInfo& operator=(const CChainInfo&) = default;

    EChainStatus GetCStatus() const { return m_status; }
    void SetCStatus(EChainStatus status) { m_status = status; }
    void SaveCurrentStatus() { m_savedStatus = m_status; }
    bool IsStatusUpdate() const { return m_status != m_savedStatus; }
    void UpdateCStatusIfGreater(EChainStatus status) {
        if (status > m_status) m_status = status;
    }

    const std::string& GetChainName() const { return m_chainName; }
    void SetChainName(const std::string& name) { m_chainName = name; }
    std::int64_t GetLastSnapTime() const { return m_lastSnap; }
    void SetLastSnapTime(std::int64_t seconds) { m_lastSnap = seconds; }

    std::uint64_t GetNRecords() const { return m_nRecords; }
    void SetNRecords(std::uint64_t n) { m_nRecords = n; }
    std::uint64_t GetNAddRecords() const { return m_nAdd; }
    void SetNAddRecords(std::uint64_t n) { m_nAdd = n; }
    std::uint64_t GetNDropRecords() const { return m_nDrop; }
    void SetNDropRecords(std::uint64_t n) { m_nDrop = n; }
    std::uint64_t GetNDuplicateRecords() const { return m_nDuplicate; }
    void SetNDuplicateRecords(std::uint64_t n) { m_nDuplicate = n; }
    void IncNDuplicateRecords() { ++m_nDuplicate; }

    std::uint64_t GetIdRecSet() const { return m_idHost; }
    void SetIdRecSet(std::uint64_t id) { m_idHost = id; }
    std::uint64_t GetIdChainName() const { return m_idChainName; }
    void SetIdChainName(std::uint64_t id) { m_idChainName = id; }
    std::uint64_t GetIdLastSnap() const { return m_idLastSnap; }
    void SetIdLastSnap(std::uint64_t id) { m_idLastSnap = id; }
    std::uint64_t GetIdNumberOfRecs() const { return m_idNumberOfRecs; }
    void SetIdNumberOfRecs(std::uint64_t id) { m_idNumberOfRecs = id; }
    std::uint64_t GetIdAddCount() const { return m_idAddCount; }
    void SetIdAddCount(std::uint64_t id) { m_idAddCount = id; }
    std::uint64_t GetIdDroppedCount() const { return m_idDroppedCount; }
    void SetIdDroppedCount(std::uint64_t id) { m_idDroppedCount = id; }
    std::uint64_t GetIdDuplicateCount() const { return m_idDuplicateCount; }
    void SetIdDuplicateCount(std::uint64_t id) { m_idDuplicateCount = id; }
    std::uint64_t GetIdStatus() const { return m_idStatus; }
    void SetIdStatus(std::uint64_t id) { m_idStatus = id; }
    // True until a status page has been built for the chain.
    bool IsNew() const { return m_idHost == c_idNone; }

    bool IsCircularReference() const { return m_errors[eCircularReference]; }
    bool IsBadNextLR() const { return m_errors[eBadNextLR]; }
    bool IsDuplicateEntry() const { return m_errors[eDuplicateEntry]; }
    bool IsOtherError() const { return m_errors[eOtherError]; }
    bool IsError(EErrorType type) const { return m_errors[type]; }

    // Sets or clears one flag and recomputes the current status.
    void SetError(EErrorType type, bool on);
    // All flags off, current and saved status cleared.
    void ClearError();

private:
    void UpdateCStatus();

    EChainStatus m_status = eCleared;
    EChainStatus m_savedStatus = eCleared;
    std::uint64_t m_idChainName = c_idNone;
    std::uint64_t m_idLastSnap = c_idNone;
    std::uint64_t m_idNumberOfRecs = c_idNone;
    std::uint64_t m_idDuplicateCount = c_idNone;
    std::uint64_t m_idAddCount = c_idNone;
    std::uint64_t m_idDroppedCount = c_idNone;
    std::uint64_t m_idStatus = c_idNone;
    std::uint64_t m_idHost = c_idNone;
    std::uint64_t m_nRecords = 0;
    std::uint64_t m_nAdd = 0;
    std::uint64_t m_nDrop = 0;
    std::uint64_t m_nDuplicate = 0;
    std::string m_chainName;
    std::int64_t m_lastSnap = 0;
    bool m_errors[eErrorTypeCount] = {false, false, false, false, false};
};

class CChainStatusPageManager {
public:
    // Registers the record-set slot in which chain infos live.
    CChainStatusPageManager(nvldata::CData& data, IChainHost& host);
    CChainStatusPageManager(const CChainStatusPageManager&) = delete;
    CChainStatusPageManager& operator=(const CChainStatusPageManager&) = delete;
    // Chain infos die with their record sets.
    ~CChainStatusPageManager() = default;

    // The chain info attached to `recordSet`, created and attached when it has none.
    CChainInfo* GetChainInfo(const nvldata::CRecordSet& recordSet);
    bool HasChainInfo(const nvldata::CRecordSet& recordSet) const;
    void DeleteChainInfo(const nvldata::CRecordSet& recordSet);

    // Builds (once) and resets the chain's status items under `host`'s status item; nothing
    // when `host` has no status item or the handler no status tree.
    void CreateChainStatusPage(const nvldata::CRecordSet& host, const std::string& chainName,
                               const nvldata::CRecordSet& chainRecordSet);

    void DisplayChainStatus(const nvldata::CRecordSet& chainRecordSet);
    void DisplayChainName(const nvldata::CRecordSet& chainRecordSet);
    void DisplayChainRecCount(const nvldata::CRecordSet& chainRecordSet);
    void DisplayChainSnapTime(const nvldata::CRecordSet& chainRecordSet);
    void DisplayChainAddCount(const nvldata::CRecordSet& chainRecordSet);
    void DisplayChainDroppedCount(const nvldata::CRecordSet& chainRecordSet);
    void DisplayChainDuplicateCount(const nvldata::CRecordSet& chainRecordSet);

private:
    nvlstatus::CStatusDataItem* FindItem(std::uint64_t hostId, std::uint64_t itemId) const;
    template <class V>
    void Display(std::uint64_t hostId, std::uint64_t itemId, const V& value);

    IChainHost& m_host;
    std::uint64_t m_slot;
};

}  // namespace nvlhand
