#pragma once

// The metadata dictionary of a process: the control items by their 16-bit control ID.
// CMetadataBuilder::Build fills it; afterwards any thread may read it, as long as no Build
// on the same object runs at the same time. Items returned by pointer stay valid until the
// next Build or the destruction of the object.

#include <cstdint>
#include <map>

#include "MetaDictionary/ControlItem.h"

namespace nvl::metadatadict {

class CMetadataAccess {
public:
    using ControlItems = std::map<uint16_t, CControlItem>;

    CMetadataAccess() = default;
    CMetadataAccess(const CMetadataAccess&) = delete;
    CMetadataAccess& operator=(const CMetadataAccess&) = delete;

    // The control item with `id`, or null.
    const CControlItem* GetControlItem(uint16_t id) const;
    const ControlItems& GetControlItems() const { return m_controlItems; }

    // Replaces every control item at once (the builder's last step).
    void SetControlItems(ControlItems items) { m_controlItems.swap(items); }

private:
    ControlItems m_controlItems;
};

}  // namespace nvl::metadatadict
