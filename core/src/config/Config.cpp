#include <PlexaroCore/Config.h>

namespace nvlcfg {

// The walks of Enumerate. Each container is visited in name order.
class CConfigEnumerator {
public:
    explicit CConfigEnumerator(IConfigEnum& callback) : m_callback(callback) {}

    void Handler(const CHandler& handler, bool withRecordSets) {
        m_callback.OnEnumHandler(handler);
        if (withRecordSets) RecordSetsOf(handler, true);
    }
    void RecordSetsOf(const CHandler& handler, bool fullDescent) {
        handler.RecordSets().ForEachItem([&](const CRecordSet& rs) {
            if (fullDescent) {
                RecordSet(rs);
            } else {
                m_callback.OnEnumRecordSet(handler, rs);
            }
        });
    }
    void RecordSet(const CRecordSet& rs) {
        m_callback.OnEnumRecordSet(rs.GetParent(), rs);
        Sources(rs);
        Fields(rs);
        Records(rs);
    }
    void Sources(const CRecordSet& rs) {
        rs.Sources().ForEachItem(
            [&](const CSource& source) { m_callback.OnEnumSource(rs.GetParent(), rs, source); });
    }
    void Fields(const CRecordSet& rs) {
        rs.Fields().ForEachItem(
            [&](const CField& field) { m_callback.OnEnumField(rs.GetParent(), rs, field); });
    }
    void Records(const CRecordSet& rs) {
        rs.Records().ForEachItem([&](const CRecord& record) {
            m_callback.OnEnumRecord(rs.GetParent(), rs, record);
            Mappings(record);
        });
    }
    void Mappings(const CRecord& record) {
        const CRecordSet& rs = record.GetParent();
        record.SourceMappings().ForEachItem([&](const CSourceMapping& mapping) {
            m_callback.OnSourceMapping(rs.GetParent(), rs, record, mapping);
        });
    }

private:
    IConfigEnum& m_callback;
};

CConfig::CConfig(bool wantsPreviousPropertyValue)
    : m_handlers(*this, *this),
      m_notifier(true),
      m_properties(*this, 3, wantsPreviousPropertyValue),
      m_wantsPrevious(wantsPreviousPropertyValue) {
    m_properties.DefineProperty(Comment, nvlcmn::PT_String, false);
    m_properties.DefineProperty(rt_Value, nvlcmn::PT_Long, true);
    m_properties.DefineProperty(rt_UserAdmin, nvlcmn::PT_XmlString, true);
}

CConfig::~CConfig() = default;

void CConfig::PropertyChanged(unsigned int id) {
    m_notifier.OnEdit(*this, id);
}

void CConfig::NotifyXactComplete() const {
    m_notifier.OnXactComplete(*this);
}

namespace {

const CHandler& HandlerFor(const CConfig& config, const CConfigEnumParams& params) {
    if (params.GetHandlerRef() != nullptr) return *params.GetHandlerRef();
    return config.Handlers().GetByName(params.GetHandler());
}

const CRecordSet& RecordSetFor(const CConfig& config, const CConfigEnumParams& params) {
    if (params.GetRecordSetRef() != nullptr) return *params.GetRecordSetRef();
    return config.Handlers()
        .GetByName(params.GetHandler())
        .RecordSets()
        .GetByName(params.GetRecordSet());
}

const CRecord& RecordFor(const CConfig& config, const CConfigEnumParams& params) {
    if (params.GetRecordRef() != nullptr) return *params.GetRecordRef();
    return RecordSetFor(config, params).Records().GetByName(params.GetRecord());
}

}  // namespace

void CConfig::Enumerate(const CConfigEnumParams& params) const {
    CConfigEnumerator walk(params.GetIConfigEnum());
    switch (params.GetType()) {
        case CConfigEnumParams::WholeConfig:
        case CConfigEnumParams::Handlers: {
            const bool full = params.GetType() == CConfigEnumParams::WholeConfig;
            m_handlers.ForEachItem([&](const CHandler& handler) { walk.Handler(handler, full); });
            break;
        }
        case CConfigEnumParams::Handler:
            walk.Handler(HandlerFor(*this, params), true);
            break;
        case CConfigEnumParams::HandlerRecordSets:
            walk.RecordSetsOf(HandlerFor(*this, params), false);
            break;
        case CConfigEnumParams::RecordSet:
            walk.RecordSet(RecordSetFor(*this, params));
            break;
        case CConfigEnumParams::Records:
            walk.Records(RecordSetFor(*this, params));
            break;
        case CConfigEnumParams::Sources:
            walk.Sources(RecordSetFor(*this, params));
            break;
        case CConfigEnumParams::Fields:
            walk.Fields(RecordSetFor(*this, params));
            break;
        case CConfigEnumParams::SourceMappings:
            walk.Mappings(RecordFor(*this, params));
            break;
        default:
            break;
    }
}

}  // namespace nvlcfg
