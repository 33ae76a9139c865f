#include "platform/RegistryTree.h"

#include <algorithm>
#include <utility>

namespace btl::platform {

namespace {
char FoldChar(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
}  // namespace

std::string FoldCase(std::string_view text) {
    std::string folded(text);
    std::transform(folded.begin(), folded.end(), folded.begin(), FoldChar);
    return folded;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return FoldChar(x) == FoldChar(y);
           });
}

bool IsValidKeyName(std::string_view name) {
    if (name.empty() || name.size() > kMaxKeyNameLength) return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return c == '\\' || u < 0x20 || u == 0x7F;
    });
}

RegKeyNode::~RegKeyNode() {
    std::vector<std::unique_ptr<RegKeyNode>> pending;
    const auto take = [&pending](RegKeyNode& node) {
        for (auto& [folded, sub] : node.subkeys_)
            if (sub) pending.push_back(std::move(sub));
    };
    take(*this);
    while (!pending.empty()) {
        std::unique_ptr<RegKeyNode> node = std::move(pending.back());
        pending.pop_back();
        take(*node);
        // `node` goes here with no subkeys left to free.
    }
}

const RegValue* RegKeyNode::FindValue(std::string_view name) const {
    for (const RegValue& v : values_) {
        if (EqualNoCase(v.name, name)) return &v;
    }
    return nullptr;
}

void RegKeyNode::SetValue(std::string_view name, uint32_t type, std::string data) {
    for (RegValue& v : values_) {
        if (EqualNoCase(v.name, name)) {
            v.type = type;
            v.data = std::move(data);
            return;
        }
    }
    values_.push_back(RegValue{std::string(name), type, std::move(data)});
}

bool RegKeyNode::RemoveValue(std::string_view name) {
    auto it = std::find_if(values_.begin(), values_.end(),
                           [&](const RegValue& v) { return EqualNoCase(v.name, name); });
    if (it == values_.end()) return false;
    values_.erase(it);
    return true;
}

RegKeyNode* RegKeyNode::FindSubkey(std::string_view name) {
    auto it = subkeys_.find(FoldCase(name));
    return it == subkeys_.end() ? nullptr : it->second.get();
}

const RegKeyNode* RegKeyNode::FindSubkey(std::string_view name) const {
    auto it = subkeys_.find(FoldCase(name));
    return it == subkeys_.end() ? nullptr : it->second.get();
}

RegKeyNode& RegKeyNode::AddSubkey(std::string_view name) {
    auto& slot = subkeys_[FoldCase(name)];
    if (!slot) slot = std::make_unique<RegKeyNode>(std::string(name));
    return *slot;
}

bool RegKeyNode::RemoveSubkey(std::string_view name) {
    return subkeys_.erase(FoldCase(name)) > 0;
}

const RegKeyNode* RegKeyNode::Find(const std::vector<std::string>& path) const {
    const RegKeyNode* node = this;
    for (const std::string& part : path) {
        node = node->FindSubkey(part);
        if (node == nullptr) return nullptr;
    }
    return node;
}

RegKeyNode* RegKeyNode::Find(const std::vector<std::string>& path) {
    return const_cast<RegKeyNode*>(std::as_const(*this).Find(path));
}

}  // namespace btl::platform
