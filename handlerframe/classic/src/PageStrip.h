#pragma once

// Page stripping for a classic handler: a page update made from classic record data (one field
// per row fragment; the handler's OnPageRowDecode names the row, the field's start is the
// column) and the sink that writes the engine's stripped values into the handler's input layer,
// all values of one call in one data transaction.
//
// Threads: the handler's event-loop thread.

#include <PLXPageStripEngine/PageImage.h>
#include <PLXPageStripEngine/PageStripSink.h>
#include <PlexaroClassicAdapter/HXBGHandler.h>
#include <PlexaroCore/DataXactInfo.h>

#include <cstdint>
#include <memory>

namespace nvldata {
class CData;
class CHandler;
}  // namespace nvldata

namespace nvlclassic::impl {

class CVSPageUpdate : public IPageUpdate {
public:
    CVSPageUpdate(const CVSRecordData& page, CHXBGHandler& owner)
        : m_page(page), m_owner(owner), m_position(page.GetVSFieldDataIter()) {}

    int MoveNext() override;
    int GetFragment(int& row, int& column, qz::QZString& text) override;
    void Reset() override;

private:
    const CVSRecordData& m_page;
    CHXBGHandler& m_owner;
    qz::TPtrDlistIterator<CVSFieldData> m_position;
    CVSFieldData* m_current = nullptr;
};

class CPageStripApplicator : public IPageStripSink {
public:
    CPageStripApplicator(nvldata::CData& data, nvldata::CHandler& handler, std::uint64_t layer);
    // Ends the transaction it began, if any.
    ~CPageStripApplicator();

    void OnPSAdd(const char* group, const char* record) override;
    void OnPSDrop(const char* group, const char* record) override;
    void OnPSData(const char* group, const char* record, const char* field,
                  const char* value) override;
    // Ends the transaction it began, if any.
    void End();

private:
    void Use();

    nvldata::CHandler& m_handler;
    std::uint64_t m_layer;
    bool m_used = false;
    nvldata::CScopedDataXact m_xact;
};

}  // namespace nvlclassic::impl
