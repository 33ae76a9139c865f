#pragma once

// Page update queues: one per page record, held as the record's local data. A queue keeps
// each row's text image, merges region texts into it, holds rows back until they are ready (or
// the start-up delay forces the page ready) and writes the pending rows of a page into data
// layer 1 in one data-update transaction at most once per update interval. With an interval
// of 0 a ready page switches to writing each text at once. Event-loop thread only.

#include "Common.h"

#include <PlexaroCore/Data.h>
#include <PlexaroCore/LocalData.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>

namespace nvl::pagebuilder {

struct FieldQueue {
    nvldata::CValue text;
    bool pending = true;
    bool rowReady = false;
    bool timeStamp = false;
};

class IRecordQueue : public nvlcmn::ILocalData {
public:
    virtual void AddText(nvldata::CField& rowField, const nvldata::CValue& value,
                         std::int32_t startColumn, bool timeStamp) = 0;
    virtual void Tick(std::int64_t now) = 0;
    virtual bool IsReady() = 0;
    virtual void SetRowReady(nvldata::CField& rowField) = 0;
};

class CNullRecordQueue : public IRecordQueue {
public:
    void AddText(nvldata::CField&, const nvldata::CValue&, std::int32_t, bool) override {}
    void Tick(std::int64_t) override {}
    bool IsReady() override { return true; }
    void SetRowReady(nvldata::CField&) override {}
    static CNullRecordQueue& Instance();
};

class IRecordQueueAddSink {
public:
    virtual FieldQueue* FindFieldQueue(nvldata::CField& rowField) = 0;
    virtual nvldata::CRecord& GetRecord() = 0;
    virtual void SetTickNeeded() = 0;
    virtual void RequestTimeStamp() = 0;
    virtual void Tick(std::int64_t now) = 0;
    virtual bool IsPartialAllowed() = 0;
    virtual std::int32_t GetPageType() = 0;

protected:
    ~IRecordQueueAddSink() = default;
};

class IRecordQueueActiveState {
public:
    virtual ~IRecordQueueActiveState() = default;
    virtual void AddText(nvldata::CField& rowField, const nvldata::CValue& value,
                         std::int32_t startColumn, bool timeStamp) = 0;
    virtual void Tick(std::int64_t now) = 0;
};

class CActiveState : public IRecordQueueActiveState {
public:
    explicit CActiveState(IRecordQueueAddSink& queue) : m_queue(queue) {}
    void AddText(nvldata::CField& rowField, const nvldata::CValue& value, std::int32_t startColumn,
                 bool timeStamp) override;
    void Tick(std::int64_t now) override { m_queue.Tick(now); }

private:
    IRecordQueueAddSink& m_queue;
};

class CInactiveState : public IRecordQueueActiveState {
public:
    explicit CInactiveState(IRecordQueueAddSink& queue) : m_queue(queue) {}
    void AddText(nvldata::CField& rowField, const nvldata::CValue& value, std::int32_t startColumn,
                 bool timeStamp) override;
    void Tick(std::int64_t) override {}

private:
    IRecordQueueAddSink& m_queue;
};

class IRecordQueueSink {
public:
    virtual void OnPageReady(nvldata::CRecord& pageRecord) = 0;
    virtual void OnTimeStamp(nvldata::CRecord& pageRecord) = 0;

protected:
    ~IRecordQueueSink() = default;
};

class CRecordUpdateQueue : public IRecordQueue {
public:
    CRecordUpdateQueue(IRecordQueueSink& sink, nvldata::CRecord& pageRecord,
                       const RecordSetSettings& settings, std::int32_t pageType, std::int64_t now);

    void AddText(nvldata::CField& rowField, const nvldata::CValue& value, std::int32_t startColumn,
                 bool timeStamp) override;
    void Tick(std::int64_t now) override;
    bool IsReady() override;
    void SetRowReady(nvldata::CField& rowField) override;

    bool IsDirect() const { return m_direct; }

private:
    // The queue as its states see it; a separate object because both interfaces name a Tick.
    class CAddSink : public IRecordQueueAddSink {
    public:
        explicit CAddSink(CRecordUpdateQueue& queue) : m_queue(queue) {}
        FieldQueue* FindFieldQueue(nvldata::CField& rowField) override;
        nvldata::CRecord& GetRecord() override { return m_queue.m_record; }
        void SetTickNeeded() override { m_queue.m_tickNeeded = true; }
        void RequestTimeStamp() override { m_queue.m_sink.OnTimeStamp(m_queue.m_record); }
        void Tick(std::int64_t now) override { m_queue.ActiveTick(now); }
        bool IsPartialAllowed() override { return m_queue.m_allowPartial; }
        std::int32_t GetPageType() override { return m_queue.m_pageType; }

    private:
        CRecordUpdateQueue& m_queue;
    };

    void ActiveTick(std::int64_t now);
    void Flush();

    std::map<nvldata::CField*, FieldQueue> m_fieldQueues;
    IRecordQueueSink& m_sink;
    nvldata::CRecord& m_record;
    std::int64_t m_activeTime;
    std::int32_t m_updateInterval;
    std::int64_t m_nextFlushTime;
    bool m_tickNeeded = true;
    bool m_pageReady = false;
    bool m_allowPartial;
    CAddSink m_addSink;
    std::unique_ptr<IRecordQueueActiveState> m_state;
    // A state replaced while it runs is kept until the call returns.
    std::unique_ptr<IRecordQueueActiveState> m_retired;
    std::int32_t m_pageType;
    bool m_direct = false;
};

class CUpdateQueueManager : public IRecordQueueSink {
public:
    CUpdateQueueManager(IUpdateQueueSink& sink, nvldata::CData& data, const btl::IClock& clock);
    ~CUpdateQueueManager();

    void AddRecordSet(nvldata::CRecordSet& recordSet, const RecordSetSettings& settings,
                      std::int32_t pageType);
    void RemoveRecordSet(nvldata::CRecordSet& recordSet);
    void OnTimerTick();
    void AddText(nvldata::CField& rowField, const nvldata::CValue& value, std::int32_t startColumn,
                 bool timeStamp);
    void SetRowReady(nvldata::CField& rowField);
    IRecordQueue& GetQueue(const nvldata::CRecord& record);
    // The record's own queue, or null.
    IRecordQueue* FindQueue(const nvldata::CRecord& record);
    bool HasRecordSets() const { return !m_recordSets.empty(); }

    void OnPageReady(nvldata::CRecord& pageRecord) override { m_sink.OnPageReady(pageRecord); }
    void OnTimeStamp(nvldata::CRecord& pageRecord) override { m_sink.OnTimeStamp(pageRecord); }

private:
    IUpdateQueueSink& m_sink;
    std::uint64_t m_recordKey;
    std::set<nvldata::CRecordSet*> m_recordSets;
    const btl::IClock& m_clock;
};

}  // namespace nvl::pagebuilder
