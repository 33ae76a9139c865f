#include <HandlerFrame/HandlerBase.h>
#include <HandlerFrame/VPIManager.h>

#include <Brantel/BTLLogging.h>
#include <PlexaroCore/ConfigItems.h>
#include <PlexaroCore/ContainerExceptions.h>
#include <PlexaroCore/DataModel.h>
#include <XmlConfigStore/PrivatePropertyXML.h>
#include <XmlConfigStore/VPIProps.h>

#include <exception>

namespace nvlhand {

using nvldata::CPostUser;
using nvldata::CValue;

CVPIManager::CVPIManager(const CHandlerBase* base) : m_base(base) {}
CVPIManager::~CVPIManager() = default;

void CVPIManager::Reconfigure(const nvlcfg::CHandler& config, nvldata::CHandler& handler) {
    if (config.Properties().IsNull(nvlcfg::CHandler::VPI)) return;
    try {
        CVPIProps bag;
        CPrivatePropertyXML().XmlConfigStoretoPrivateProperty(&bag, &config,
                                                              nvlcfg::CHandler::VPI);
        const CVPIProps::Config& read = bag.GetConfig();
        if (!m_settings) m_settings = std::make_unique<Settings>();
        Settings& s = *m_settings;
        s.enabled = read.enabled;
        s.customized = read.customizedEnabled;
        if (read.customizedEnabled) {
            s.applyMode = read.applyMode;
            s.primaryAddress = read.primaryPostUserAddress;
            s.primaryId = read.primaryPostUserId;
            s.secondaryAddress = read.secondaryPostUserAddress;
            s.secondaryId = read.secondaryPostUserId;
        }
        s.consolidationMode = read.consolidationMode;
        try {
            handler.Properties().SetBool(nvldata::CHandler::prop_VPI, read.enabled, true);
        } catch (const std::exception& e) {
            btl::LogWarn("Config Handler unable to update Data Model property [pid_VPI]: %s",
                         e.what());
        }
    } catch (const std::exception&) {
        // A missing item or text that does not parse: the settings stay as they were.
        btl::LogWarn("Invalid details provided for VPI.  Using default value.");
    }
}

bool CVPIManager::IsEnabled() const { return IsActive(); }

bool CVPIManager::IsCustomized() const {
    return IsActive() && m_settings->customized &&
           (m_settings->applyMode == 1 || m_settings->applyMode == 2);
}

CPostUser CVPIManager::Configured() const {
    const bool secondary = m_base && m_base->GetFtolMode() == CHandlerBase::eFtolSecondary;
    return secondary ? CPostUser(m_settings->secondaryAddress, m_settings->secondaryId)
                     : CPostUser(m_settings->primaryAddress, m_settings->primaryId);
}

CVPIManager::EAction CVPIManager::Decide(const CPostUser* given) const {
    if (!IsActive()) return EAction::Remove;
    const bool valid = given && given->IsValid();
    if (IsCustomized()) {
        if (m_settings->applyMode == 2) return EAction::Configured;
        return valid ? EAction::Given : EAction::Configured;
    }
    return valid ? EAction::Given : EAction::Blank;
}

void CVPIManager::UpdatePostUser(CPostUser& postUser, std::uint32_t address,
                                 std::uint32_t userId) const {
    if (!IsActive()) return;
    const CPostUser incoming(address, userId);
    CPostUser wanted;
    if (IsCustomized() && m_settings->applyMode == 2)
        wanted = Configured();
    else if (incoming.IsValid())
        wanted = incoming;
    else
        wanted = IsCustomized() ? Configured() : CPostUser();
    if (postUser != wanted) postUser = wanted;
}

void CVPIManager::SetPostUser(CValue& value, const CPostUser* postUser) const {
    switch (Decide(postUser)) {
        case EAction::Remove:
            value.ResetPostUser(true);
            break;
        case EAction::Configured:
            value.SetPostUser(Configured());
            break;
        case EAction::Blank:
            value.ResetPostUser(false);
            break;
        case EAction::Given:
            value.SetPostUser(*postUser);
            break;
        case EAction::Nothing:
            break;
    }
}

void CVPIManager::SetPostUser(nvldata::CField& field, std::uint64_t layer,
                              const CPostUser* postUser) const {
    switch (Decide(postUser)) {
        case EAction::Remove:
            field.ResetPostUser(layer, true);
            break;
        case EAction::Configured:
            field.SetPostUser(layer, Configured());
            break;
        case EAction::Blank:
            field.ResetPostUser(layer, false);
            break;
        case EAction::Given:
            field.SetPostUser(layer, *postUser);
            break;
        case EAction::Nothing:
            break;
    }
}

void CVPIManager::SetPostUserFromValue(CValue& value, const CValue& source) const {
    SetPostUser(value, source.IsPostUserTracked() ? &source.GetPostUser() : nullptr);
}

void CVPIManager::SetPostUserFromValue(nvldata::CField& field, std::uint64_t layer,
                                       const CValue& source) const {
    SetPostUser(field, layer, source.IsPostUserTracked() ? &source.GetPostUser() : nullptr);
}

void CVPIManager::ResetPostUser(nvldata::CField& field, std::uint64_t layer) const {
    if (!IsActive())
        field.ResetPostUser(layer, true);
    else if (IsCustomized())
        field.SetPostUser(layer, Configured());
    else if (field.IsPostUserTracked(layer) && field.GetPostUser(layer).IsValid())
        field.ResetPostUser(layer, false);
}

void CVPIManager::ResyncPostUser(nvldata::CField& field, std::uint64_t layer) const {
    if (!IsActive()) {
        field.ResetPostUser(layer, true);
        return;
    }
    if (!IsCustomized()) return;
    const bool valid = field.IsPostUserTracked(layer) && field.GetPostUser(layer).IsValid();
    if (m_settings->applyMode == 2 || !valid) field.SetPostUser(layer, Configured());
}

void CVPIManager::ResyncPostUser(CValue& value) const {
    if (!IsActive()) {
        value.ResetPostUser(true);
        return;
    }
    if (!IsCustomized()) return;
    const bool valid = value.IsPostUserTracked() && value.GetPostUser().IsValid();
    if (m_settings->applyMode == 2 || !valid) value.SetPostUser(Configured());
}

bool CVPIManager::NeedResyncPostUser(const CValue& value) const {
    if (!IsActive()) return value.IsPostUserTracked();
    if (!IsCustomized()) return false;
    if (m_settings->applyMode == 2) return true;
    return !(value.IsPostUserTracked() && value.GetPostUser().IsValid());
}

bool CVPIManager::UseOriginalPostUser() const {
    return IsActive() && m_settings->consolidationMode == 1;
}

bool CVPIManager::GetConsolidationPostUser(CPostUser& postUser) const {
    if (!IsActive()) return false;
    postUser = m_settings->customized && m_settings->consolidationMode == 2 ? Configured()
                                                                             : CPostUser();
    return true;
}

void CVPIManager::PublishPostUserFromValue(CValue& target, const CValue& source) const {
    if (!IsActive()) {
        target.ResetPostUser(true);
    } else if (m_settings->consolidationMode == 1) {
        if (source.IsPostUserTracked())
            target.SetPostUser(source.GetPostUser());
        else
            target.ResetPostUser(true);
    } else {
        CPostUser postUser;
        GetConsolidationPostUser(postUser);
        target.SetPostUser(postUser);
    }
}

void CVPIManager::PublishPostUserFromValue(nvldata::CField& field, std::uint64_t layer,
                                           const CValue& source) const {
    CValue value;
    PublishPostUserFromValue(value, source);
    field.SetValue(layer, value);
}

}  // namespace nvlhand
