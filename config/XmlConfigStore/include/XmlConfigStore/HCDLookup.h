#pragma once

// IHCDLookup: what the XML configuration store asks of the handler classes that its caller has
// loaded. The caller owns the lookup and keeps it alive for the call it is passed to; the
// store only calls it, on the caller's thread.

#include <string>

namespace nvlcfg {
class CHandler;
}

class IHCDLookup {
public:
    // True when a handler class definition of that name is loaded.
    virtual bool IsClassSupported(std::string className) = 0;
    // The index (from 0) of the named page type in the class's list; -1 when the class or the
    // page type is not known.
    virtual int GetPageTypeId(std::string className, std::string pageTypeName) = 0;
    // The name of the page type with that index in the class's list; empty when the class is
    // not known or the index is not in the list.
    virtual std::string GetPageTypeName(std::string className, int pageTypeIndex) = 0;
    // True for an output handler: bit 0x2 of the handler's type property when it has a value,
    // otherwise bit 0x2 of its class definition's feature word; false when neither answers.
    virtual bool IsOutputHandler(nvlcfg::CHandler& handler) = 0;

protected:
    // Not deleted through this interface.
    ~IHCDLookup() = default;
};
