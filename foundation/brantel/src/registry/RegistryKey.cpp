// Opening, copying, enumerating and deleting registry keys, and the raw value access that the
// typed reads and writes go through.
#include "Brantel/BTLRegistryKey.h"

#include <cstdarg>

#include "Brantel/BTLLogging.h"
#include "Brantel/BTLStringUtils.h"
#include "platform/RegistryHandle.h"

namespace btl {

using platform::RegistryHive;
using platform::RegKeyNode;
using platform::RegStoreWriteError;

namespace platform {
void AppendTrace(std::string* trace, const char* format, ...) {
    if (trace == nullptr) return;
    std::string text;
    va_list args;
    va_start(args, format);
    VFormatString(text, format, args);
    va_end(args);
    *trace += text;
}
}  // namespace platform

namespace {

// Splits "A\B\C" into its key names; empty names (doubled or trailing separators) are
// skipped. False when a name cannot name a key.
bool SplitKeyPath(const std::string& path, std::vector<std::string>& parts) {
    size_t start = 0;
    while (start <= path.size()) {
        size_t sep = path.find('\\', start);
        if (sep == std::string::npos) sep = path.size();
        if (sep > start) {
            std::string part = path.substr(start, sep - start);
            if (!platform::IsValidKeyName(part)) return false;
            parts.push_back(std::move(part));
        }
        start = sep + 1;
    }
    return true;
}

void LogStoreFailure(const RegistryHive& hive, const RegStoreWriteError& error) {
    LogErr("Registry store [%s] could not be written: %s", hive.Path().c_str(),
           error.reason.c_str());
}

}  // namespace

BTLRegistryKey::BTLRegistryKey(HKEY parent, const std::string& subkey, bool write, bool create) {
    Init(nullptr, parent, subkey, write, create);
}

BTLRegistryKey::BTLRegistryKey(const BTLRegistryKey& parent, const std::string& subkey, bool write,
                               bool create) {
    if (!parent.handle_) throw RegNoSuchKeyException(subkey);
    Init(parent.handle_.get(), HKEY::LocalMachine, subkey, write, create);
}

BTLRegistryKey::BTLRegistryKey(const BTLRegistryKey& other) {
    if (other.handle_) Init(other.handle_.get(), HKEY::LocalMachine, std::string(), false, false);
}

BTLRegistryKey& BTLRegistryKey::operator=(const BTLRegistryKey& other) {
    if (this == &other) return *this;
    handle_.reset();
    if (other.handle_) Init(other.handle_.get(), HKEY::LocalMachine, std::string(), false, false);
    return *this;
}

BTLRegistryKey::BTLRegistryKey(BTLRegistryKey&& other) noexcept = default;
BTLRegistryKey& BTLRegistryKey::operator=(BTLRegistryKey&& other) noexcept = default;

BTLRegistryKey::~BTLRegistryKey() = default;

void BTLRegistryKey::Init(const BTLRegistryHandle* parent, HKEY root, const std::string& subkey,
                          bool write, bool create) {
    handle_.reset();
    auto handle = std::make_unique<BTLRegistryHandle>();
    handle->writable = write;
    if (parent != nullptr) {
        handle->hive = parent->hive;
        handle->path = parent->path;
    } else {
        handle->hive =
            &RegistryHive::For(root == HKEY::CurrentUser ? platform::RegHive::CurrentUser
                                                         : platform::RegHive::LocalMachine);
    }
    const size_t parentDepth = handle->path.size();
    if (!SplitKeyPath(subkey, handle->path)) throw RegNoSuchKeyException(subkey);

    bool exists = false;
    handle->hive->Read(
        [&](const RegKeyNode& tree) { exists = tree.Find(handle->path) != nullptr; });
    if (!exists && create) {
        try {
            handle->hive->Modify([&](RegKeyNode& tree) {
                RegKeyNode* node = tree.Find(std::vector<std::string>(
                    handle->path.begin(), handle->path.begin() + static_cast<long>(parentDepth)));
                if (node == nullptr) return false;  // the parent key itself has gone
                bool created = false;
                for (size_t i = parentDepth; i < handle->path.size(); ++i) {
                    created = created || node->FindSubkey(handle->path[i]) == nullptr;
                    node = &node->AddSubkey(handle->path[i]);
                }
                exists = true;
                return created;
            });
        } catch (const RegStoreWriteError& error) {
            LogStoreFailure(*handle->hive, error);
            exists = false;
        }
    }
    if (!exists) throw RegNoSuchKeyException(subkey);
    handle_ = std::move(handle);
}

bool BTLRegistryKey::Query(const std::string& name, uint32_t& type, std::string& data) const {
    if (!handle_) return false;
    bool found = false;
    handle_->hive->Read([&](const RegKeyNode& tree) {
        const RegKeyNode* node = tree.Find(handle_->path);
        const platform::RegValue* value = node == nullptr ? nullptr : node->FindValue(name);
        if (value == nullptr) return;
        type = value->type;
        data = value->data;
        found = true;
    });
    return found;
}

void BTLRegistryKey::RequireWritable(const std::string& name) const {
    if (!handle_ || !handle_->writable) throw RegCantWriteException(name);
}

void BTLRegistryKey::SetValue(const std::string& name, uint32_t type, std::string data) {
    RequireWritable(name);
    bool keyExists = true;
    try {
        handle_->hive->Modify([&](RegKeyNode& tree) {
            RegKeyNode* node = tree.Find(handle_->path);
            keyExists = node != nullptr;
            if (!keyExists) return false;
            node->SetValue(name, type, std::move(data));
            return true;
        });
    } catch (const RegStoreWriteError& error) {
        LogStoreFailure(*handle_->hive, error);
        throw RegCantWriteException(name);
    }
    if (!keyExists) throw RegCantWriteException(name);  // the key was deleted meanwhile
}

std::vector<std::string> BTLRegistryKey::GetSubkeyNames() const {
    std::vector<std::string> names;
    if (!handle_) return names;
    handle_->hive->Read([&](const RegKeyNode& tree) {
        const RegKeyNode* node = tree.Find(handle_->path);
        if (node == nullptr) return;
        for (const auto& [folded, sub] : node->Subkeys()) names.push_back(sub->Name());
    });
    return names;
}

std::vector<std::string> BTLRegistryKey::GetValueNames() const {
    std::vector<std::string> names;
    if (!handle_) return names;
    handle_->hive->Read([&](const RegKeyNode& tree) {
        const RegKeyNode* node = tree.Find(handle_->path);
        if (node == nullptr) return;
        for (const platform::RegValue& v : node->Values()) names.push_back(v.name);
    });
    return names;
}

void BTLRegistryKey::DeleteSubKey(const std::string& name, bool recursive) {
    std::vector<std::string> parts;
    if (!handle_ || !SplitKeyPath(name, parts) || parts.empty()) {
        throw RegNoSuchKeyException(name);
    }
    enum class Outcome { Deleted, Missing, HasSubkeys } outcome = Outcome::Missing;
    try {
        handle_->hive->Modify([&](RegKeyNode& tree) {
            RegKeyNode* node = tree.Find(handle_->path);
            RegKeyNode* parent =
                node == nullptr
                    ? nullptr
                    : node->Find(std::vector<std::string>(parts.begin(), parts.end() - 1));
            RegKeyNode* target = parent == nullptr ? nullptr : parent->FindSubkey(parts.back());
            if (target == nullptr) return false;
            if (!recursive && !target->Subkeys().empty()) {
                outcome = Outcome::HasSubkeys;
                return false;
            }
            parent->RemoveSubkey(parts.back());
            outcome = Outcome::Deleted;
            return true;
        });
    } catch (const RegStoreWriteError& error) {
        LogStoreFailure(*handle_->hive, error);
        throw RegCantWriteException(name);
    }
    if (outcome == Outcome::Missing) throw RegNoSuchKeyException(name);
    if (outcome == Outcome::HasSubkeys) throw RegCantWriteException(name);
}

void BTLRegistryKey::DeleteValue(const std::string& name) {
    RequireWritable(name);
    bool keyExists = true;
    bool valueExisted = false;
    try {
        handle_->hive->Modify([&](RegKeyNode& tree) {
            RegKeyNode* node = tree.Find(handle_->path);
            keyExists = node != nullptr;
            valueExisted = keyExists && node->RemoveValue(name);
            return valueExisted;
        });
    } catch (const RegStoreWriteError& error) {
        LogStoreFailure(*handle_->hive, error);
        throw RegCantWriteException(name);
    }
    if (!keyExists) throw RegCantWriteException(name);
    if (!valueExisted) throw RegNoSuchKeyException(name);
}

void BTLRegistryKey::DeleteValues(const std::string& name, bool zeroBased) {
    for (int n = zeroBased ? 0 : 1;; ++n) {
        std::string numbered;
        FormatString(numbered, "%s%d", name.c_str(), n);
        try {
            DeleteValue(numbered);
        } catch (const RegNoSuchKeyException&) {
            return;
        }
    }
}

}  // namespace btl
