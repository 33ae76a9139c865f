#pragma once

// nvlhand::impl::CInputPersistHostAdapter: what input persistence asks of its handler,
// answered from the handler base and the handler program's overrides of its persistence
// operations.
//
// Threads: the handler's event-loop thread.

#include <HandlerFrame/InputPersistHost.h>

namespace nvlhand::impl {

class CHandlerBaseImpl;

class CInputPersistHostAdapter : public ihpersist::IInputPersistHost {
public:
    explicit CInputPersistHostAdapter(CHandlerBaseImpl& impl) : m_impl(impl) {}

    const std::string& GetPersistHandlerName() const override;
    nvldata::CData& GetPersistDataModel() override;
    // Only called while the handler's data-model node exists (persistence lives inside it).
    nvldata::CHandler& GetPersistDataHandler() override;
    bool IsInputHandler() const override;
    bool IsHandlerRunning() const override;
    bool HasConfiguredRecordSet(const std::string& name) const override;
    std::uint64_t GetPersistenceSourceLayer() const override;
    std::uint64_t GetPersistenceDestLayer() const override;
    bool PersistsRawBytes() const override;
    bool ValidateASCIIHintsOnLoad() const override;
    std::uint16_t GetCurrentPersistDataVersion(const nvldata::CRecordSet& recordSet) const override;
    std::uint32_t GetRecordPersistDataSize(const nvldata::CRecordSet& recordSet,
                                           std::uint16_t version) const override;
    std::uint32_t GetFieldDefPersistDataSize(const nvldata::CRecordSet& recordSet,
                                             std::uint16_t version) const override;
    std::uint32_t GetFieldPersistDataSize(const nvldata::CRecordSet& recordSet,
                                          std::uint16_t version) const override;
    void PreflightRecordBlobUpdate(const nvldata::CRecordSet& recordSet,
                                   const std::string& recordName, unsigned char* blob,
                                   std::uint32_t size, std::uint16_t current,
                                   std::uint16_t found) override;
    void UpgradeRecordBlob(const nvldata::CRecordSet& recordSet, const std::string& recordName,
                           unsigned char* blob, std::uint32_t size, std::uint16_t current,
                           std::uint16_t found) override;
    void UpgradeFieldBlob(unsigned char* blob, std::uint32_t size, const std::string& recordName,
                          const nvldata::CFieldDef& fieldDef, std::uint16_t current,
                          std::uint16_t found) override;
    void UpgradeFieldDefBlob(unsigned char* blob, std::uint32_t size, std::uint16_t current,
                             std::uint16_t found) override;
    void OnPersistDataReallocated(const nvldata::CRecordSet& recordSet) override;
    void OnPersistFieldDataReallocated(const nvldata::CRecordSet& recordSet,
                                       const nvldata::CFieldDef& fieldDef) override;
    void OnPersistFieldValueLoaded(nvldata::CField& field) override;

private:
    CHandlerBaseImpl& m_impl;
};

}  // namespace nvlhand::impl
