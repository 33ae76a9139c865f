#pragma once
// What input persistence needs of its handler. The handler base implements this interface (its
// defaults are those of a handler that keeps no private data in the persistence files); a
// handler that stores its own blobs overrides the blob sizes, the upgrade calls and the
// reallocation notices.
//
// Everything is called on the handler's event thread.
#include <cstddef>
#include <cstdint>
#include <string>

namespace nvldata {
class CData;
class CHandler;
class CRecordSet;
class CFieldDef;
class CField;
class CRecord;
}  // namespace nvldata

namespace nvlhand::ihpersist {

class IInputPersistHost {
public:
    // The handler's name (the persistence folder is named after it) and its data model node.
    virtual const std::string& GetPersistHandlerName() const = 0;
    virtual nvldata::CData& GetPersistDataModel() = 0;
    virtual nvldata::CHandler& GetPersistDataHandler() = 0;
    virtual bool IsInputHandler() const { return true; }
    // True while the handler is in its running state (files of removed record sets are then
    // deleted).
    virtual bool IsHandlerRunning() const { return true; }
    // True when the handler's configuration has a record set of that name (a record set added
    // at run time then starts with a new, empty file).
    virtual bool HasConfiguredRecordSet(const std::string& name) const { return false; }

    // The data layer whose updates are written, and the layer stored values are loaded into.
    virtual std::uint64_t GetPersistenceSourceLayer() const { return 1; }
    virtual std::uint64_t GetPersistenceDestLayer() const { return 1; }
    // Values are stored as their bytes (true) or as text.
    virtual bool PersistsRawBytes() const { return false; }
    virtual bool ValidateASCIIHintsOnLoad() const { return false; }

    // The handler's private data: its version and the sizes of the record, field definition
    // and field blobs for a version.
    virtual std::uint16_t GetCurrentPersistDataVersion(const nvldata::CRecordSet&) const {
        return 0;
    }
    virtual std::uint32_t GetRecordPersistDataSize(const nvldata::CRecordSet&,
                                                   std::uint16_t version) const {
        return 0;
    }
    virtual std::uint32_t GetFieldDefPersistDataSize(const nvldata::CRecordSet&,
                                                     std::uint16_t version) const {
        return 0;
    }
    virtual std::uint32_t GetFieldPersistDataSize(const nvldata::CRecordSet&,
                                                  std::uint16_t version) const {
        return 0;
    }
    // Blob upgrades after the version rose: current version first, then the file's. Every
    // record blob of the file is first shown to PreflightRecordBlobUpdate as it was written
    // (old size; the handler may read it and change it in place, null when the old size is 0),
    // before any of them is copied into the new layout and passed to UpgradeRecordBlob.
    virtual void PreflightRecordBlobUpdate(const nvldata::CRecordSet&,
                                           const std::string& recordName, unsigned char* blob,
                                           std::uint32_t size, std::uint16_t current,
                                           std::uint16_t found) {}
    virtual void UpgradeRecordBlob(const nvldata::CRecordSet&, const std::string& recordName,
                                   unsigned char* blob, std::uint32_t size, std::uint16_t current,
                                   std::uint16_t found) {}
    virtual void UpgradeFieldBlob(unsigned char* blob, std::uint32_t size,
                                  const std::string& recordName, const nvldata::CFieldDef&,
                                  std::uint16_t current, std::uint16_t found) {}
    virtual void UpgradeFieldDefBlob(unsigned char* blob, std::uint32_t size, std::uint16_t current,
                                     std::uint16_t found) {}

    // Pointers into a file are invalid after these: fetch them again.
    virtual void OnPersistDataReallocated(const nvldata::CRecordSet&) {}
    virtual void OnPersistFieldDataReallocated(const nvldata::CRecordSet&,
                                               const nvldata::CFieldDef&) {}
    virtual void OnPersistFieldValueLoaded(nvldata::CField&) {}

protected:
    ~IInputPersistHost() = default;
};

// The handler's exported persistence operations that the flushers call.
class IHandlerPersistence {
public:
    virtual void FlushPersistentData(const nvldata::CRecordSet& recordSet) = 0;
    virtual void UpdateRecordPersistChecksum(const nvldata::CRecordSet& recordSet,
                                             const nvldata::CRecord& record) = 0;

protected:
    ~IHandlerPersistence() = default;
};

}  // namespace nvlhand::ihpersist
