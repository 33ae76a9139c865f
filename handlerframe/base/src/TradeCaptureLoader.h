#pragma once

// The handler's trade-capture sink: loads the library named in the handler's trade-capture
// settings (handler property 11), takes its sink through the export GetTCSink, initialises it
// with its parameters, gives it a status group of its own (kept across reloads; only its
// members are cleared) and ticks it with the handler timer. Every load first releases the sink
// and unloads the library it replaces.
//
// The library name is confined to the installation's program folders (the installation's bin/
// and the folder of the running program): a bare file name is looked for there, and a path
// that leads elsewhere is refused. A library that is refused, cannot be loaded or lacks the
// export gives an error line and an error item under the sink's status group, and the handler
// runs without trade capture until its settings change.
//
// Threads: the handler's event-loop thread.

#include <HandlerFrame/TradeCaptureSink.h>

#include <string>
#include <vector>

namespace nvlcfg {
class CHandler;
}

namespace nvlhand::impl {

class CTradeCaptureLoader {
public:
    CTradeCaptureLoader() = default;
    ~CTradeCaptureLoader() {
        Unload();
        DeleteStatusMembers();
    }
    CTradeCaptureLoader(const CTradeCaptureLoader&) = delete;
    CTradeCaptureLoader& operator=(const CTradeCaptureLoader&) = delete;

    void LoadTradeCaptureSink(const nvlcfg::CHandler& handler, CHandlerStatusManager& status);
    void TimerTick() {
        if (m_sink != nullptr) m_sink->TimerTick();
    }
    // Releases the sink and unloads its library.
    void Unload();
    ITradeCaptureSink* GetSink() const { return m_sink; }

    // The file a configured library name stands for, inside one of `folders`; empty when the
    // name leads outside them or no such file exists.
    static std::string ResolveLibrary(const std::string& name,
                                      const std::vector<std::string>& folders);
    // The installation's program folders.
    static std::vector<std::string> ProgramFolders();

private:
    nvlstatus::CStatusDataItem& StatusGroup(CHandlerStatusManager& status);
    void Fail(CHandlerStatusManager& status, const std::string& text);
    // The status item is a group, and a group does not own its members: the loader deletes
    // what it and the sink filed under it.
    void DeleteStatusMembers();

    void* m_library = nullptr;
    ITradeCaptureSink* m_sink = nullptr;
    bool m_enabled = false;
    std::string m_implementation;
    std::string m_parameters;
    std::string m_outputParameters;
    nvlstatus::CStatusDataItem* m_statusItem = nullptr;

};

}  // namespace nvlhand::impl
