#pragma once

// Test support for the configuration model: a listener that records every event as one line.

#include <PlexaroCore/Config.h>

#include <string>
#include <utility>
#include <vector>

namespace nvlcfg::testing {

class CRecordingListener : public IConfigChange {
public:
    CRecordingListener() : events(m_own) {}
    // Events go to a shared log, each prefixed with the tag.
    CRecordingListener(std::vector<std::string>& log, std::string tag)
        : events(log), m_tag(std::move(tag)) {}

    std::vector<std::string>& events;

    void OnSourceAdd(const CHandler& h, const CRecordSet& rs, const CSource& s) override {
        Add("SourceAdd " + Path(h, rs) + "/" + s.GetName());
    }
    void OnSourceEdit(const CHandler& h, const CRecordSet& rs, const CSource& s,
                      CSource::PropIds id) override {
        Add("SourceEdit " + Path(h, rs) + "/" + s.GetName() + " " + std::to_string(id));
    }
    void OnSourceRemove(const CHandler& h, const CRecordSet& rs, const CSource& s) override {
        Add("SourceRemove " + Path(h, rs) + "/" + s.GetName());
    }
    void OnSourceRename(const CHandler& h, const CRecordSet& rs, const CSource& s,
                        const std::string& old) override {
        Add("SourceRename " + Path(h, rs) + "/" + old + "->" + s.GetName());
    }
    void OnFieldAdd(const CHandler& h, const CRecordSet& rs, const CField& f) override {
        Add("FieldAdd " + Path(h, rs) + "/" + f.GetName());
    }
    void OnFieldEdit(const CHandler& h, const CRecordSet& rs, const CField& f,
                     CField::PropIds id) override {
        Add("FieldEdit " + Path(h, rs) + "/" + f.GetName() + " " + std::to_string(id));
    }
    void OnFieldRemove(const CHandler& h, const CRecordSet& rs, const CField& f) override {
        Add("FieldRemove " + Path(h, rs) + "/" + f.GetName());
    }
    void OnFieldRename(const CHandler& h, const CRecordSet& rs, const CField& f,
                       const std::string& old) override {
        Add("FieldRename " + Path(h, rs) + "/" + old + "->" + f.GetName());
    }
    void OnRecordAdd(const CHandler& h, const CRecordSet& rs, const CRecord& r) override {
        Add("RecordAdd " + Path(h, rs) + "/" + r.GetName());
    }
    void OnRecordEdit(const CHandler& h, const CRecordSet& rs, const CRecord& r,
                      CRecord::PropIds id) override {
        Add("RecordEdit " + Path(h, rs) + "/" + r.GetName() + " " + std::to_string(id));
    }
    void OnRecordRemove(const CHandler& h, const CRecordSet& rs, const CRecord& r) override {
        Add("RecordRemove " + Path(h, rs) + "/" + r.GetName());
    }
    void OnRecordRename(const CHandler& h, const CRecordSet& rs, const CRecord& r,
                        const std::string& old) override {
        Add("RecordRename " + Path(h, rs) + "/" + old + "->" + r.GetName());
    }
    void OnSourceMappingAdd(const CHandler& h, const CRecordSet& rs, const CRecord& r,
                            const CSourceMapping& m) override {
        Add("MappingAdd " + Path(h, rs) + "/" + r.GetName() + "/" + m.GetName());
    }
    void OnSourceMappingEdit(const CHandler& h, const CRecordSet& rs, const CRecord& r,
                             const CSourceMapping& m, CSourceMapping::PropIds id) override {
        Add("MappingEdit " + Path(h, rs) + "/" + r.GetName() + "/" + m.GetName() + " " +
            std::to_string(id));
    }
    void OnSourceMappingRemove(const CHandler& h, const CRecordSet& rs, const CRecord& r,
                               const CSourceMapping& m) override {
        Add("MappingRemove " + Path(h, rs) + "/" + r.GetName() + "/" + m.GetName());
    }
    void OnSourceMappingRename(const CHandler& h, const CRecordSet& rs, const CRecord& r,
                               const CSourceMapping& m, const std::string& old) override {
        Add("MappingRename " + Path(h, rs) + "/" + r.GetName() + "/" + old + "->" + m.GetName());
    }
    void OnRecordSetAdd(const CHandler& h, const CRecordSet& rs) override {
        Add("RecordSetAdd " + Path(h, rs));
    }
    void OnRecordSetEdit(const CHandler& h, const CRecordSet& rs, CRecordSet::PropIds id) override {
        Add("RecordSetEdit " + Path(h, rs) + " " + std::to_string(id));
    }
    void OnRecordSetRemove(const CHandler& h, const CRecordSet& rs) override {
        Add("RecordSetRemove " + Path(h, rs));
    }
    void OnRecordSetRename(const CHandler& h, const CRecordSet& rs,
                           const std::string& old) override {
        Add("RecordSetRename " + h.GetName() + "/" + old + "->" + rs.GetName());
    }
    void OnHandlerAdd(const CHandler& h) override { Add("HandlerAdd " + h.GetName()); }
    void OnHandlerEdit(const CHandler& h, CHandler::PropIds id) override {
        Add("HandlerEdit " + h.GetName() + " " + std::to_string(id));
    }
    void OnHandlerRemove(const CHandler& h) override { Add("HandlerRemove " + h.GetName()); }
    void OnHandlerRename(const CHandler& h, const std::string& old) override {
        Add("HandlerRename " + old + "->" + h.GetName());
    }
    void OnConfigEdit(const CConfig&, unsigned int id) override {
        Add("ConfigEdit " + std::to_string(id));
    }
    void OnConfigXactComplete(const CConfig&) override { Add("XactComplete"); }

private:
    static std::string Path(const CHandler& h, const CRecordSet& rs) {
        return h.GetName() + "/" + rs.GetName();
    }
    void Add(const std::string& line) { events.push_back(m_tag + line); }

    std::vector<std::string> m_own;
    std::string m_tag;
};

}  // namespace nvlcfg::testing
