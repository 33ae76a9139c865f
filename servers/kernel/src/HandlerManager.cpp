#include "HandlerManager.h"

#include <Brantel/BTLLogging.h>
#include <PlexaroCore/ConfigItems.h>

#include <string>

#include "RegConfig.h"

namespace {

struct HandlerRow {
    std::string name;
    std::string handlerClass;
    int32_t id;
};

// Collects the name, class and ID of every handler.
class CHandlerRows : public nvlcfg::IConfigEnum {
public:
    void OnEnumHandler(const nvlcfg::CHandler& handler) override {
        const auto& props = handler.Properties();
        rows.push_back(HandlerRow{handler.GetName(), props.GetString(nvlcfg::CHandler::Class),
                                  props.GetInt(nvlcfg::CHandler::rt_HandId)});
    }
    void OnEnumRecordSet(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&) override {}
    void OnEnumSource(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&,
                      const nvlcfg::CSource&) override {}
    void OnEnumRecord(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&,
                      const nvlcfg::CRecord&) override {}
    void OnSourceMapping(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&, const nvlcfg::CRecord&,
                         const nvlcfg::CSourceMapping&) override {}
    void OnEnumField(const nvlcfg::CHandler&, const nvlcfg::CRecordSet&,
                     const nvlcfg::CField&) override {}

    std::vector<HandlerRow> rows;
};

}  // namespace

CHandlerManager::CHandlerManager(CConfigManager& configManager, thrdpool::CThreadPool* pool,
                                 const btl::IClock& clock)
    : m_configManager(configManager), m_pool(pool), m_clock(clock) {}

CHandlerManager::~CHandlerManager() = default;

void CHandlerManager::OnConfigLoaded(CConfigManager&, uint64_t) {
    Build();
}

void CHandlerManager::OnConfigReloaded() {
    if (!m_built) Build();
}

void CHandlerManager::Build() {
    CHandlerRows walk;
    try {
        m_configManager.EnumerateHandlers(walk);
    } catch (const std::exception& e) {
        btl::LogErr("Unable to read the handlers of the configuration [%s]", e.what());
        return;
    }
    // Handler IDs must be exactly 0 to count - 1.
    std::vector<const HandlerRow*> table(walk.rows.size(), nullptr);
    for (const HandlerRow& row : walk.rows) {
        if (row.id >= 0 && static_cast<size_t>(row.id) < table.size()) table[row.id] = &row;
    }
    for (size_t i = 0; i < table.size(); ++i) {
        if (table[i] == nullptr) {
            btl::LogErr("LOGIC ERROR : Non sequential handler IDs detected [null id = %zu].", i);
            return;
        }
    }
    m_built = true;
    m_handlers.reserve(table.size());
    const uint32_t kinds = CRegConfig::Instance()->IsOvrelMode() ? 4 : 3;
    for (const HandlerRow* row : table) {
        if (m_pool != nullptr) {
            for (uint32_t kind = 0; kind < kinds; ++kind) {
                m_endpoints.push_back(std::make_unique<CHandlerEp>(kind, row->name, row->id));
                m_endpoints.back()->Submit(*m_pool);
            }
        }
        m_handlers.push_back(std::make_unique<CHandlerProc>(row->name, row->handlerClass, row->id,
                                                            m_configManager, m_clock));
        if (m_pool != nullptr) m_handlers.back()->Submit(*m_pool);
    }
}
