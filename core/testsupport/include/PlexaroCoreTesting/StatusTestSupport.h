#pragma once

// The status side of the pipeline tests, shared by the status tests, the status peer program and
// the status benchmark:
//
//   DumpStatusTree  a canonical text of a status tree: every item owned by the root, depth
//                   first in index order, with its type, position, IDs and value; a group lists
//                   its members' indices instead of sub-items
//   CStatusSource   a provider's tree ("sections" under root 1, "leaves" under each section,
//                   one group whose members are the first section's leaves) that changes itself
//                   deterministically from a seed: value edits, leaves added and removed. A
//                   tracker queues the subscribed changes; Drain turns them into edits, one
//                   transaction per item; adds and removes go out at once. Every transaction
//                   goes to the sender given, with the recipients of the item it concerns.
//
// Everything runs on the thread that owns it.

#include <PlexaroCore/StatusManager.h>
#include <PlexaroCore/StatusModelBuilder.h>
#include <PlexaroCore/StatusTracker.h>
#include <PlexaroCore/StatusXact.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace nvlstatus::testing {

std::string DumpStatusTree(const CStatusDataItem& root);

class CStatusSource : public IStatusTrackerIf {
public:
    using Sender = std::function<void(const nvldata::CRecipients&, const CStatusXact&)>;
    static constexpr std::uint64_t c_firstSection = 150;
    static constexpr std::uint64_t c_groupId = 149;

    CStatusSource(std::uint32_t seed, std::size_t sections, std::size_t leavesPerSection);
    CStatusSource(const CStatusSource&) = delete;
    CStatusSource& operator=(const CStatusSource&) = delete;
    ~CStatusSource();

    void SetSender(Sender sender) { m_sender = std::move(sender); }
    CStatusManager& Manager() { return m_manager; }

    // Subscribes the recipient to the first `sections` sections (all when 0), their leaves and,
    // with the first section, the group.
    void Subscribe(std::int32_t recipient, std::size_t sections = 0);
    void SubscribeAll(std::int32_t recipient) { Subscribe(recipient, 0); }
    // The adds and values of what the recipient subscribes to.
    CStatusXact BuildImage(std::int32_t recipient);

    // One deterministic change (90 % value edits of random leaves, 5 % adds, 5 % removes);
    // `editsOnly` makes every change a value edit.
    void Change(std::uint64_t round, bool editsOnly = false);
    // Sends one queued edit; false when the queue is empty.
    bool DrainOne();
    void Drain() {
        while (DrainOne()) {
        }
    }
    std::uint64_t GetEditsSent() const { return m_editsSent; }
    std::size_t GetLeafCount() const;

    void SendStatusAndControlXact(const nvldata::CRecipients& recipients, const CStatusXact& xact,
                                  ESendMsg kind) override;
    void OnStatusRemove(CStatusDataItem& item) override;
    void OnStatusRemoveFromGroup(CStatusDataItem&, CStatusDataItem&) override {}
    void OnStatusXactEnded(const CStatusDataItem&) override {}
    void OnStatusAddSubItem(CStatusDataItem&, CStatusDataItem&) override {}

private:
    void SetRandomValue(CStatusDataItem& leaf, bool notify);
    void AddItemTo(CStatusXact& xact, CStatusDataItem& item);
    void Send(const CStatusDataItem& item, const CStatusXact& xact);

    CStatusManager m_manager;
    CStatusModelBuilder m_builder{m_manager};
    CStatusTracker m_tracker{this, &m_manager};
    std::vector<CStatusDataItem*> m_sections;
    CStatusDataItem* m_group = nullptr;
    std::mt19937 m_random;
    Sender m_sender;
    CStatusXact m_xact;
    HierarchyItemID m_path;
    std::uint64_t m_editsSent = 0;
};

}  // namespace nvlstatus::testing
