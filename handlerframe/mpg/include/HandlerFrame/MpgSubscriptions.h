#pragma once

// The meeting point of the mapping engine's two sides: a process-wide registry of
// subscriptions, keyed by names, through which the local record sets of an output handler
// subscribe to the record sets, records and fields of other handlers, and through which the
// source side (CMpgSourceRecordSets) delivers every change it replays.
//
//   TMpgSubMgr              the registry: (handler name, record set name) -> record set sub
//   TMpgRecordSetSub        subscribers are local sources; owns record and field subs by name
//   TMpgRecordSub           subscribers are local records
//   TMpgFieldSub            subscribers are local fields
//   IMpgSourceNotif<Sub>    the source-side holder of a subscription, told when the last
//                           subscriber has gone
//
// A subscription is held by a subscriber, by a source notifier, or by its queued flag (and a
// record set subscription by the record and field subscriptions it owns). Nothing but the
// collection (CollectGarbage, run on the handler's tick) or the manager's destruction destroys
// a subscription, so pointers to subscriptions stay valid between ticks.
//
// Re-entrance: a subscriber may unsubscribe itself or others from inside a notification; such
// removals are applied when the notification ends. A subscriber asked to leave during the loop
// is still called if the loop has not reached it yet.
//
// The three classes are templates over the local types (LS local source, LR local record,
// LF local field) so that both sides compile apart; the engine's own instance is
// CMpgSubMgr (MpgEngine.h's types). Thread: the handler's event loop only; nothing locks.

#include <Brantel/BTLSingleton.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace nvlhand::impl::mpg {

template <class Sub>
class IMpgSourceNotif {
public:
    // The subscription has lost its last subscriber. True: the source side has forgotten the
    // source; false: it keeps it (the subscription then keeps this notifier).
    virtual bool OnSourceDropNoSubscribers(Sub& sub) = 0;

protected:
    ~IMpgSourceNotif() = default;
};

template <class LS, class LR, class LF>
class TMpgSubMgr;
template <class LS, class LR, class LF>
class TMpgRecordSetSub;

// What the three kinds share. Derived supplies OnDeferred() (queue itself on the manager) and
// OnMaybeCollectable() (record and field kinds: name onto the owner's collect list).
template <class Derived, class Subscriber>
class TMpgSubBase {
public:
    using SubscriberType = Subscriber;
    using Notif = IMpgSourceNotif<Derived>;

    TMpgSubBase(const TMpgSubBase&) = delete;
    TMpgSubBase& operator=(const TMpgSubBase&) = delete;

    const std::string& GetName() const { return m_name; }
    const std::vector<Subscriber*>& GetSubscribers() const { return m_subscribers; }
    std::size_t GetSubscriberCount() const { return m_subscribers.size(); }
    bool HasSubscriber(const Subscriber* s) const {
        return std::find(m_subscribers.begin(), m_subscribers.end(), s) != m_subscribers.end();
    }
    Notif* GetSourceNotif() const { return m_notif; }
    void SetSourceNotif(Notif* notif) { m_notif = notif; }
    bool IsQueued() const { return m_queued; }
    bool IsNotifying() const { return m_notifying; }
    // Nothing holds the subscription: it may be collected.
    bool IsUnheld() const { return m_subscribers.empty() && m_notif == nullptr && !m_queued; }

    // Appends the subscriber unless present. True when it was added.
    bool AddSubscriber(Subscriber* s) {
        if (HasSubscriber(s)) return false;
        m_subscribers.push_back(s);
        return true;
    }

    void Unsubscribe(Subscriber* s, bool deferred) {
        if (deferred && !m_queued) {
            m_queued = true;
            Self().OnDeferred();
        }
        auto it = std::find(m_subscribers.begin(), m_subscribers.end(), s);
        if (it != m_subscribers.end()) {
            if (m_notifying)
                m_pendingRemovals.push_back(s);
            else
                m_subscribers.erase(it);
        }
        if (m_notif != nullptr && m_subscribers.empty() && !m_queued) DropSource();
        Self().OnMaybeCollectable();
    }

    // Calls op(subscriber&) on every subscriber in list order, then applies the removals asked
    // for meanwhile. Subscribers added during the loop are called too.
    template <class Op>
    void Notify(Op&& op) {
        const bool outer = !m_notifying;
        m_notifying = true;
        for (std::size_t k = 0; k < m_subscribers.size(); ++k) op(*m_subscribers[k]);
        if (!outer) return;  // a nested notification leaves the removals to the outer one
        m_notifying = false;
        while (!m_pendingRemovals.empty()) {
            Subscriber* s = m_pendingRemovals.front();
            m_pendingRemovals.erase(m_pendingRemovals.begin());
            Unsubscribe(s, false);
        }
    }

    // Deferred-queue processing of this subscription.
    void ProcessDeferred() {
        m_queued = false;
        if (m_notif != nullptr && m_subscribers.empty()) DropSource();
        Self().OnMaybeCollectable();
    }

protected:
    explicit TMpgSubBase(std::string name) : m_name(std::move(name)) {}
    ~TMpgSubBase() = default;

private:
    Derived& Self() { return static_cast<Derived&>(*this); }
    void DropSource() {
        Notif* notif = m_notif;
        m_notif = nullptr;
        const bool forgotten = notif->OnSourceDropNoSubscribers(Self());
        if (!forgotten) m_notif = notif;
    }

    std::string m_name;
    std::vector<Subscriber*> m_subscribers;
    Notif* m_notif = nullptr;
    bool m_notifying = false;
    std::vector<Subscriber*> m_pendingRemovals;
    bool m_queued = false;
};

template <class LS, class LR, class LF>
class TMpgRecordSub : public TMpgSubBase<TMpgRecordSub<LS, LR, LF>, LR> {
public:
    using Owner = TMpgRecordSetSub<LS, LR, LF>;
    TMpgRecordSub(Owner& owner, std::string name)
        : TMpgSubBase<TMpgRecordSub, LR>(std::move(name)), m_owner(owner) {}
    Owner& GetOwner() const { return m_owner; }
    void Subscribe(LR* s) { this->AddSubscriber(s); }

    void OnDeferred();
    void OnMaybeCollectable() {
        if (this->IsUnheld()) m_owner.m_recordNamesToCollect.push_back(this->GetName());
    }

private:
    Owner& m_owner;
};

template <class LS, class LR, class LF>
class TMpgFieldSub : public TMpgSubBase<TMpgFieldSub<LS, LR, LF>, LF> {
public:
    using Owner = TMpgRecordSetSub<LS, LR, LF>;
    TMpgFieldSub(Owner& owner, std::string name)
        : TMpgSubBase<TMpgFieldSub, LF>(std::move(name)), m_owner(owner) {}
    Owner& GetOwner() const { return m_owner; }
    void Subscribe(LF* s) { this->AddSubscriber(s); }

    void OnDeferred();
    void OnMaybeCollectable() {
        if (this->IsUnheld()) m_owner.m_fieldNamesToCollect.push_back(this->GetName());
    }

private:
    Owner& m_owner;
};

// Local sources must offer, for the catch-up on subscription:
//   void OnKnownSourceField(const std::string& fieldName);
//   void OnKnownSourceRecord(TMpgRecordSub<LS, LR, LF>& recordSub);
template <class LS, class LR, class LF>
class TMpgRecordSetSub : public TMpgSubBase<TMpgRecordSetSub<LS, LR, LF>, LS> {
public:
    using Mgr = TMpgSubMgr<LS, LR, LF>;
    using RecordSub = TMpgRecordSub<LS, LR, LF>;
    using FieldSub = TMpgFieldSub<LS, LR, LF>;
    using RecordSubs = std::map<std::string, std::unique_ptr<RecordSub>>;
    using FieldSubs = std::map<std::string, std::unique_ptr<FieldSub>>;

    // name: handler name, TAB, record set name.
    TMpgRecordSetSub(Mgr& owner, std::string name)
        : TMpgSubBase<TMpgRecordSetSub, LS>(std::move(name)), m_owner(owner) {}

    // Splits the name at its first TAB.
    std::pair<std::string, std::string> SplitName() const {
        const std::string& n = this->GetName();
        const auto tab = n.find('\t');
        if (tab == std::string::npos) return {n, std::string()};
        return {n.substr(0, tab), n.substr(tab + 1)};
    }

    RecordSub& GetRecordSub(const std::string& name) {
        auto& slot = m_records[name];
        if (!slot) slot = std::make_unique<RecordSub>(*this, name);
        return *slot;
    }
    FieldSub& GetFieldSub(const std::string& name) {
        auto& slot = m_fields[name];
        if (!slot) slot = std::make_unique<FieldSub>(*this, name);
        return *slot;
    }
    RecordSub* FindRecordSub(const std::string& name) const {
        auto it = m_records.find(name);
        return it == m_records.end() ? nullptr : it->second.get();
    }
    FieldSub* FindFieldSub(const std::string& name) const {
        auto it = m_fields.find(name);
        return it == m_fields.end() ? nullptr : it->second.get();
    }
    const RecordSubs& GetRecordSubs() const { return m_records; }
    const FieldSubs& GetFieldSubs() const { return m_fields; }

    // Appends the local source unless present; a new one is told of every source field and
    // record already known here, in name order.
    void Subscribe(LS* s) {
        if (!this->AddSubscriber(s)) return;
        for (auto& [name, sub] : m_fields) s->OnKnownSourceField(name);
        for (auto& [name, sub] : m_records) s->OnKnownSourceRecord(*sub);
    }

    void OnDeferred();
    void OnMaybeCollectable() {}

    // Collection of unheld record and field subscriptions named on the collect lists. True
    // when this record set subscription is itself collectable afterwards.
    bool CollectChildren() {
        CollectNamed(m_recordNamesToCollect, m_records);
        CollectNamed(m_fieldNamesToCollect, m_fields);
        return IsCollectable();
    }
    bool IsCollectable() const {
        return this->IsUnheld() && m_records.empty() && m_fields.empty();
    }

private:
    friend RecordSub;
    friend FieldSub;

    template <class Map>
    static void CollectNamed(std::vector<std::string>& names, Map& map) {
        std::vector<std::string> taken;
        taken.swap(names);
        for (const std::string& name : taken) {
            auto it = map.find(name);
            if (it != map.end() && it->second->IsUnheld()) map.erase(it);
        }
    }

    Mgr& m_owner;
    RecordSubs m_records;
    FieldSubs m_fields;
    std::vector<std::string> m_recordNamesToCollect;
    std::vector<std::string> m_fieldNamesToCollect;
};

template <class LS, class LR, class LF>
class TMpgSubMgr : public btl::BTLSingleton<TMpgSubMgr<LS, LR, LF>> {
public:
    using RecordSetSub = TMpgRecordSetSub<LS, LR, LF>;
    using RecordSub = TMpgRecordSub<LS, LR, LF>;
    using FieldSub = TMpgFieldSub<LS, LR, LF>;
    using Key = std::pair<std::string, std::string>;

    TMpgSubMgr() = default;

    RecordSetSub& GetRecordSetSub(const std::string& handler, const std::string& recordSet) {
        auto& slot = m_recordSets[Key(handler, recordSet)];
        if (!slot) slot = std::make_unique<RecordSetSub>(*this, handler + '\t' + recordSet);
        return *slot;
    }
    RecordSetSub* FindRecordSetSub(const std::string& handler,
                                   const std::string& recordSet) const {
        auto it = m_recordSets.find(Key(handler, recordSet));
        return it == m_recordSets.end() ? nullptr : it->second.get();
    }
    std::size_t GetRecordSetSubCount() const { return m_recordSets.size(); }

    // Destroys every subscription that nothing holds (run on the handler's tick).
    void CollectGarbage() {
        std::vector<Key> candidates;
        for (auto& [key, sub] : m_recordSets)
            if (sub->CollectChildren()) candidates.push_back(key);
        for (const Key& key : candidates) {
            auto it = m_recordSets.find(key);
            if (it != m_recordSets.end() && it->second->IsCollectable()) m_recordSets.erase(it);
        }
    }

    // Processes the deferred unsubscriptions: fields, then records, then record sets.
    void ProcessDeferred() {
        Drain(m_fieldQueue);
        Drain(m_recordQueue);
        Drain(m_recordSetQueue);
    }

private:
    friend RecordSetSub;
    friend RecordSub;
    friend FieldSub;

    template <class Sub>
    static void Drain(std::vector<Sub*>& queue) {
        // A drop may queue again; those wait for the next pass.
        std::vector<Sub*> taken;
        taken.swap(queue);
        for (Sub* sub : taken) sub->ProcessDeferred();
    }

    std::map<Key, std::unique_ptr<RecordSetSub>> m_recordSets;
    std::vector<RecordSetSub*> m_recordSetQueue;
    std::vector<RecordSub*> m_recordQueue;
    std::vector<FieldSub*> m_fieldQueue;
};

template <class LS, class LR, class LF>
void TMpgRecordSub<LS, LR, LF>::OnDeferred() {
    m_owner.m_owner.m_recordQueue.push_back(this);
}

template <class LS, class LR, class LF>
void TMpgFieldSub<LS, LR, LF>::OnDeferred() {
    m_owner.m_owner.m_fieldQueue.push_back(this);
}

template <class LS, class LR, class LF>
void TMpgRecordSetSub<LS, LR, LF>::OnDeferred() {
    m_owner.m_recordSetQueue.push_back(this);
}

}  // namespace nvlhand::impl::mpg
