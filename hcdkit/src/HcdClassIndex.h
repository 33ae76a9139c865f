#pragma once
// Ternary search tree from class name to class record. Each step compares one byte (as a
// signed 8-bit value); the terminating zero's node holds the record. Nodes come from blocks
// of 100 and go back to a free list when a removal leaves them empty. Lookups do not
// allocate.
#include <cstddef>
#include <memory>
#include <vector>

class CHcdWrapper;

class CHcdClassIndex {
public:
    CHcdClassIndex() = default;
    CHcdClassIndex(const CHcdClassIndex&) = delete;
    CHcdClassIndex& operator=(const CHcdClassIndex&) = delete;

    CHcdWrapper* Find(const char* name) const;
    // Files the record; false (nothing changed) when the name is taken.
    bool Insert(const char* name, CHcdWrapper* record);
    // Removes the entry when it holds `record`; true when removed.
    bool Remove(const char* name, const CHcdWrapper* record);
    std::size_t GetCount() const { return m_count; }
    void Clear();

private:
    struct Node {
        signed char byte = 0;
        Node* lo = nullptr;
        Node* eq = nullptr;
        Node* hi = nullptr;
        CHcdWrapper* record = nullptr;
    };
    static constexpr std::size_t kBlockSize = 100;
    Node* NewNode(signed char byte);
    void FreeNode(Node* node);
    bool RemoveFrom(Node*& node, const signed char* name, const CHcdWrapper* record);

    Node* m_root = nullptr;
    std::vector<std::unique_ptr<Node[]>> m_blocks;
    std::size_t m_usedInLastBlock = kBlockSize;
    Node* m_free = nullptr;  // linked through `eq`
    std::size_t m_count = 0;
};
