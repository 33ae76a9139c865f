#include "HcdClassIndex.h"

CHcdWrapper* CHcdClassIndex::Find(const char* name) const {
    const auto* p = reinterpret_cast<const signed char*>(name);
    const Node* node = m_root;
    while (node != nullptr) {
        if (*p < node->byte) {
            node = node->lo;
        } else if (*p > node->byte) {
            node = node->hi;
        } else {
            if (*p == 0) return node->record;
            node = node->eq;
            ++p;
        }
    }
    return nullptr;
}

bool CHcdClassIndex::Insert(const char* name, CHcdWrapper* record) {
    const auto* p = reinterpret_cast<const signed char*>(name);
    Node** link = &m_root;
    for (;;) {
        if (*link == nullptr) *link = NewNode(*p);
        Node* node = *link;
        if (*p < node->byte) {
            link = &node->lo;
        } else if (*p > node->byte) {
            link = &node->hi;
        } else if (*p == 0) {
            if (node->record != nullptr) return false;
            node->record = record;
            ++m_count;
            return true;
        } else {
            link = &node->eq;
            ++p;
        }
    }
}

bool CHcdClassIndex::Remove(const char* name, const CHcdWrapper* record) {
    return RemoveFrom(m_root, reinterpret_cast<const signed char*>(name), record);
}

bool CHcdClassIndex::RemoveFrom(Node*& node, const signed char* p, const CHcdWrapper* record) {
    if (node == nullptr) return false;
    bool removed = false;
    if (*p < node->byte) {
        removed = RemoveFrom(node->lo, p, record);
    } else if (*p > node->byte) {
        removed = RemoveFrom(node->hi, p, record);
    } else if (*p == 0) {
        if (node->record != nullptr && node->record == record) {
            node->record = nullptr;
            --m_count;
            removed = true;
        }
    } else {
        removed = RemoveFrom(node->eq, p + 1, record);
    }
    if (removed && node->lo == nullptr && node->eq == nullptr && node->hi == nullptr &&
        node->record == nullptr) {
        FreeNode(node);
        node = nullptr;
    }
    return removed;
}

CHcdClassIndex::Node* CHcdClassIndex::NewNode(signed char byte) {
    Node* node;
    if (m_free != nullptr) {
        node = m_free;
        m_free = m_free->eq;
    } else {
        if (m_usedInLastBlock == kBlockSize) {
            m_blocks.push_back(std::make_unique<Node[]>(kBlockSize));
            m_usedInLastBlock = 0;
        }
        node = &m_blocks.back()[m_usedInLastBlock++];
    }
    *node = Node();
    node->byte = byte;
    return node;
}

void CHcdClassIndex::FreeNode(Node* node) {
    *node = Node();
    node->eq = m_free;
    m_free = node;
}

void CHcdClassIndex::Clear() {
    m_root = nullptr;
    m_free = nullptr;
    m_blocks.clear();
    m_usedInLastBlock = kBlockSize;
    m_count = 0;
}
