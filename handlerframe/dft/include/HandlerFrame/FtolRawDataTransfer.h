#pragma once

// nvlhand::CFtolRawDataTransfer lets a handler keep the raw data of its fault-tolerant partner
// in step: a data fault-tolerance manager of its own (FtolManager.h) on the handler's pipe 1,
// with its own update manager, that replicates the handler's input and raw data layers and in
// which the backup asks for the image of every record set and record that appears on it.
// Update tags are not used: tag messages are skipped.
//
// Made once per handler by CHandlerBase::RegisterFtolRawDataTransfer, after the configuration
// gave the handler its pipe ports (from OnStartup or later); the handler base owns it, calls
// OnTimer on every timer tick and destroys it with its links. The handler calls OnActivated
// when it becomes active (from its OnActivate). Threads: the handler's event-manager thread.

#include <memory>
#include <string>

namespace nvldata {
class CRecord;
}
namespace ovrel {
class CFtolManager;
}

namespace nvlhand {

class CHandlerBase;

// The handler's answers to the raw data transfer; not owned by it.
class IFtolRawDataTransferSendSink {
public:
    // The handler's record of that name, or null.
    virtual nvldata::CRecord* GetDataRecord(const std::string& record) = 0;

protected:
    ~IFtolRawDataTransferSendSink() = default;
};

class CFtolRawDataTransfer {
public:
    // `partner`: the host name of the partner server (the listening side accepts only it).
    CFtolRawDataTransfer(CHandlerBase& handler, IFtolRawDataTransferSendSink* sink,
                         const std::string& partner);
    ~CFtolRawDataTransfer();
    CFtolRawDataTransfer(const CFtolRawDataTransfer&) = delete;
    CFtolRawDataTransfer& operator=(const CFtolRawDataTransfer&) = delete;

    // The handler became active: as the active side it sends the partner the initial data.
    void OnActivated();
    // A timer tick: connect or listen retries of the pipe.
    void OnTimer();

    ovrel::CFtolManager& GetFtolManager();

private:
    class CImpl;
    std::unique_ptr<CImpl> m_impl;
};

}  // namespace nvlhand
