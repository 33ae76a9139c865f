#pragma once

// The status group of one output gate (metadata 120): whether the gate is enabled (121), its
// opening and closing times (122, 123), whether it refreshes on opening (124), whether it is
// open (125) and how many updates it held back while closed (126). A handler gate's group sits
// under the handler's status root, a record-set gate's under the record set's status item.
//
// The items are made at the first update that finds the parent item (the handler's status tree
// may be built after the gate's settings arrive) and live as long as the tree keeps them.
// Ownership: the gate owns its group; the host and the record set are borrowed. Threads: the
// handler's event-loop thread. Failures: without a status tree or a parent item nothing is
// shown; a later update tries again.

#include <boost/date_time/posix_time/ptime.hpp>

#include <cstdint>

namespace nvldata {
class CRecordSet;
}
namespace nvlstatus {
class CStatusDataItem;
}

namespace nvlhand::impl::dxp {

class IDataTransportHost;

class COutputGateStatusGroup {
public:
    static constexpr std::uint16_t c_groupMetadataId = 120;
    static constexpr std::uint16_t c_firstItemMetadataId = 121;
    static constexpr int c_itemCount = 6;

    // `recordSet` null: the handler's gate.
    COutputGateStatusGroup(IDataTransportHost& host, const nvldata::CRecordSet* recordSet);

    void Update(bool enabled, const boost::posix_time::ptime& openingTime,
                const boost::posix_time::ptime& closingTime, bool refresh, bool open,
                std::int32_t heldCount);

    bool IsCreated() const { return m_created; }

private:
    nvlstatus::CStatusDataItem* FindParent() const;
    bool Create(nvlstatus::CStatusDataItem& parent);

    IDataTransportHost& m_host;
    const nvldata::CRecordSet* m_recordSet;
    bool m_created = false;
    std::uint64_t m_parentId = 0;
    std::uint64_t m_itemIds[c_itemCount] = {};
};

}  // namespace nvlhand::impl::dxp
