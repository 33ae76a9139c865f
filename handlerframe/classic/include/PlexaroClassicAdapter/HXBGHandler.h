#pragma once

// nvlclassic::CHXBGHandler: the classic way of writing a handler program on the handler
// framework. A program derives one class from CHXBGHandler, overrides the callbacks, creates
// one object in main and returns Run's result. The object owns one implementation object,
// which is the program's framework handler (nvlhand::CHandlerBase) and turns framework events
// and data-model changes into the callbacks below.
//
// Failures: the record, field and template services never throw to the handler; each logs
// one error line naming the service and its arguments. The services that write return 1 when
// they did their work and 0 when they failed, so that a caller can answer its own peer.
//
// Threads: every service must be called, and every callback is called, on the thread that
// called Run (the framework's event-loop thread). Nothing is locked.

#include <PlexaroClassicAdapter/VSTypes.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class CPrivateProperty;
class CPFSConfigDef;
class ITradeCaptureSink;

namespace legacy {
class CFieldValue;
}
namespace qz {
class GAIpcStreamBuf;
}
namespace nvldata {
class CRecordSet;
class CRecord;
}  // namespace nvldata
namespace nvlstatus {
class CStatusDataItem;
}
namespace nvlhand {
class CHandlerBase;
}

namespace nvlclassic {

namespace impl {
class CClassicHandImpl;
class CSchemaWatcher;
class CClassicUpdater;
class CClassicFtolEndpoint;
class CVSPageUpdate;
class CStatusPages;
}  // namespace impl

// A status page: its title (read when the page is created) and its number of rows.
struct StatusPageDef {
    const char* name = nullptr;
    std::int32_t rows = 0;
};

// Command definitions are accepted and not used: commands reach OnCommand unregistered.
enum HXBGCmdParamType : std::int32_t {
    HXBG_CMD_PARAM_NONE = 0,
    HXBG_CMD_PARAM_INT = 1,
    HXBG_CMD_PARAM_STRING = 2,
};
struct CommandDef {
    std::int32_t id = 0;
    const char* name = nullptr;
    const char* description = nullptr;
};

// The handler flags (last constructor argument).
inline constexpr int HXBG_INPUT = 0x1;
inline constexpr int HXBG_OUTPUT = 0x2;
inline constexpr int HXBG_VALUE_ADDED = 0x4;
inline constexpr int HXBG_FTOL_PIPE = 0x40;
inline constexpr int HXBG_DYNAMIC_RECORD_NAMES = 0x100;
inline constexpr int HXBG_NO_RECORD_DEFS = 0x200;
inline constexpr int HXBG_ENCODING_KOBS = 0x400;
inline constexpr int HXBG_ENCODING_ANSI = 0x800;
inline constexpr int HXBG_ENCODING_UTF8 = 0x2000;

// The names of the page strip engine's pages.
using CPageNameVector = std::vector<qz::QZString>;

class CHXBGHandler {
public:
    // The flags again, reachable unqualified from a derived handler class.
    enum EHandlerFlags : int {
        HXBG_INPUT = nvlclassic::HXBG_INPUT,
        HXBG_OUTPUT = nvlclassic::HXBG_OUTPUT,
        HXBG_VALUE_ADDED = nvlclassic::HXBG_VALUE_ADDED,
        HXBG_FTOL_PIPE = nvlclassic::HXBG_FTOL_PIPE,
        HXBG_DYNAMIC_RECORD_NAMES = nvlclassic::HXBG_DYNAMIC_RECORD_NAMES,
        HXBG_NO_RECORD_DEFS = nvlclassic::HXBG_NO_RECORD_DEFS,
        HXBG_ENCODING_KOBS = nvlclassic::HXBG_ENCODING_KOBS,
        HXBG_ENCODING_ANSI = nvlclassic::HXBG_ENCODING_ANSI,
        HXBG_ENCODING_UTF8 = nvlclassic::HXBG_ENCODING_UTF8,
    };
    // The kind of a template (record set).
    enum HXBGTemplateType : int {
        HXBG_TEMPLATE_PAGE = 0,
        HXBG_TEMPLATE_DYNAMIC = 1,
        HXBG_TEMPLATE_STATIC = 2,
    };

    // Creates the implementation (the framework handler, input or output by the flags) and
    // keeps the status page definitions for start-up. A value-added handler, or more than
    // one encoding flag, ends the process through the fatal log. `commands` is not read.
    CHXBGHandler(StatusPageDef* pages, int pageCount, CommandDef* commands, int commandCount,
                 int flags);
    virtual ~CHXBGHandler();
    CHXBGHandler(const CHXBGHandler&) = delete;
    CHXBGHandler& operator=(const CHXBGHandler&) = delete;

    // Input handlers: a record was added to / removed from a record set fed by a chain file.
    virtual void OnChainFileAddHdlr(const qz::QZString& recordName,
                                    const qz::QZString& recordSetName, int recordCount) {}
    virtual void OnChainFileDropHdlr(const qz::QZString& recordName,
                                     const qz::QZString& recordSetName) {}

    // Runs the program through the framework; returns its exit code.
    int Run();

    const char* GetHandlerName() const;
    // The data-model handler's description, or "".
    const char* GetHandlerDescription() const;

    // Writes the record data's fields into the named record on the input layer, in one data
    // transaction (joining the caller's open one). `errorHandler` null uses a shared default.
    // Returns 1 when the record was found (or created) and its fields were written (fields the
    // record does not have, and over-long ones the error handler refuses, are skipped); 0 when
    // nothing could be written (logged): no name, no such record set or static record, or a
    // refused dynamic add.
    int VSUpstream(CVSRecordData& data, CVSUpstreamErrorHandler* errorHandler);
    // Input handlers: removes the record (record name first). 1 when it was removed.
    int DropRecord(const char* recordName, const char* recordSetName);
    // Clears records on the input layer (see the dynamic and null name rules); 1 on success.
    int ClearVSRecord(const char* name);
    int ClearVSRecord(const char* recordSetName, const char* recordName);
    // Output handlers: gives the record(s) to the record callbacks again as images.
    void RefreshVSRecord(const char* name);
    void RefreshVSRecord(const char* recordSetName, const char* recordName);
    // The field's output value in the handler's encoding; `value` is untouched when the
    // record or field does not exist.
    void GetVSFieldValue(const char* recordName, const char* fieldName, qz::QZString& value);
    void GetVSFieldValue(const char* recordSetName, const char* recordName, const char* fieldName,
                         qz::QZString& value);
    // Appends one entry per handler field, in field definition order.
    void GetVSFieldValues(const char* recordName, qz::TValDlist<legacy::CFieldValue>& values);
    void GetVSFieldValues(const char* recordSetName, const char* recordName,
                          qz::TValDlist<legacy::CFieldValue>& values);
    qz::TPtrDlistIterator<qz::QZString> GetTemplateNames();
    int GetTemplateForRecord(const char* recordName, qz::QZString& templateName);
    int GetTemplateForPFSPage(const char* pageName, qz::QZString& templateName);
    int GetTemplateConfig(const char* templateName, qz::QZString& config, HXBGTemplateType& type,
                          bool report);
    int GetTemplateProperty(const char* templateName, CPrivateProperty& property,
                            HXBGTemplateType& type, bool report);
    int GetTemplateMaxDynRecds(const char* templateName, int& maximum);
    // 'P', 'S' or 'N'.
    char GetFtolMode();
    int GetFtolActivationState();
    // Sends (and consumes) the waiting bytes of `data` to the partner; nothing when there is
    // no connected pipe.
    void SendFtolPartnerData(qz::GAIpcStreamBuf* data);
    bool IsComponentFailoverEnabled() const;
    // Applies a page update (one field per row fragment); 1 when the page is known.
    int PSUpstream(CVSRecordData& page);
    int IsPSKnownPage(const char* pageName);
    // Appends the page strip engine's page names.
    void GetPSPages(CPageNameVector& pages);
    int IsPFKnownPage(const char* pageName);
    int IsPFKnownPage(const char* recordSetName, const char* pageName);
    void RefreshPSPages();
    // A copy the caller owns, or null.
    CPFSConfigDef* GetPFSConfigDef();
    ITradeCaptureSink* GetTradeCaptureSink();
    // Creates the page at once; call from OnStartup or later.
    void RegisterStatusPage(StatusPageDef* page);
    void RegisterCommand(std::int32_t id, const char* name, const char* description,
                         const char* help, HXBGCmdParamType param1, HXBGCmdParamType param2,
                         const char* param1Name, const char* param2Name) {}
    static int IsCtlFld(const char* fieldName);

protected:
    nvlhand::CHandlerBase& GetRealHandler();
    nvlstatus::CStatusDataItem* GetHandlerStatusPage(std::size_t index);
    // Delivered at once after start-up, queued (as a copy) until OnStartup has returned.
    void QueueStaticRecordAdd(const qz::QZString& recordSetName, CVSRecordData& data);
    void QueueStaticRecordAdd(const qz::QZString& recordSetName, const qz::QZString& recordName);
    void QueueChainFileAddHdlr(const qz::QZString& recordName, const qz::QZString& recordSetName,
                               int recordCount);

    // Once at start-up: the private configuration text and the record definitions, valid
    // only during the call.
    virtual void OnStartup(const qz::QZString& handlerConfig,
                           qz::TPtrDlistIterator<CVSRecordDef>& recordDefs) = 0;
    // The framework asks the handler to stop; shutdown completes when this returns.
    virtual void OnShutdown() = 0;
    virtual void OnTimer() = 0;
    virtual void OnCommand(unsigned int command, const char* recordSetName, const char* recordName,
                           const char* text1, const char* text2, int number1, int number2) = 0;
    virtual void OnTemplateAdd(const qz::QZString& templateName) {}
    virtual void OnTemplateDrop(const qz::QZString& templateName, HXBGTemplateType type,
                                const nvldata::CRecordSet& recordSet) {}
    virtual void OnStaticRecUpdate(CVSRecordData& data);
    virtual void OnStaticRecordUpdate(const qz::QZString& recordSetName, CVSRecordData& data);
    virtual void OnStaticRecordAdd(const qz::QZString& recordSetName,
                                   const qz::QZString& recordName) {}
    virtual void OnStaticRecordAdd(const qz::QZString& recordSetName, CVSRecordData& data);
    virtual void OnStaticRecordDrop(const qz::QZString& recordSetName,
                                    const qz::QZString& recordName) {}
    virtual void OnStaticRecordDropEx(const qz::QZString& recordSetName,
                                      const qz::QZString& recordName,
                                      const nvldata::CRecord& record);
    virtual void OnDynamicRecordUpdate(const qz::QZString& recordSetName,
                                       const qz::QZString& recordName, CVSRecordData& data);
    virtual bool NeedTriggerAddNotification(const qz::QZString& recordSetName,
                                            const qz::QZString& recordName,
                                            nvldata::CRecord& record) {
        return false;
    }
    virtual void OnDynamicRecordAdd(const qz::QZString& recordSetName,
                                    const qz::QZString& recordName, CVSRecordData& data);
    virtual void OnDynamicRecordDrop(const qz::QZString& recordSetName,
                                     const qz::QZString& recordName) {}
    virtual void OnDynamicRecordDropEx(const qz::QZString& recordSetName,
                                       const qz::QZString& recordName,
                                       const nvldata::CRecord& record);
    virtual void OnRecordDownstream(const qz::QZString& recordSetName,
                                    const qz::QZString& recordName, CVSRecordData& data) {}
    virtual std::int64_t OnTaskMessage(unsigned int message, std::uint64_t wParam,
                                       std::int64_t lParam) {
        return 0;
    }
    // Every fourth timer tick, once per status page: fill `text`, one line per row.
    virtual int OnGetStatusPage(int pageIndex, qz::QZString& text) = 0;
    virtual void OnFtolActivate() {}
    virtual void OnFtolPartnerConnected() {}
    virtual void OnFtolPartnerDisconnected() {}
    // `data` belongs to the adapter and is valid only during the call.
    virtual void OnFtolPartnerData(qz::GAIpcStreamBuf* data) {}
    // Sets `row` and returns non-zero when the field holds a page row.
    virtual int OnPageRowDecode(const char* fieldName, int& row) { return 0; }
    virtual void OnSetHandlerControlID(nvlstatus::CStatusDataItem& item) {}
    virtual void OnSetRecordSetControlID(nvlstatus::CStatusDataItem& item,
                                         const nvldata::CRecordSet& recordSet) {}
    virtual void OnSetRecordControlID(nvlstatus::CStatusDataItem& item,
                                      const nvldata::CRecordSet& recordSet,
                                      const nvldata::CRecord& record) {}
    virtual void OnStatusRecordSetRemove(const nvldata::CRecordSet& recordSet,
                                         nvlstatus::CStatusDataItem& item) {}
    virtual void OnStatusRecordRemove(const nvldata::CRecordSet& recordSet,
                                      const nvldata::CRecord& record,
                                      nvlstatus::CStatusDataItem& item) {}
    virtual void OnStatusRecordSubscriptionOpened(nvlstatus::CStatusDataItem& item) {}
    virtual void OnStatusRecordSubscriptionClosed(nvlstatus::CStatusDataItem& item) {}
    virtual bool OnCheckHandlerComponentFailover() { return true; }
    // Asked at start-up, before the fault-tolerance pipe is created.
    virtual bool IsFtolPipeEnabled() { return true; }

private:
    friend class impl::CClassicHandImpl;
    friend class impl::CSchemaWatcher;
    friend class impl::CClassicUpdater;
    friend class impl::CClassicFtolEndpoint;
    friend class impl::CVSPageUpdate;
    friend class impl::CStatusPages;
    std::unique_ptr<impl::CClassicHandImpl> m_impl;
};

}  // namespace nvlclassic
