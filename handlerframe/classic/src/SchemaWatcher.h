#pragma once

// The data-change listeners of a classic handler. CSchemaWatcher turns schema changes of the
// handler's own data-model node into the template and record callbacks; CClassicUpdater (the
// watcher of every output handler) also collects each record's layer-0 field updates into one
// CVSRecordData and hands it to the add and update callbacks when the record's update ends.
// Both register with the data model's root notifier on construction and deregister on
// destruction. Threads: the handler's event-loop thread.

#include "FieldEncoding.h"

#include <PlexaroClassicAdapter/HXBGHandler.h>
#include <HandlerFrame/DataChangeListeners.h>
#include <PlexaroCore/DataChange.h>

#include <cstdint>

namespace nvlclassic::impl {

class CClassicHandImpl;

// Boolean data-model property that counts as false when it is null or of another type.
template <class PropertySet>
bool PropTrue(const PropertySet& properties, std::uint32_t id) {
    if (id >= properties.GetPropertyCount() || properties.IsPropertyNull(id)) return false;
    try {
        return properties.GetPropertyBool(id);
    } catch (const std::exception&) {
        return false;
    }
}

class CSchemaWatcher : protected nvlhand::CDataSchemaListener,
                       protected nvldata::IDataChangeValues {
public:
    CSchemaWatcher(CHXBGHandler* owner, CClassicHandImpl* impl, nvldata::CData* data,
                   std::uint32_t flags, std::uint64_t layer, bool isUpdater);
    virtual ~CSchemaWatcher();
    CSchemaWatcher(const CSchemaWatcher&) = delete;
    CSchemaWatcher& operator=(const CSchemaWatcher&) = delete;

    qz::TPtrDlistIterator<qz::QZString> GetTemplateNames() const {
        return qz::TPtrDlistIterator<qz::QZString>(m_templateNames);
    }

protected:
    // True for events of this handler's own node.
    bool IsMine(const nvldata::CHandler& handler) const;
    static CHXBGHandler::HXBGTemplateType TemplateType(const nvldata::CRecordSet& recordSet);


    void OnHandlerEdit(const nvldata::CHandler& handler, nvldata::CHandler::PropIds id) override;
    void OnRecordSetAdd(const nvldata::CHandler& handler,
                        const nvldata::CRecordSet& recordSet) override;
    void OnRecordSetRemove(const nvldata::CHandler& handler,
                           const nvldata::CRecordSet& recordSet) override;
    void OnRecordAdd(const nvldata::CHandler& handler, const nvldata::CRecordSet& recordSet,
                     nvldata::CRecord& record) override;
    void OnRecordRemove(const nvldata::CHandler& handler, const nvldata::CRecordSet& recordSet,
                        nvldata::CRecord& record) override;

    void OnFieldUpdate(const nvldata::CRecordSet&, nvldata::CRecord&, const nvldata::CFieldDef&,
                       const nvldata::CField&, std::uint64_t) override {}

    CHXBGHandler* m_owner;
    CClassicHandImpl* m_impl;
    nvldata::CData* m_data;
    std::uint32_t m_flags;
    std::uint64_t m_layer;
    bool m_isUpdater;
    qz::TPtrDlist<qz::QZString> m_templateNames;
};

class CClassicUpdater : public CSchemaWatcher {
public:
    CClassicUpdater(CHXBGHandler* owner, CClassicHandImpl* impl, nvldata::CData* data,
                    std::uint32_t flags, std::uint64_t layer, EFieldEncoding encoding);
    ~CClassicUpdater() override;

    // Gives the record's current output values to the callbacks again, as an image.
    void RefreshRecord(const nvldata::CRecordSet& recordSet, nvldata::CRecord& record);

private:
    void OnRecordAdd(const nvldata::CHandler& handler, const nvldata::CRecordSet& recordSet,
                     nvldata::CRecord& record) override;
    void OnRecordUpdateBegin(const nvldata::CRecordSet& recordSet,
                             nvldata::CRecord& record) override;
    void OnRecordUpdateEnd(const nvldata::CRecordSet& recordSet, nvldata::CRecord& record) override;
    void OnFieldUpdate(const nvldata::CRecordSet& recordSet, nvldata::CRecord& record,
                       const nvldata::CFieldDef& fieldDef, const nvldata::CField& field,
                       std::uint64_t layer) override;

    bool IsMineRecordSet(const nvldata::CRecordSet& recordSet) const;
    unsigned char& AddPending(nvldata::CRecord& record);
    // Names, flags and the "DYN_REC_NAME" field of `data` for the record.
    void FillRecordData(CVSRecordData& data, const nvldata::CRecordSet& recordSet,
                        const nvldata::CRecord& record, bool image);
    CVSFieldData* MakeFieldData(const nvldata::CFieldDef& fieldDef, const nvldata::CField& field,
                                std::uint64_t layer) const;
    void Deliver(CVSRecordData& data, const nvldata::CRecordSet& recordSet,
                 nvldata::CRecord& record);

    bool m_dynamicNaming;
    CVSRecordData m_recordData;
    qz::QZString m_recordSetName;
    qz::QZString m_recordName;
    bool m_collecting = false;
    std::uint64_t m_addPendingKey;
    EFieldEncoding m_encoding;
};

}  // namespace nvlclassic::impl
