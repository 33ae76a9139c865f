#pragma once

// A string-keyed ternary search tree of 32-bit values in a shared-memory block pool, shared by
// the processes of one machine.
//
// One process creates the tree and is its only writer (Insert, Remove); others open it by name
// and read (Find, Visit). Every operation holds the named mutex "BTLIpcMmapTreeMtx-" + name for
// its whole length, claimed with the time-out given to the constructor, so readers never see a
// half-made change, and the pool's chunk table is only grown under it.
//
// Nodes are 20-byte blocks: high, equal and low child references at 0, 4 and 8, the split
// character (signed 8-bit) at 12, the has-value flag at 13, the value at 16 (little-endian). A
// key's last node has split character 0 (its terminating zero) and carries its value; the empty
// key is kept at the root, which lives as long as the tree.
//
// Failures: BTLIpcMmapTreeResourceException for claim and pool failures; in an opened tree,
// BTLIpcMmapTreeNotAvailable when the pool is gone or the creator died holding the mutex.
// In an opened tree the value pointer that Visit and VisitForUpdate hand out points into a
// read-only view: only the creator may change a value in place.

#include <sys/mman.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Brantel/BTLException.h"
#include "Brantel/BTLIpcMmapPool.h"
#include "Brantel/BTLMutex.h"
#include "Brantel/BTLNamedObjects.h"

namespace btl {

static_assert(std::endian::native == std::endian::little, "the tree nodes are little-endian");

struct BTLIpcMmapTreeNode {
    uint32_t high;
    uint32_t equal;
    uint32_t low;
    int8_t split;
    uint8_t hasValue;
    uint8_t unused[2];
    uint32_t value;
};
static_assert(sizeof(BTLIpcMmapTreeNode) == 20);

class BTLIpcMmapTree {
public:
    using VisitCallback = void (*)(void* data, uint32_t* value);
    using VisitForUpdateCallback = void (*)(void* data, int reserved, uint32_t* value);

    static constexpr const char* c_szMutexPrefix = "BTLIpcMmapTreeMtx-";

    explicit BTLIpcMmapTree(uint32_t claimTimeout_ms)
        : m_nClaimTimeout_ms(claimTimeout_ms), m_pool(sizeof(BTLIpcMmapTreeNode)) {}
    // Destroys the pool (a creator's pool renews its identity) and closes the mutex.
    ~BTLIpcMmapTree() {
        m_pool.Close();
        if (m_mutex.GetHandle() != kInvalidHandle) {
            try {
                m_mutex.Close();
            } catch (...) {
            }
        }
    }
    BTLIpcMmapTree(const BTLIpcMmapTree&) = delete;
    BTLIpcMmapTree& operator=(const BTLIpcMmapTree&) = delete;

    // Makes this object the creator of the tree `name`. Throws BTLIpcMmapTreeResourceException.
    void Create(const std::string& name) {
        m_eMode = eModeCreated;
        const std::string mutexName = c_szMutexPrefix + name;
        try {
            m_pool.Create(name);
            // Only one creator per tree is foreseen: a mutex left by one that died is not ours
            // to keep (its name would outlive this tree), so it is replaced.
            if (m_mutex.GetHandle() != kInvalidHandle) m_mutex.Close();
            RemoveNamedMutex(mutexName);
            m_mutex.Create(false, mutexName.c_str());
            BTLMutexClaim claim(&m_mutex, m_nClaimTimeout_ms);
            m_rootRef = m_pool.Reserve();
            m_pRoot = static_cast<BTLIpcMmapTreeNode*>(m_pool.Resolve(m_rootRef));
            ClearNode(m_pRoot, 0);
        } catch (const BTLIpcMmapPoolResourceException& e) {
            throw BTLIpcMmapTreeResourceException(e.what());
        } catch (const BTLMutexException& e) {
            throw BTLIpcMmapTreeResourceException(e.what());
        }
    }

    // Opens the existing tree `name` read-only. Throws BTLIpcMmapTreeNotAvailable when there is
    // no such tree, BTLIpcMmapTreeResourceException when it cannot be mapped.
    void Open(const std::string& name) {
        m_eMode = eModeOpened;
        const std::string mutexName = c_szMutexPrefix + name;
        try {
            m_pool.Open(name);
            if (m_mutex.GetHandle() != kInvalidHandle) m_mutex.Close();
            m_mutex.Open(mutexName.c_str(), 0x001F0001 /* MUTEX_ALL_ACCESS */, false);
            ClaimForRead();
            Held held{m_mutex};
            m_rootRef = BTLIpcMmapPool::GetRootRef();
            m_pRoot = static_cast<BTLIpcMmapTreeNode*>(m_pool.Resolve(m_rootRef));
        } catch (const BTLIpcMmapPoolResourceException& e) {
            throw BTLIpcMmapTreeResourceException(e.what());
        } catch (const BTLIpcMmapPoolNotAvailable& e) {
            throw BTLIpcMmapTreeNotAvailable(e.what());
        } catch (const BTLMutexException& e) {
            throw BTLIpcMmapTreeNotAvailable(e.what());
        }
    }

    // Sets the key's value, adding the key when absent (creator only).
    void Insert(const char* key, uint32_t value) {
        const auto* p = reinterpret_cast<const signed char*>(key);
        try {
            BTLMutexClaim claim(&m_mutex, m_nClaimTimeout_ms);
            BTLIpcMmapTreeNode* node = m_pRoot;
            uint32_t* link = nullptr;
            for (;;) {
                if (node == nullptr) {
                    const BTLIpcMmapRef ref = m_pool.Reserve();
                    node = static_cast<BTLIpcMmapTreeNode*>(m_pool.Resolve(ref));
                    ClearNode(node, *p);
                    *link = ref.GetValue();
                }
                const signed char c = *p;
                if (c < node->split) {
                    link = &node->low;
                } else if (c > node->split) {
                    link = &node->high;
                } else if (c != 0) {
                    link = &node->equal;
                    ++p;
                } else {
                    if (node->hasValue == 0) ++m_nCount;
                    node->value = value;
                    node->hasValue = 1;
                    return;
                }
                node = Node(BTLIpcMmapRef(*link));
            }
        } catch (const BTLMtxClaimException& e) {
            throw BTLIpcMmapTreeResourceException(e.what());
        } catch (const BTLIpcMmapPoolException& e) {
            throw BTLIpcMmapTreeResourceException(e.what());
        }
    }

    // Removes the key's value (creator only) and prunes the nodes left without child or value.
    // true, with the old value in *value when asked for, when the key had a value.
    bool Remove(const char* key, uint32_t* value = nullptr) {
        const auto* p = reinterpret_cast<const signed char*>(key);
        try {
            BTLMutexClaim claim(&m_mutex, m_nClaimTimeout_ms);
            struct Step {
                BTLIpcMmapTreeNode* node;
                BTLIpcMmapRef ref;
                uint32_t* link;  // the child link of the next step's node, in this node
            };
            std::vector<Step> path;
            bool found = false;
            BTLIpcMmapTreeNode* node = m_pRoot;
            BTLIpcMmapRef ref = m_rootRef;
            while (node != nullptr) {
                path.push_back(Step{node, ref, nullptr});
                const signed char c = *p;
                uint32_t* link;
                if (c < node->split) {
                    link = &node->low;
                } else if (c > node->split) {
                    link = &node->high;
                } else if (c != 0) {
                    link = &node->equal;
                    ++p;
                } else {
                    if (node->hasValue != 0) {
                        if (value != nullptr) *value = node->value;
                        found = true;
                        node->hasValue = 0;
                    }
                    node->equal = 0;
                    break;
                }
                path.back().link = link;
                ref = BTLIpcMmapRef(*link);
                node = Node(ref);
            }
            // Back up the path, releasing every node left without child and value.
            bool childReleased = false;
            for (auto it = path.rbegin(); it != path.rend(); ++it) {
                if (childReleased && it->link != nullptr) *it->link = 0;
                BTLIpcMmapTreeNode* n = it->node;
                childReleased = n->high == 0 && n->equal == 0 && n->low == 0 && n->hasValue == 0;
                if (!childReleased) break;
                if (n == m_pRoot) {
                    ClearNode(n, 0);
                } else {
                    BTLIpcMmapRef released = it->ref;
                    m_pool.Recycle(released);
                }
            }
            if (found) --m_nCount;
            return found;
        } catch (const BTLMtxClaimException& e) {
            throw BTLIpcMmapTreeResourceException(e.what());
        } catch (const BTLIpcMmapPoolException& e) {
            throw BTLIpcMmapTreeResourceException(e.what());
        }
    }

    // true and the key's value when the key has one.
    bool Find(const char* key, uint32_t& value) {
        return Lookup(key, [&](uint32_t* stored) { value = *stored; });
    }

    // Calls callback(data, pointer to the value) under the tree mutex when the key has a value.
    bool Visit(const char* key, void* data, VisitCallback callback) {
        return Lookup(key, [&](uint32_t* stored) { callback(data, stored); });
    }

    // As Visit, calling callback(data, 0, pointer to the value).
    bool VisitForUpdate(const char* key, void* data, VisitForUpdateCallback callback) {
        return Lookup(key, [&](uint32_t* stored) { callback(data, 0, stored); });
    }

    // Keys with a value, as counted by this object's inserts and removes.
    uint32_t GetCount() const { return m_nCount; }

private:
    enum EMode { eModeNone, eModeCreated, eModeOpened };

    static void ClearNode(BTLIpcMmapTreeNode* node, signed char split) {
        node->high = 0;
        node->equal = 0;
        node->low = 0;
        node->split = split;
        node->hasValue = 0;
    }

    static void RemoveNamedMutex(const std::string& mutexName) {
        shm_unlink(NamedObjectShmName(BTLNamedKind::eMutex, mutexName.c_str()).c_str());
    }

    // Releases a claim made by ClaimForRead when the scope ends.
    struct Held {
        BTLMutex& mutex;
        ~Held() {
            try {
                mutex.Release();
            } catch (const BTLMtxReleaseException&) {
            }
        }
    };

    BTLIpcMmapTreeNode* Node(const BTLIpcMmapRef& ref) {
        return static_cast<BTLIpcMmapTreeNode*>(m_pool.Resolve(ref));
    }

    // Claims for a reading operation, turning each failure into the tree's exception.
    void ClaimForRead() {
        try {
            m_mutex.Claim(m_nClaimTimeout_ms);
        } catch (const BTLMtxClaimAbandonedException& e) {
            if (m_eMode == eModeOpened) throw BTLIpcMmapTreeNotAvailable(e.what());
            throw BTLIpcMmapTreeResourceException(e.what());
        } catch (const BTLMtxClaimException& e) {
            throw BTLIpcMmapTreeResourceException(e.what());
        }
    }

    template <class OnFound>
    bool Lookup(const char* key, OnFound&& onFound) {
        ClaimForRead();
        Held held{m_mutex};
        const auto* p = reinterpret_cast<const signed char*>(key);
        try {
            BTLIpcMmapTreeNode* node = m_pRoot;
            while (node != nullptr) {
                const signed char c = *p;
                if (c < node->split) {
                    node = Node(BTLIpcMmapRef(node->low));
                } else if (c > node->split) {
                    node = Node(BTLIpcMmapRef(node->high));
                } else if (c != 0) {
                    node = Node(BTLIpcMmapRef(node->equal));
                    ++p;
                } else {
                    if (node->hasValue == 0) return false;
                    onFound(&node->value);
                    return true;
                }
            }
            return false;
        } catch (const BTLIpcMmapPoolNotAvailable& e) {
            throw BTLIpcMmapTreeNotAvailable(e.what());
        } catch (const BTLIpcMmapPoolException& e) {
            throw BTLIpcMmapTreeResourceException(e.what());
        }
    }

    EMode m_eMode = eModeNone;
    uint32_t m_nClaimTimeout_ms;
    uint32_t m_nCount = 0;
    BTLIpcMmapPool m_pool;
    BTLIpcMmapRef m_rootRef;
    BTLIpcMmapTreeNode* m_pRoot = nullptr;
    BTLMutex m_mutex;
};

}  // namespace btl
