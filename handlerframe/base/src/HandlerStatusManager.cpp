#include <HandlerFrame/HandlerStatusManager.h>
#include <PlexaroCore/StatusDataItem.h>

#include <memory>

namespace nvlhand {

void CHandlerStatusManager::InitialiseHandlerItem(std::uint64_t id, std::uint16_t metadataId,
                                                  std::uint16_t controlId, bool outputHandler) {
    m_output = outputHandler;
    auto root =
        std::make_unique<nvlstatus::CStatusDataItem>(id, metadataId, controlId, nvlstatus::Handler,
                                                     nvlstatus::posHandler, nullptr, GetNotifier());
    SetStatusRoot(root.release());
    CreateComponentStatusGroup(nvlstatus::posHandlerSubItem);
}

void CHandlerStatusManager::SetLogCounts(std::int32_t warnings, std::int32_t errors) {
    nvlstatus::CStatusDataItem* root = GetStatusRoot();
    if (root == nullptr) return;
    EditSubItem(root, c_warningsId, warnings);
    EditSubItem(root, c_errorsId, errors);
}

}  // namespace nvlhand
