#pragma once

// Test support for the data model: a listener that records every event as a line of text,
// a NAK sink that keeps what it hears, a log capture and a hand-driven tick.

#include <PlexaroCore/DataModel.h>

#include <Brantel/BTLLogging.h>
#include <PlexaroTesting/LogCapture.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ExceptionMessage.h"

namespace nvldata::testing {

// Records every event it hears, one line each: "xact begin", "add rs H/RS", "edit rs H/RS 3",
// "begin R", "update R F 0", "partial R F 0 2-5", "end R", ...
class RecordingListener : public IDataChange {
public:
    std::vector<std::string> events;

    // Registers for everything on a notifier: transactions, schema, and the given layers.
    void Attach(CDataChangeNotifier& notifier, std::initializer_list<std::uint64_t> layers = {0}) {
        notifier.RegisterXact(*this);
        notifier.RegisterSchema(*this);
        for (std::uint64_t layer : layers) notifier.RegisterValues(*this, layer);
    }
    void Detach(CDataChangeNotifier& notifier, std::initializer_list<std::uint64_t> layers = {0}) {
        notifier.DeregisterXact(*this);
        notifier.DeregisterSchema(*this);
        for (std::uint64_t layer : layers) notifier.DeregisterValues(*this, layer);
    }
    // The events that begin with `prefix`.
    std::vector<std::string> Only(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const std::string& e : events)
            if (e.compare(0, prefix.size(), prefix) == 0) out.push_back(e);
        return out;
    }

    void OnXactBegin(const CData&) override { events.push_back("xact begin"); }
    void OnXactEnding(const CData&) override { events.push_back("xact ending"); }
    void OnXactFinaliseDataTransport(const CData&) override { events.push_back("xact finalise"); }
    void OnXactEnded(const CData& data) override {
        events.push_back(std::string("xact ended") +
                         (data.IsXactEndNotifyInProgress() ? " (ending)" : ""));
    }

    void OnDataEdit(const CData&, CData::PropIds id) override { Add("edit data", "", id); }
    void OnHandlerAdd(const CHandler& h) override { Add("add handler", h.GetName()); }
    void OnHandlerEdit(const CHandler& h, CHandler::PropIds id) override {
        Add("edit handler", h.GetName(), id);
    }
    void OnHandlerRemove(const CHandler& h) override { Add("remove handler", h.GetName()); }
    void OnHandlerRename(const CHandler& h, const std::string& old) override {
        Add("rename handler", old + "->" + h.GetName());
    }
    void OnRecordSetAdd(const CHandler& h, const CRecordSet& rs) override {
        Add("add rs", Path(h, rs));
    }
    void OnRecordSetEdit(const CHandler& h, const CRecordSet& rs, CRecordSet::PropIds id) override {
        Add("edit rs", Path(h, rs), id);
    }
    void OnRecordSetRemove(const CHandler& h, const CRecordSet& rs) override {
        Add("remove rs", Path(h, rs));
    }
    void OnRecordSetRename(const CHandler& h, const CRecordSet& rs,
                           const std::string& old) override {
        Add("rename rs", old + "->" + rs.GetName());
    }
    void OnRecordAdd(const CHandler& h, const CRecordSet& rs, CRecord& r) override {
        Add("add record", Path(h, rs) + "/" + r.GetName());
    }
    void OnRecordRemove(const CHandler&, const CRecordSet&, CRecord& r) override {
        Add("remove record", r.GetName());
    }
    void OnRecordRename(const CHandler&, const CRecordSet&, const CRecord& r,
                        const std::string& old) override {
        Add("rename record", old + "->" + r.GetName());
    }
    void OnRecordEdit(const CHandler&, const CRecordSet&, const CRecord& r,
                      CRecord::PropIds id) override {
        Add("edit record", r.GetName(), id);
    }
    void OnFieldDefAdd(const CHandler&, const CRecordSet& rs, const CFieldDef& fd) override {
        Add("add fd", rs.GetName() + "/" + fd.GetName());
    }
    void OnFieldDefEdit(const CHandler&, const CRecordSet&, const CFieldDef& fd,
                        CFieldDef::PropIds id) override {
        Add("edit fd", fd.GetName(), id);
    }
    void OnFieldDefRemove(const CHandler&, const CRecordSet&, const CFieldDef& fd) override {
        Add("remove fd", fd.GetName());
    }
    void OnFieldDefRename(const CHandler&, const CRecordSet&, const CFieldDef& fd,
                          const std::string& old) override {
        Add("rename fd", old + "->" + fd.GetName());
    }

    void OnRecordUpdateBegin(const CRecordSet&, CRecord& r) override {
        events.push_back("begin " + r.GetName());
    }
    void OnRecordUpdateEnd(const CRecordSet&, CRecord& r) override {
        events.push_back("end " + r.GetName());
    }
    void OnFieldUpdate(const CRecordSet&, CRecord& r, const CFieldDef& fd, const CField& f,
                       std::uint64_t layer) override {
        events.push_back("update " + r.GetName() + " " + fd.GetName() + " " +
                         std::to_string(layer) + " = " + f.GetValue(layer).GetRawString());
    }
    void OnFieldUpdatePartial(const CRecordSet&, CRecord& r, const CFieldDef& fd, const CField&,
                              std::uint64_t layer, std::uint64_t from, std::uint64_t to) override {
        events.push_back("partial " + r.GetName() + " " + fd.GetName() + " " +
                         std::to_string(layer) + " " + std::to_string(from) + "-" +
                         std::to_string(to));
    }

private:
    static std::string Path(const CHandler& h, const CRecordSet& rs) {
        return h.GetName() + "/" + rs.GetName();
    }
    void Add(const char* what, const std::string& name) { events.push_back(what + (" " + name)); }
    void Add(const char* what, const std::string& name, std::uint32_t id) {
        events.push_back(what + (" " + name) + " " + std::to_string(id));
    }
};

class RecordingNAKSink : public INAKNotification {
public:
    struct Entry {
        std::string record;
        std::int32_t fid;
        std::int32_t code;
        std::string text;
    };
    std::vector<Entry> entries;
    void NotifyNAK(CRecord& record, std::int32_t fid, std::int32_t code,
                   const std::string& text) override {
        entries.push_back({record.GetName(), fid, code, text});
    }
};

using LogCapture = ::plexaro::testing::LogCapture;

using coretest::MessageOf;

// A master model with one handler "H" of two layers and one record set "RS".
struct SmallModel {
    CData data{true};
    CHandler& handler = data.Handlers().Add("H");
    std::uint64_t layer0 = handler.AllocateLayer("Outgoing Data");
    std::uint64_t layer1 = handler.AllocateLayer("Incoming Data");
    CRecordSet& recordSet = handler.RecordSets().Add("RS");

    CFieldDef& AddField(const std::string& name) { return recordSet.FieldDefs().Add(name); }
    CRecord& AddRecord(const std::string& name) { return recordSet.Records().Add(name); }
};

}  // namespace nvldata::testing
