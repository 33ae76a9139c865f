// What the active configuration gives the Kernel and the handlers: the server-assigned
// properties, the initial images, each handler's own changes and the restarts that replace
// changes a handler cannot take.

#include <Brantel/BTLLogging.h>
#include <ConfigModelKit/CompareConfigurations.h>
#include <ConfigModelKit/ConfigEnumToXact.h>
#include <ConfigModelKit/ConfigModelHelpers.h>
#include <ConfigModelKit/HandlerImageNotify.h>
#include <ConfigModelKit/ReverseLookup.h>
#include <HcdKit/HcdManager.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroCore/Config.h>
#include <PlexaroCore/ConfigItems.h>
#include <PlexaroCore/ConfigSubscriptionCodecs.h>
#include <PlexaroCore/ConfigXact.h>
#include <XmlConfigStore/PageBuilderLayoutProps.h>
#include <XmlConfigStore/PrivatePropertyXML.h>

#include "ActiveConfiguration.h"
#include "StatusController.h"

namespace {

bool IsNullOr(const auto& properties, unsigned int id) {
    return properties.IsPropertyNull(id);
}

bool BoolProperty(const auto& properties, unsigned int id) {
    return !properties.IsPropertyNull(id) && properties.GetPropertyBool(id);
}

// Writes one scalar property (its type's edit, or a null edit) onto the entity entered last.
void WriteProperty(const auto& properties, unsigned int id, nvlcfg::CConfigXact& xact) {
    if (properties.IsPropertyNull(id)) {
        xact.EditPropertyNull(id);
        return;
    }
    switch (properties.GetPropertyType(id)) {
        case nvlcmn::PT_Long:
            xact.EditProperty(id, properties.GetPropertyLong(id));
            break;
        case nvlcmn::PT_Bool:
            xact.EditProperty(id, properties.GetPropertyBool(id));
            break;
        default:
            xact.EditProperty(id, properties.GetPropertyString(id));
    }
}

void LogHandlerXact(const std::string& name, const nvlcfg::CConfigXact& xact) {
    if (!btl::IsProtoLoggingEnabled() || !nvlconst::IsCoreConfigProtoLog()) return;
    std::string text;
    nvlcfg::CConfigXact::ToString(xact, text);
    btl::LogProto("Handler [%s] Configuration Xact:\r\n%s", name.c_str(), text.c_str());
}

}  // namespace

void CActiveConfiguration::AssignIds(nvlcfg::CConfig& config, bool renumber) {
    if (renumber) {
        nextHandlerId_ = 0;
        nextRecordSetId_ = 0;
        ftolPortOffset_ = 0;
        lastPortCount_ = 0;
    }
    for (nvlcfg::CHandler& handler : config.Handlers()) {
        auto& properties = handler.Properties();
        if (renumber || IsNullOr(properties, nvlcfg::CHandler::rt_HandId)) {
            btl::LogDbg("Assigning handler [%s] ID[%d]", handler.GetName().c_str(), nextHandlerId_);
            properties.SetPropertyLong(nvlcfg::CHandler::rt_HandId, nextHandlerId_++, true);
        }
        const IHcdIdentity* identity =
            properties.IsPropertyNull(nvlcfg::CHandler::Class)
                ? nullptr
                : CHcdManager::Instance()->GetHcdIdentity(
                      properties.GetPropertyString(nvlcfg::CHandler::Class));
        if (identity != nullptr &&
            (renumber || IsNullOr(properties, nvlcfg::CHandler::FtolAllocatedPorts))) {
            const auto ports = static_cast<int32_t>(identity->GetNumFtolPorts());
            properties.SetPropertyLong(nvlcfg::CHandler::FtolAllocatedPorts, ports, true);
            if (ports != 0) {
                ftolPortOffset_ += lastPortCount_;
                lastPortCount_ = ports;
                properties.SetPropertyLong(nvlcfg::CHandler::FtolBasePort, ftolPortOffset_, true);
            }
        }
        for (nvlcfg::CRecordSet& recordSet : handler.RecordSets()) {
            auto& rsProperties = recordSet.Properties();
            if (renumber || IsNullOr(rsProperties, nvlcfg::CRecordSet::rt_RecSetId)) {
                btl::LogDbg("Assigning recordset [%s > %s] ID[%d]", handler.GetName().c_str(),
                            recordSet.GetName().c_str(), nextRecordSetId_);
                rsProperties.SetPropertyLong(nvlcfg::CRecordSet::rt_RecSetId, nextRecordSetId_++,
                                             true);
            }
        }
    }
}

bool CActiveConfiguration::SetPageDimensions(nvlcfg::CConfig& config) {
    CPrivatePropertyXML schema;
    for (nvlcfg::CHandler& handler : config.Handlers()) {
        if (!SetHandlerType(&handler)) return false;
        auto& properties = handler.Properties();
        const std::string className = properties.IsPropertyNull(nvlcfg::CHandler::Class)
                                          ? std::string()
                                          : properties.GetPropertyString(nvlcfg::CHandler::Class);
        const CHcdWrapper* wrapper = CHcdManager::Instance()->GetHcdWrapper(className);
        if (wrapper == nullptr || wrapper->GetGeneric() == nullptr) {
            btl::LogErr("Configuration Error Missing HCD to Handler Class %s", className.c_str());
            continue;
        }
        PageTypeInfo* table = nullptr;
        int32_t count = wrapper->GetGeneric()->GetPageTypeInfo(table);
        if (table == nullptr) count = 0;
        for (nvlcfg::CRecordSet& recordSet : handler.RecordSets()) {
            auto& rs = recordSet.Properties();
            if (!BoolProperty(rs, nvlcfg::CRecordSet::PageBased)) continue;
            const bool noType = rs.IsPropertyNull(nvlcfg::CRecordSet::PageType) ||
                                rs.GetPropertyLong(nvlcfg::CRecordSet::PageType) == -1;
            if (!noType) {
                const int32_t index = rs.GetPropertyLong(nvlcfg::CRecordSet::PageType);
                if (index >= 0 && index < count) {
                    rs.SetPropertyLong(nvlcfg::CRecordSet::rt_PageHeight, table[index].rows, true);
                    rs.SetPropertyLong(nvlcfg::CRecordSet::rt_PageWidth, table[index].columns,
                                       true);
                }
            } else if (BoolProperty(rs, nvlcfg::CRecordSet::PageBuildBased)) {
                CPageBuilderLayoutProps layout;
                if (GetRecordSetProperty(recordSet, nvlcfg::CRecordSet::PageBuildCfg, schema,
                                         layout)) {
                    rs.SetPropertyLong(nvlcfg::CRecordSet::rt_PageHeight, layout.GetConfig().rows,
                                       true);
                    rs.SetPropertyLong(nvlcfg::CRecordSet::rt_PageWidth, layout.GetConfig().cols,
                                       true);
                }
            }
        }
    }
    CReverseLookup().PopulateValues(&config);
    return true;
}

void CActiveConfiguration::PopulateKernel(nvlcfg::CConfigProviderCodec* codec) {
    nvlcfg::CConfigXact xact;
    if (config_) {
        for (const nvlcfg::CHandler& handler : config_->Handlers()) {
            const auto& properties = handler.Properties();
            xact.BeginAdd(nvlcfg::Handler, handler.GetName());
            for (unsigned int id : {nvlcfg::CHandler::rt_HandId, nvlcfg::CHandler::Class,
                                    nvlcfg::CHandler::rt_Type}) {
                WriteProperty(properties, id, xact);
            }
            if (!properties.IsPropertyNull(nvlcfg::CHandler::ScheduledRestart))
                WriteProperty(properties, nvlcfg::CHandler::ScheduledRestart, xact);
            xact.EndEdit(nvlcfg::Handler);
        }
        if (summaryState_ == 0) summaryState_ = 1;
    }
    if (codec == nullptr) return;
    codec->Publish(nvlcfg::PublishImage, xact, nullptr);
    kernelCodec_ = codec;
}

void CActiveConfiguration::PopulateHandler(const std::string& name,
                                           nvlcfg::CConfigProviderCodec* codec) {
    if (!config_) {
        btl::LogErr("No configuration loaded yet, no details sent to handler.");
        return;
    }
    const nvlcfg::CHandler* handler = config_->Handlers().FindByName(name);
    if (handler == nullptr) {
        btl::LogErr("Request for initial handler config of unknown handler [%s].", name.c_str());
        return;
    }
    nvlcfg::CConfigXact xact;
    CConfigEnumToXact writer(xact, true, false);
    nvlcfg::CConfigEnumParams params(writer);
    params.SetType(nvlcfg::CConfigEnumParams::Handler);
    params.SetHandler(*handler);
    config_->Enumerate(params);
    writer.Close();
    if (codec == nullptr) return;
    LogHandlerXact(name, xact);
    codec->Publish(nvlcfg::PublishImage, xact, nullptr);
    subscribedHandlers_.Add(name, codec);
}

void CActiveConfiguration::OnUnsubscribe(nvlcfg::CConfigProviderCodec* codec) {
    if (codec == nullptr) return;
    if (codec == kernelCodec_) {
        btl::LogInfo("Unsubscribe kernel");
        kernelCodec_ = nullptr;
    }
    subscribedHandlers_.Remove(codec);
}

void CActiveConfiguration::DistributeChanges(const CCompareConfigurations& comparison,
                                             const CHandlerImageNotify& notifications,
                                             int32_t kindMask) {
    for (const nvlcfg::CHandler& handler : config_->Handlers()) {
        const auto& properties = handler.Properties();
        if (properties.IsPropertyNull(nvlcfg::CHandler::rt_Type) ||
            (properties.GetPropertyLong(nvlcfg::CHandler::rt_Type) & kindMask) == 0)
            continue;
        const std::string& name = handler.GetName();
        nvlcfg::CConfigProviderCodec* codec = subscribedHandlers_.Find(name);
        if (codec == nullptr) continue;
        if (comparison.IsHandlerRestartRequired(name)) {
            if (!properties.IsPropertyNull(nvlcfg::CHandler::rt_HandId)) {
                btl::LogInfo("Config server sending command to kernel to restart handler [%s]",
                             name.c_str());
                statusController_->RequestHandlerRestart(
                    properties.GetPropertyLong(nvlcfg::CHandler::rt_HandId));
                subscribedHandlers_.RemoveHandler(name);
            }
            continue;
        }
        const nvlcfg::CConfigXact* handlerXact = comparison.GetHandlerXact(name);
        if (notifications.HasNotifications(name)) {
            nvlcfg::CImageNotificationList list;
            notifications.GetNotifications(name, list);
            nvlcfg::CConfigXact empty;
            const nvlcfg::CConfigXact& xact = handlerXact != nullptr ? *handlerXact : empty;
            btl::LogMsg("Sending%s update and [%u] notification(s) to handler [%s]",
                        handlerXact != nullptr ? "" : " empty", static_cast<unsigned>(list.size()),
                        name.c_str());
            LogHandlerXact(name, xact);
            codec->Publish(nvlcfg::PublishUpdate, xact, &list);
        } else if (handlerXact != nullptr) {
            btl::LogMsg("Sending update to handler [%s]", name.c_str());
            LogHandlerXact(name, *handlerXact);
            codec->Publish(nvlcfg::PublishUpdate, *handlerXact, nullptr);
        }
    }
}

void CActiveConfiguration::RestartKernel() {
    statusController_->RequestKernelRestart();
    kernelCodec_ = nullptr;
    subscribedHandlers_.Clear();
}
