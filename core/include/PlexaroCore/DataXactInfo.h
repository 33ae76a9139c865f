#pragma once

// The transaction in progress on a data model (nvldata::CDataXactInfo), the sink through which
// refused or cut updates are reported to whoever opened the transaction
// (nvldata::INAKNotification), and the scope guard that opens and closes a transaction on a
// data model (nvldata::CScopedDataXact).
//
// A data model brackets every group of changes in one transaction: CData::XactBegin records
// the type, the NAK sink and the latency start time, CData::XactEnd closes it (see Data.h for
// the events). All of it belongs to the thread of the data model.

#include <cstdint>
#include <string>

namespace nvldata {

class CData;
class CRecord;

// Told of every update that a field refused or cut during a transaction opened with this
// sink. Called synchronously on the data model's thread, from inside the field setter.
class INAKNotification {
public:
    // record: the record of the field; fid: the field ID (or 0 when the report concerns the
    // whole record); code: 0 from the data model; text: the report.
    virtual void NotifyNAK(CRecord& record, std::int32_t fid, std::int32_t code,
                           const std::string& text) = 0;

protected:
    ~INAKNotification() = default;
};

class CDataXactInfo {
public:
    enum EXactType : std::int32_t {
        type_NoTransaction = -1,
        type_InitialConfig = 0,
        type_Unknown = 1,
        type_CacheRefresh = 2,
        type_External = 3,
        type_ConfigChange = 4,
        type_DataUpdate = 5,
        type_DataImage = 6,
        type_DataResync = 7,
        type_DataRefresh = 8,
    };

    // No transaction: type -1, not ending, no NAK sink, both start times 0.
    CDataXactInfo() = default;
    CDataXactInfo(const CDataXactInfo&) = default;
    CDataXactInfo& operator=(const CDataXactInfo&) = default;

    // Stores type and sink, clears the ending flag and sets both start times.
    void Set(EXactType type, INAKNotification* nakSink, std::uint32_t startTime) {
        m_type = type;
        m_nakSink = nakSink;
        m_ending = false;
        m_startTime = startTime;
        m_startTimeForOutput = startTime;
    }

    EXactType GetType() const { return m_type; }
    INAKNotification* GetNAKSink() const { return m_nakSink; }
    bool IsEnding() const { return m_ending; }
    // The latency start time in microseconds (low 32 bits of the clock; 0 when none).
    std::uint32_t GetStartTime() const { return m_startTime; }
    std::uint32_t GetStartTimeForOutput() const { return m_startTimeForOutput; }
    void SetEnding() { m_ending = true; }
    void ResetStartTimeOutput() { m_startTimeForOutput = 0; }

    // Types that carry a whole picture of their data: initial config, image, resync, refresh.
    bool IsImageType() const { return IsImageType(m_type); }
    static bool IsImageType(EXactType type) {
        return type == type_InitialConfig || type == type_DataImage || type == type_DataResync ||
               type == type_DataRefresh;
    }
    // Only a resync skips values that did not change.
    bool IsPropagateUnchangedType() const { return m_type != type_DataResync; }

    // `into` becomes the larger of the two type numbers.
    static void MergeXactType(EXactType& into, EXactType other) {
        if (other > into) into = other;
    }

private:
    EXactType m_type = type_NoTransaction;
    bool m_ending = false;
    INAKNotification* m_nakSink = nullptr;
    std::uint32_t m_startTime = 0;
    std::uint32_t m_startTimeForOutput = 0;
};

// The text of a transaction type for logs: "type_NoTransaction" ... "type_DataRefresh", and
// "type_???" for any other number.
const char* GetXactTypeName(CDataXactInfo::EXactType type);

// Opens a transaction on a data model for the life of a scope, and closes exactly what it
// opened.
class CScopedDataXact {
public:
    // Opens a transaction of `type` unless type is -1, or `onlyWhenNoneOpen` is set while the
    // model has a transaction in progress that is not ending (the scope then joins it).
    CScopedDataXact(CData& data, CDataXactInfo::EXactType type, bool onlyWhenNoneOpen = true,
                    INAKNotification* nak = nullptr, std::uint32_t startTime = 0);
    CScopedDataXact(const CScopedDataXact&) = delete;
    CScopedDataXact& operator=(const CScopedDataXact&) = delete;
    // Closes the transaction the scope opened, if any.
    ~CScopedDataXact();

    // Opens a transaction when the scope has none of its own.
    void Start(CDataXactInfo::EXactType type, INAKNotification* nak = nullptr,
               std::uint32_t startTime = 0);
    // Closes the scope's own transaction, if any.
    void End();
    bool IsStarted() const { return m_started; }

private:
    CData& m_data;
    bool m_started = false;
};

}  // namespace nvldata
