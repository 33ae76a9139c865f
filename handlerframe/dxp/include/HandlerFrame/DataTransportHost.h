#pragma once

// nvlhand::impl::dxp::IDataTransportHost: what the data transport needs of the handler that
// owns it. The handler base implements it; tests implement it over a plain event manager so
// that a transport can run without a handler process.
//
// Threads: every operation is called on the handler's event-loop thread.

namespace btl {
class BTLEventManager;
}
namespace nvldata {
class CHandler;
}

namespace nvlhand {
class CHandlerStatusManager;
class CVPIManager;

namespace impl::dxp {

class IDataTransportHost {
public:
    // The event manager of the handler's thread; the transport registers its timer there and
    // unregisters it before it is destroyed.
    virtual btl::BTLEventManager& GetEvtMgr() = 0;
    // The post-user manager that decides which post user an output value carries.
    virtual const CVPIManager& GetVPIManager() const = 0;
    // The handler's status tree, or null while it has none.
    virtual CHandlerStatusManager* GetHandlerStatusManager() = 0;
    // The handler's own item of the data model, or null before it is configured.
    virtual nvldata::CHandler* GetHandler() = 0;

protected:
    ~IDataTransportHost() = default;
};

}  // namespace impl::dxp
}  // namespace nvlhand
