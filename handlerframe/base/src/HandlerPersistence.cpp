// Input persistence of the handler: whether it runs, its creation, start and stop as the
// configuration says, and the forwarders handler programs call.

#include <Brantel/BTLLogging.h>
#include <HandlerFrame/InputPersistSettings.h>
#include <PlexaroCore/ConfigItems.h>
#include <XmlConfigStore/PersistDataProps.h>
#include <XmlConfigStore/PrivatePropertyXML.h>

#include "HandlerBaseImpl.h"

namespace nvlhand::impl {

namespace {

// The enabled flag of the handler's "PersistData" settings; false when they cannot be read.
bool ReadPersistDataEnabled(const nvlcfg::CHandler& handler) {
    CPersistDataProps props;
    try {
        CPrivatePropertyXML().XmlConfigStoretoPrivateProperty(&props, &handler,
                                                              nvlcfg::CHandler::PersistData);
    } catch (const std::exception& error) {
        btl::LogErr("Unable to read the persistence settings of handler [%s] - %s",
                    handler.GetName().c_str(), error.what());
        return false;
    }
    return props.GetConfig().enabled;
}

}  // namespace

void CHandlerBaseImpl::ConfigureInputHandlerPersistence() {
    const bool input = (m_mode & CHandlerBase::eModeInput) != 0;
    nvlcfg::CHandler* config = GetConfigHandler();
    bool enabled = false;
    const bool* flag = nullptr;
    if (input && config != nullptr &&
        !config->Properties().IsPropertyNull(nvlcfg::CHandler::PersistData)) {
        enabled = ReadPersistDataEnabled(*config);
        flag = &enabled;
    }
    const bool uses = m_base.UsesPersistence();
    if (!uses && flag == nullptr) return;
    const bool on = ihpersist::IsPersistenceEnabled(uses, input, flag);
    const bool starting = m_state == ERunState::Starting;
    if (on && (starting || !m_inputPersist)) {
        // The files belong to the handler's data-model node: nothing to persist without it.
        if (GetDataHandler() == nullptr) return;
        const ihpersist::SInputPersistSettings settings = ihpersist::ReadInputPersistSettings(m_name);
        // A replaced driver releases its files before the new one maps them.
        m_inputPersist.reset();
        m_inputPersist = std::make_unique<ihpersist::CInputHandlerPersist>(
            m_persistHost, settings.rowSizeBytes, settings.numRows, settings.scaleFactor,
            settings.scaleThresholdKB);
        m_inputPersist->SetChecksumTimeout(settings.timesliceMs);
        m_inputPersist->StartPersistence(!starting);
    } else if (!on && m_inputPersist && !starting) {
        m_inputPersist->StopPersistence(true);
        m_inputPersist.reset();
    }
}

void CHandlerBaseImpl::FinaliseInputHandlerPersistence() {
    if (m_inputPersist) m_inputPersist->FinaliseInputHandlerPersistence();
}

void CHandlerBaseImpl::OnConfigXactCompleteForPersistence() {
    // Restoring happens once per start of the driver, after the configuration that opened
    // its record sets has been applied completely.
    if (m_inputPersist && m_inputPersist->IsStartupPhase()) FinaliseInputHandlerPersistence();
}

void CHandlerBaseImpl::FinaliseRecordSetPersistence(nvldata::CRecordSet& recordSet) {
    if (m_inputPersist) m_inputPersist->FinaliseRecordSetPersistence(recordSet);
}

void CHandlerBaseImpl::FlushPersistentData(const nvldata::CRecordSet& recordSet) {
    if (m_inputPersist) m_inputPersist->FlushPersistentData(recordSet);
}

void CHandlerBaseImpl::ConsolidatePersistentData(nvldata::CRecordSet& recordSet, bool flag) {
    if (m_inputPersist) m_inputPersist->ConsolidateTable(recordSet, flag);
}

unsigned char* CHandlerBaseImpl::GetRecordPersistData(const nvldata::CRecordSet& recordSet,
                                                      const nvldata::CRecord& record) {
    return m_inputPersist ? m_inputPersist->GetRecordPersistData(recordSet, record) : nullptr;
}

unsigned char* CHandlerBaseImpl::GetFieldDefPersistData(const nvldata::CRecordSet& recordSet,
                                                        const nvldata::CFieldDef& fieldDef) {
    return m_inputPersist ? m_inputPersist->GetFieldDefPersistData(recordSet, fieldDef) : nullptr;
}

unsigned char* CHandlerBaseImpl::GetFieldPersistData(const nvldata::CRecordSet& recordSet,
                                                     const nvldata::CRecord& record,
                                                     const nvldata::CFieldDef& fieldDef) {
    return m_inputPersist ? m_inputPersist->GetFieldPersistData(recordSet, record, fieldDef)
                          : nullptr;
}

void CHandlerBaseImpl::UpdateRecordSetPersistChecksum(const nvldata::CRecordSet& recordSet) {
    if (m_inputPersist) m_inputPersist->UpdateRecordSetPersistChecksum(recordSet);
}

void CHandlerBaseImpl::UpdateRecordPersistChecksum(const nvldata::CRecordSet& recordSet,
                                                   const nvldata::CRecord& record) {
    if (m_inputPersist) m_inputPersist->UpdateRecordPersistChecksum(recordSet, record);
}

}  // namespace nvlhand::impl
