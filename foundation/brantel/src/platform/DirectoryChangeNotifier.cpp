#include "Brantel/BTLDirectoryChangeNotifier.h"

#include <algorithm>
#include <cerrno>

#include "Brantel/BTLLogging.h"
#include "Brantel/BTLProcessUtils.h"
#include "DirectoryWatch.h"

namespace btl {

BTLDirectoryChangeNotifier::BTLDirectoryChangeNotifier() = default;

BTLDirectoryChangeNotifier::~BTLDirectoryChangeNotifier() {
    Close();
}

bool BTLDirectoryChangeNotifier::Create(const std::string& folder, bool watchSubtree,
                                        uint32_t notifyFilter) {
    Close();
    std::string path = folder;
    std::replace(path.begin(), path.end(), '\\', '/');
    auto watch = std::make_unique<DirectoryWatch>();
    if (!watch->Open(path, watchSubtree, notifyFilter)) {
        const std::string text = GetLastWin32ErrorString();
        LogErr("An error occurred creating change notification for [%s]: [%s]", folder.c_str(),
               text.c_str());
        return false;
    }
    m_watch = std::move(watch);
    return true;
}

bool BTLDirectoryChangeNotifier::IsOK() const {
    return m_watch != nullptr;
}

HANDLE BTLDirectoryChangeNotifier::GetHandle() const {
    return m_watch ? m_watch->GetHandle() : kInvalidHandle;
}

BTLSignalState BTLDirectoryChangeNotifier::ConsumeSignal() const {
    if (m_watch && m_watch->TakeChanges()) return BTLSignalState::eSignalled;
    return BTLSignalState::eNotSignalled;
}

bool BTLDirectoryChangeNotifier::ResetChangeEvent() {
    return m_watch && m_watch->Reset();
}

void BTLDirectoryChangeNotifier::Close() {
    m_watch.reset();
}

}  // namespace btl
