#include <HandlerFrame/HandlerStatusManager.h>
#include <PlexaroCore/StatusDataItem.h>

#include <memory>

#include "PerformanceDataPublisher.h"

namespace nvlhand {

CHandlerStatusManager::CHandlerStatusManager() : m_groups(*this) {}

CHandlerStatusManager::CHandlerStatusManager(const CHandlerStatusManager& other)
    : nvlstatus::CStatusManager(other),
      m_publisher(other.m_publisher),
      m_groups(other.m_groups, *this) {}

CHandlerStatusManager& CHandlerStatusManager::operator=(const CHandlerStatusManager& other) {
    if (this == &other) return *this;
    nvlstatus::CStatusManager::operator=(other);
    m_publisher = other.m_publisher;
    // The group manager keeps working on this manager, now a view of the other's tree.
    m_groups = CStatusGroupManager(other.m_groups, *this);
    return *this;
}

CHandlerStatusManager::~CHandlerStatusManager() = default;

void CHandlerStatusManager::InitialiseHandlerItem(std::uint64_t id, std::uint16_t metadataId,
                                                  std::uint16_t controlId, bool outputHandler,
                                                  bool managedProcess) {
    auto root =
        std::make_unique<nvlstatus::CStatusDataItem>(id, metadataId, controlId, nvlstatus::Handler,
                                                     nvlstatus::posHandler, nullptr, GetNotifier());
    SetStatusRoot(root.release());
    m_groups.CreateHandlerGroups(outputHandler, managedProcess);
}

std::int32_t CHandlerStatusManager::GetStatsType() const {
    return m_publisher != nullptr && m_publisher->IsStarted() ? m_publisher->GetStatsType() : -1;
}

void CHandlerStatusManager::SetLogCounts(std::int32_t warnings, std::int32_t errors) {
    nvlstatus::CStatusDataItem* root = GetStatusRoot();
    if (root == nullptr) return;
    EditSubItem(root, c_warningsId, warnings);
    EditSubItem(root, c_errorsId, errors);
}

}  // namespace nvlhand
