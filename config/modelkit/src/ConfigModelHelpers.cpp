#include "ConfigModelKit/ConfigModelHelpers.h"

#include <Brantel/BTLLogging.h>
#include <HcdKit/HcdManager.h>
#include <PlexaroCore/ContainerExceptions.h>
#include <XmlConfigStore/PrivatePropertyValidationException.h>
#include <XmlConfigStore/PrivatePropertyXML.h>
#include <XmlConfigStore/PrivatePropertyXMLParserException.h>

#include <exception>

#include "ConfigModelKit/ConfigEnumToXact.h"
#include "ConfigModelKit/ConfigXactApplicator.h"

namespace {

bool HasTypeBit(const nvlcfg::CHandler& handler, std::int32_t bit) {
    const auto& p = handler.Properties();
    if (p.IsPropertyNull(nvlcfg::CHandler::rt_Type)) return false;
    return (p.GetPropertyLong(nvlcfg::CHandler::rt_Type) & bit) != 0;
}

bool IsValueAddedHandler(const nvlcfg::CHandler& handler) {
    return HasTypeBit(handler, 0x4);
}

bool ReadBool(const nvlcfg::CRecordSet& recordSet, unsigned int id) {
    try {
        const auto& p = recordSet.Properties();
        return !p.IsPropertyNull(id) && p.GetPropertyBool(id);
    } catch (const nvlcmn::CUnknownPropId&) {
        return false;
    } catch (const nvlcmn::CIncorrectPropType&) {
        return false;
    }
}

nvlcfg::CHandler* GetInputHandler(nvlcfg::CConfig& config, const nvlcfg::CSource& source) {
    const auto& p = source.Properties();
    if (p.IsPropertyNull(nvlcfg::CSource::Handler)) return nullptr;
    return config.Handlers().FindByName(p.GetPropertyString(nvlcfg::CSource::Handler));
}

template <class Read>
bool ReadBlock(Read&& read) {
    try {
        return read();
    } catch (const CPrivatePropertyValidationException&) {
        return false;
    } catch (const CPrivatePropertyXMLParserException&) {
        return false;
    }
}

}  // namespace

bool IsInputHandler(const nvlcfg::CHandler& handler) {
    return HasTypeBit(handler, 0x1);
}
bool IsOutputHandler(const nvlcfg::CHandler& handler) {
    return HasTypeBit(handler, 0x2);
}
bool IsManagedProcess(const nvlcfg::CHandler& handler) {
    return HasTypeBit(handler, 0x20000);
}

bool IsInputOrValueAddedHandler(const nvlcfg::CHandler& handler) {
    return IsInputHandler(handler) || IsValueAddedHandler(handler);
}

bool IsOutputOrValueAddedHandler(const nvlcfg::CHandler& handler) {
    return IsOutputHandler(handler) || IsValueAddedHandler(handler);
}

bool IsPageBased(const nvlcfg::CRecordSet& recordSet) {
    return ReadBool(recordSet, nvlcfg::CRecordSet::PageBased);
}

bool IsDynamicPageBased(const nvlcfg::CRecordSet& recordSet) {
    return ReadBool(recordSet, nvlcfg::CRecordSet::DynamicPage);
}

bool IsNormalDynamicRecordBased(const nvlcfg::CRecordSet& recordSet) {
    return ReadBool(recordSet, nvlcfg::CRecordSet::DynRecdBased) &&
           !ReadBool(recordSet, nvlcfg::CRecordSet::DynamicPage) &&
           !ReadBool(recordSet, nvlcfg::CRecordSet::DynFldBased);
}

nvlcfg::CRecordSet* GetInputRecordSet(nvlcfg::CConfig& config, const nvlcfg::CSource& source) {
    const auto& p = source.Properties();
    if (p.IsPropertyNull(nvlcfg::CSource::Handler) || p.IsPropertyNull(nvlcfg::CSource::RecordSet))
        return nullptr;
    nvlcfg::CHandler* handler = GetInputHandler(config, source);
    if (handler == nullptr) return nullptr;
    return handler->RecordSets().FindByName(p.GetPropertyString(nvlcfg::CSource::RecordSet));
}

nvlcfg::CRecord* GetInputRecord(nvlcfg::CConfig& config, const nvlcfg::CSource& source,
                                const nvlcfg::CSourceMapping& mapping) {
    const auto& p = source.Properties();
    if (p.IsPropertyNull(nvlcfg::CSource::Handler) || p.IsPropertyNull(nvlcfg::CSource::RecordSet))
        return nullptr;
    const auto& m = mapping.Properties();
    if (m.IsPropertyNull(nvlcfg::CSourceMapping::Record)) return nullptr;
    nvlcfg::CRecordSet* recordSet = GetInputRecordSet(config, source);
    if (recordSet == nullptr) return nullptr;
    return recordSet->Records().FindByName(m.GetPropertyString(nvlcfg::CSourceMapping::Record));
}

nvlcfg::CField* GetInputField(nvlcfg::CConfig& config, const nvlcfg::CSource& source,
                              const nvlcfg::CField& field) {
    const auto& p = source.Properties();
    if (p.IsPropertyNull(nvlcfg::CSource::Handler) || p.IsPropertyNull(nvlcfg::CSource::RecordSet))
        return nullptr;
    const auto& f = field.Properties();
    if (f.IsPropertyNull(nvlcfg::CField::SourceField)) return nullptr;
    nvlcfg::CRecordSet* recordSet = GetInputRecordSet(config, source);
    if (recordSet == nullptr) return nullptr;
    return recordSet->Fields().FindByName(f.GetPropertyString(nvlcfg::CField::SourceField));
}

bool GetHandlerProperty(const nvlcfg::CHandler& handler, std::uint32_t propertyId,
                        const CPrivatePropertyXML& schema, CPrivateProperty& bag) {
    return ReadBlock(
        [&] { return schema.XmlConfigStoretoPrivateProperty(&bag, &handler, propertyId); });
}

bool GetRecordSetProperty(const nvlcfg::CRecordSet& recordSet, std::uint32_t propertyId,
                          const CPrivatePropertyXML& schema, CPrivateProperty& bag) {
    return ReadBlock(
        [&] { return schema.XmlConfigStoretoPrivateProperty(&bag, &recordSet, propertyId); });
}

bool GetRecordProperty(const nvlcfg::CRecord& record, std::uint32_t propertyId,
                       const CPrivatePropertyXML& schema, CPrivateProperty& bag) {
    const auto& p = record.Properties();
    if (p.IsPropertyNull(propertyId)) return false;
    return ReadBlock([&] {
        return schema.XmlConfigStoretoPrivateProperty(&bag, p.GetPropertyString(propertyId));
    });
}

bool SetHandlerType(nvlcfg::CHandler* handler) {
    if (handler == nullptr) return false;
    try {
        auto& p = handler->Properties();
        if (!p.IsPropertyNull(nvlcfg::CHandler::rt_Type)) return true;
        if (p.IsPropertyNull(nvlcfg::CHandler::Class)) return true;
        const std::string& className = p.GetPropertyString(nvlcfg::CHandler::Class);
        const IHcdIdentity* identity = CHcdManager::Instance()->GetHcdIdentity(className);
        if (identity == nullptr) {
            btl::LogErr("Unknown handler class [%s]. Unable to load corresponding HCD.",
                        className.c_str());
            return false;
        }
        p.SetPropertyLong(nvlcfg::CHandler::rt_Type, identity->GetHandlerType(), true);
        return true;
    } catch (const std::exception& e) {
        btl::LogErr("Failed to set handler type for handler [%s] - [%s].",
                    handler->GetName().c_str(), e.what());
        return false;
    }
}

bool SetHandlerTypes(nvlcfg::CConfig* config) {
    if (config == nullptr) return false;
    bool all = true;
    for (nvlcfg::CHandler& handler : config->Handlers()) all = SetHandlerType(&handler) && all;
    return all;
}

bool CopyConfiguration(const nvlcfg::CConfig* source, nvlcfg::CConfig* target,
                       bool includeRuntime) {
    nvlcfg::CConfigXact xact;
    CConfigEnumToXact writer(xact, includeRuntime, false, nullptr);
    nvlcfg::CConfigEnumParams params(writer);
    params.SetType(nvlcfg::CConfigEnumParams::WholeConfig);
    source->Enumerate(params);
    writer.Close();
    xact.EndEdit(nvlcfg::Config);
    CConfigXactApplicator applicator(*target, false, false);
    return xact.Apply(&applicator);
}

void DoDeferredDeletion(nvlcfg::CConfig* config) {
    if (config == nullptr) return;
    config->Handlers().DestroyRemovedItems();
    for (nvlcfg::CHandler& handler : config->Handlers()) {
        handler.RecordSets().DestroyRemovedItems();
        for (nvlcfg::CRecordSet& recordSet : handler.RecordSets()) {
            recordSet.Sources().DestroyRemovedItems();
            recordSet.Fields().DestroyRemovedItems();
            recordSet.Records().DestroyRemovedItems();
            for (nvlcfg::CRecord& record : recordSet.Records())
                record.SourceMappings().DestroyRemovedItems();
        }
    }
}
