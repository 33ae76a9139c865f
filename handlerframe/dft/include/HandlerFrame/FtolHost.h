#pragma once

// What the data fault-tolerance side of an input handler needs of its handler: the handler
// base implements it (HandlerBase), tests implement it with a bare data model and event loop.
// Threads: the handler's event-manager thread only.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace btl {
class BTLEventManager;
class BTLIpcAddress;
}  // namespace btl
namespace nvldata {
class CData;
class CHandler;
class CRecordSet;
}  // namespace nvldata

namespace ovrel {

class IFtolHost {
public:
    virtual bool IsHandlerActivated() const = 0;
    virtual nvldata::CData& GetDataModel() = 0;
    // The handler's own node of the data model; null before the configuration created it.
    virtual nvldata::CHandler* GetHandler() = 0;
    virtual btl::BTLEventManager& GetEvtMgr() = 0;
    // The address of the handler's pipe `index` and whether this side listens on it.
    virtual bool GetFtolPipeAddress(btl::BTLIpcAddress& address, bool& listen,
                                    std::size_t index) const = 0;
    // Dotted IPv4 addresses from which the listening side accepts its partner.
    virtual std::vector<std::string> GetFtolPartnerAddresses() const = 0;
    virtual void FlushPersistentData(const nvldata::CRecordSet& recordSet) = 0;
    virtual std::uint64_t GetInputLayer() const = 0;
    // The layer of raw (unmapped) input; -1 when the handler keeps none.
    virtual std::int64_t GetRawDataLayer() const { return -1; }

protected:
    ~IFtolHost() = default;
};

}  // namespace ovrel
