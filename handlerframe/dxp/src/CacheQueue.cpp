#include "CacheQueue.h"

namespace nvlhand::impl::dxp {

CCacheQueueItem::~CCacheQueueItem() { MoveTo(nullptr); }

void CCacheQueueItem::MoveTo(CCacheQueue* queue) {
    if (m_queue) m_queue->Remove(*this);
    if (queue) queue->Append(*this);
}

std::uint8_t CCacheQueueItem::GetQueueKind() const { return m_queue ? m_queue->GetKind() : 0; }

CCacheQueue::~CCacheQueue() {
    while (m_first) Remove(*m_first);
}

void CCacheQueue::Append(CCacheQueueItem& item) {
    item.m_queue = this;
    item.m_prev = m_last;
    item.m_next = nullptr;
    if (m_last)
        m_last->m_next = &item;
    else
        m_first = &item;
    m_last = &item;
    ++m_count;
}

void CCacheQueue::Remove(CCacheQueueItem& item) {
    if (item.m_prev)
        item.m_prev->m_next = item.m_next;
    else
        m_first = item.m_next;
    if (item.m_next)
        item.m_next->m_prev = item.m_prev;
    else
        m_last = item.m_prev;
    item.m_queue = nullptr;
    item.m_prev = item.m_next = nullptr;
    --m_count;
}

}  // namespace nvlhand::impl::dxp
