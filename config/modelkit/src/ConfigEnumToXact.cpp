#include "ConfigModelKit/ConfigEnumToXact.h"

void CConfigEnumToXact::OnEnumHandler(const nvlcfg::CHandler& handler) {
    Locator().GoHandler(&handler, true, false);
    WriteAllProperties(handler.Properties(), m_xact, m_includeRuntime);
}

void CConfigEnumToXact::OnEnumRecordSet(const nvlcfg::CHandler& handler,
                                        const nvlcfg::CRecordSet& recordSet) {
    CConfigXactEntityLocator& locator = Locator();
    locator.GoHandler(&handler, false, m_editParents);
    locator.GoRecordSet(&recordSet, true, false);
    WriteAllProperties(recordSet.Properties(), m_xact, m_includeRuntime);
}

void CConfigEnumToXact::OnEnumSource(const nvlcfg::CHandler& handler,
                                     const nvlcfg::CRecordSet& recordSet,
                                     const nvlcfg::CSource& source) {
    CConfigXactEntityLocator& locator = Locator();
    locator.GoHandler(&handler, false, m_editParents);
    locator.GoRecordSet(&recordSet, false, m_editParents);
    locator.GoSource(&source, false);
    WriteAllProperties(source.Properties(), m_xact, m_includeRuntime);
}

void CConfigEnumToXact::OnEnumField(const nvlcfg::CHandler& handler,
                                    const nvlcfg::CRecordSet& recordSet,
                                    const nvlcfg::CField& field) {
    CConfigXactEntityLocator& locator = Locator();
    locator.GoHandler(&handler, false, m_editParents);
    locator.GoRecordSet(&recordSet, false, m_editParents);
    locator.GoField(&field, false);
    WriteAllProperties(field.Properties(), m_xact, m_includeRuntime);
}

void CConfigEnumToXact::OnEnumRecord(const nvlcfg::CHandler& handler,
                                     const nvlcfg::CRecordSet& recordSet,
                                     const nvlcfg::CRecord& record) {
    CConfigXactEntityLocator& locator = Locator();
    locator.GoHandler(&handler, false, m_editParents);
    locator.GoRecordSet(&recordSet, false, m_editParents);
    locator.GoRecord(&record, true, false);
    WriteAllProperties(record.Properties(), m_xact, m_includeRuntime);
}

void CConfigEnumToXact::OnSourceMapping(const nvlcfg::CHandler& handler,
                                        const nvlcfg::CRecordSet& recordSet,
                                        const nvlcfg::CRecord& record,
                                        const nvlcfg::CSourceMapping& mapping) {
    CConfigXactEntityLocator& locator = Locator();
    locator.GoHandler(&handler, false, m_editParents);
    locator.GoRecordSet(&recordSet, false, m_editParents);
    locator.GoRecord(&record, false, m_editParents);
    locator.GoSourceMapping(&mapping, false);
    WriteAllProperties(mapping.Properties(), m_xact, m_includeRuntime);
}

void CConfigEnumToXact::Close() { Locator().CloseHandler(); }
