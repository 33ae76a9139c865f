#include "HcdKit/HcdClassicBases.h"

namespace hcdkit::detail {

void CClassicDefinition::GetPageTypeRecords(int pageTypeIndex, std::list<std::string>& records) {
    std::list<PageTypeRecord> rows;
    GetPageTypeRecords(pageTypeIndex, qz::QZString(), rows);
    for (const PageTypeRecord& row : rows) records.push_back(row.name);
}

}  // namespace hcdkit::detail

// The wrapper starts empty and is filled once the translate exists: its interfaces must not be
// taken from an object that is not yet built.
IHCDClassicStatic::IHCDClassicStatic(bool withUpgrading)
    : CHcdWrapper(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                  nullptr),
      m_translate(static_cast<IHcdOld*>(this)) {
    CHcdWrapper::operator=(
        CHcdWrapper(&m_translate, &m_translate, &m_translate, &m_translate, &m_translate, nullptr,
                    &m_translate, static_cast<IHcdDataPersistence*>(this), &m_translate,
                    withUpgrading ? static_cast<IHcdUpgrading*>(&m_translate) : nullptr));
}

IHCDClassicDynamic::IHCDClassicDynamic(bool withUpgrading)
    : CHcdWrapper(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                  nullptr),
      m_translate(static_cast<IHcdOld*>(this)) {
    CHcdWrapper::operator=(
        CHcdWrapper(&m_translate, &m_translate, &m_translate, &m_translate, &m_translate,
                    static_cast<IHcdConfigChangesAction*>(this), &m_translate,
                    static_cast<IHcdDataPersistence*>(this), &m_translate,
                    withUpgrading ? static_cast<IHcdUpgrading*>(&m_translate) : nullptr));
}
