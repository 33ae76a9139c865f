#include "InputPersistHostAdapter.h"

#include <Brantel/BTLException.h>
#include <PlexaroCore/Config.h>
#include <PlexaroCore/Data.h>

#include "HandlerBaseImpl.h"

BTL_DETAIL_EXCEPTION(BTLInputPersistHostException, BTLException, "Input persistence")

namespace nvlhand::impl {

const std::string& CInputPersistHostAdapter::GetPersistHandlerName() const {
    return m_impl.GetName();
}

nvldata::CData& CInputPersistHostAdapter::GetPersistDataModel() { return m_impl.GetData(); }

nvldata::CHandler& CInputPersistHostAdapter::GetPersistDataHandler() {
    nvldata::CHandler* handler = m_impl.GetDataHandler();
    if (handler == nullptr) {
        throw btl::BTLInputPersistHostException("handler [" + m_impl.GetName() +
                                                 "] is not in the data model");
    }
    return *handler;
}

bool CInputPersistHostAdapter::IsInputHandler() const {
    return (m_impl.GetMode() & CHandlerBase::eModeInput) != 0;
}

bool CInputPersistHostAdapter::IsHandlerRunning() const {
    return m_impl.GetRunState() == ERunState::Running;
}

bool CInputPersistHostAdapter::HasConfiguredRecordSet(const std::string& name) const {
    const nvlcfg::CHandler* handler = m_impl.GetConfigHandler();
    return handler != nullptr && handler->RecordSets().FindByName(name) != nullptr;
}

// The handler's answers are asked through the base, which the persistence layer sees as const.
std::uint64_t CInputPersistHostAdapter::GetPersistenceSourceLayer() const {
    return m_impl.GetBase().GetPersistenceSourceLayer();
}

std::uint64_t CInputPersistHostAdapter::GetPersistenceDestLayer() const {
    return m_impl.GetBase().GetPersistenceDestLayer();
}

bool CInputPersistHostAdapter::PersistsRawBytes() const {
    return m_impl.GetBase().PersistsRawBytes();
}

bool CInputPersistHostAdapter::ValidateASCIIHintsOnLoad() const {
    return m_impl.GetBase().ValidateASCIIHintsOnLoad();
}

std::uint16_t CInputPersistHostAdapter::GetCurrentPersistDataVersion(
    const nvldata::CRecordSet& recordSet) const {
    return m_impl.GetBase().GetCurrentPersistDataVersion(recordSet);
}

std::uint32_t CInputPersistHostAdapter::GetRecordPersistDataSize(
    const nvldata::CRecordSet& recordSet, std::uint16_t version) const {
    return static_cast<std::uint32_t>(
        m_impl.GetBase().GetRecordPersistDataSize(recordSet, version));
}

std::uint32_t CInputPersistHostAdapter::GetFieldDefPersistDataSize(
    const nvldata::CRecordSet& recordSet, std::uint16_t version) const {
    return static_cast<std::uint32_t>(
        m_impl.GetBase().GetFieldDefPersistDataSize(recordSet, version));
}

std::uint32_t CInputPersistHostAdapter::GetFieldPersistDataSize(
    const nvldata::CRecordSet& recordSet, std::uint16_t version) const {
    return static_cast<std::uint32_t>(
        m_impl.GetBase().GetFieldPersistDataSize(recordSet, version));
}

void CInputPersistHostAdapter::PreflightRecordBlobUpdate(const nvldata::CRecordSet& recordSet,
                                                         const std::string& recordName,
                                                         unsigned char* blob, std::uint32_t size,
                                                         std::uint16_t current,
                                                         std::uint16_t found) {
    m_impl.GetBase().PreflightRecordBlobUpdate(recordSet, recordName.c_str(), blob, size, current,
                                               found);
}

void CInputPersistHostAdapter::UpgradeRecordBlob(const nvldata::CRecordSet& recordSet,
                                                 const std::string& recordName,
                                                 unsigned char* blob, std::uint32_t size,
                                                 std::uint16_t current, std::uint16_t found) {
    m_impl.GetBase().UpgradeRecordBlob(recordSet, recordName.c_str(), blob, size, current, found);
}

void CInputPersistHostAdapter::UpgradeFieldBlob(unsigned char* blob, std::uint32_t size,
                                                const std::string& recordName,
                                                const nvldata::CFieldDef& fieldDef,
                                                std::uint16_t current, std::uint16_t found) {
    m_impl.GetBase().UpgradeFieldBlob(blob, size, recordName.c_str(), fieldDef, current, found);
}

void CInputPersistHostAdapter::UpgradeFieldDefBlob(unsigned char* blob, std::uint32_t size,
                                                   std::uint16_t current, std::uint16_t found) {
    m_impl.GetBase().UpgradeFieldDefBlob(blob, size, current, found);
}

void CInputPersistHostAdapter::OnPersistDataReallocated(const nvldata::CRecordSet& recordSet) {
    m_impl.GetBase().OnPersistDataReallocated(recordSet);
}

void CInputPersistHostAdapter::OnPersistFieldDataReallocated(const nvldata::CRecordSet& recordSet,
                                                             const nvldata::CFieldDef& fieldDef) {
    m_impl.GetBase().OnPersistFieldDataReallocated(recordSet, fieldDef);
}

void CInputPersistHostAdapter::OnPersistFieldValueLoaded(nvldata::CField& field) {
    m_impl.GetBase().OnPersistFieldValueLoaded(field);
}

}  // namespace nvlhand::impl
