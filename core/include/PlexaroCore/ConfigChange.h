#pragma once

// nvlcfg::IConfigChange: the listener of a configuration's changes (ConfigChangeNotifier.h).
// Every operation has an empty body, so a listener overrides only what it needs. Arguments
// name the item's ancestors from its handler down, then the item, then the old name or the
// property ID. Items passed to a remove operation are still whole; with deferred deletion on
// they stay readable until their container is destroyed.

#include <PlexaroCore/ConfigItems.h>

#include <string>

namespace nvlcfg {

class IConfigChange {
public:
    virtual void OnSourceAdd(const CHandler&, const CRecordSet&, const CSource&) {}
    virtual void OnSourceEdit(const CHandler&, const CRecordSet&, const CSource&,
                              CSource::PropIds) {}
    virtual void OnSourceRemove(const CHandler&, const CRecordSet&, const CSource&) {}
    virtual void OnSourceRename(const CHandler&, const CRecordSet&, const CSource&,
                                const std::string& oldName) {}
    virtual void OnFieldAdd(const CHandler&, const CRecordSet&, const CField&) {}
    virtual void OnFieldEdit(const CHandler&, const CRecordSet&, const CField&, CField::PropIds) {}
    virtual void OnFieldRemove(const CHandler&, const CRecordSet&, const CField&) {}
    virtual void OnFieldRename(const CHandler&, const CRecordSet&, const CField&,
                               const std::string& oldName) {}
    virtual void OnRecordAdd(const CHandler&, const CRecordSet&, const CRecord&) {}
    virtual void OnRecordEdit(const CHandler&, const CRecordSet&, const CRecord&,
                              CRecord::PropIds) {}
    virtual void OnRecordRemove(const CHandler&, const CRecordSet&, const CRecord&) {}
    virtual void OnRecordRename(const CHandler&, const CRecordSet&, const CRecord&,
                                const std::string& oldName) {}
    virtual void OnSourceMappingAdd(const CHandler&, const CRecordSet&, const CRecord&,
                                    const CSourceMapping&) {}
    virtual void OnSourceMappingEdit(const CHandler&, const CRecordSet&, const CRecord&,
                                     const CSourceMapping&, CSourceMapping::PropIds) {}
    virtual void OnSourceMappingRemove(const CHandler&, const CRecordSet&, const CRecord&,
                                       const CSourceMapping&) {}
    virtual void OnSourceMappingRename(const CHandler&, const CRecordSet&, const CRecord&,
                                       const CSourceMapping&, const std::string& oldName) {}
    virtual void OnRecordSetAdd(const CHandler&, const CRecordSet&) {}
    virtual void OnRecordSetEdit(const CHandler&, const CRecordSet&, CRecordSet::PropIds) {}
    virtual void OnRecordSetRemove(const CHandler&, const CRecordSet&) {}
    virtual void OnRecordSetRename(const CHandler&, const CRecordSet&, const std::string& oldName) {
    }
    virtual void OnHandlerAdd(const CHandler&) {}
    virtual void OnHandlerEdit(const CHandler&, CHandler::PropIds) {}
    virtual void OnHandlerRemove(const CHandler&) {}
    virtual void OnHandlerRename(const CHandler&, const std::string& oldName) {}
    virtual void OnConfigEdit(const CConfig&, unsigned int propertyId) {}
    virtual void OnConfigXactComplete(const CConfig&) {}

protected:
    ~IConfigChange() = default;
};

}  // namespace nvlcfg
