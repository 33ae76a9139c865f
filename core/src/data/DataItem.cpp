#include <PlexaroCore/DataItem.h>

#include <PlexaroCore/LogRepeatLimiter.h>

namespace nvldata {

void CDataItem::SetName(const std::string& name) {
    m_name = name;
    SanityCheckName();
}

void CDataItem::SanityCheckName() const {
    SanityCheckItemName(m_name);
}

}  // namespace nvldata
