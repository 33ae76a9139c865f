// The comparison of what lies inside two versions of a handler, and the writers of the
// comparer's transactions.
#include <Brantel/BTLLogging.h>

#include "ConfigModelKit/CompareConfigurations.h"
#include "ConfigModelKit/ConfigEnumToXact.h"
#include "ConfigModelKit/ConfigModelHelpers.h"
#include "PropertyCompare.h"

using modelkit::PropertyDifference;
using modelkit::ReadBool;
using modelkit::ReadInt;
using modelkit::ReadString;
using RSP = nvlcfg::CRecordSet;
using F = nvlcfg::CField;
using S = nvlcfg::CSource;

// ---- comparison ----

bool CCompareConfigurations::CannotCope(const nvlcfg::CHandler& handler, const char* text,
                                        const char* stopText) {
    btl::LogDbg(text, handler.GetName().c_str());
    MarkHandlerForRestart(handler.GetName());
    if (m_mode == ConfigXact) return false;
    if (stopText != nullptr) btl::LogDbg("%s", stopText);
    return true;
}

void CCompareConfigurations::DropAndAddOrRestart(const RS& original, const RS& final) {
    m_differs = true;
    if (CanHandlerCopeWithChange(original, false) && CanHandlerCopeWithChange(final, true)) {
        DropAndAddRecordSet(original, final);
        return;
    }
    btl::LogDbg(
        "Handler [%s] cannot cope with drop and add of recordset.Handler will require restart.",
        final.GetParent().GetName().c_str());
    MarkHandlerForRestart(final.GetParent().GetName());
    if (m_mode == ConfigXact) DropAndAddRecordSet(original, final);
}

void CCompareConfigurations::CompareAllRecordSetsInHandlers(const nvlcfg::CHandler& original,
                                                            const nvlcfg::CHandler& final) {
    for (const RS& recordSet : original.RecordSets()) {
        if (final.RecordSets().FindByName(recordSet.GetName()) != nullptr) continue;
        btl::LogDbg("Record set [%s] is not in final handler. Treat as remove.",
                    recordSet.GetName().c_str());
        m_differs = true;
        if (!CanHandlerCopeWithChange(recordSet, false) &&
            CannotCope(final,
                       "Handler [%s] cannot cope with remove of recordset.Handler will require "
                       "restart.",
                       "Stopping comparison of handler"))
            return;
        RemoveRecordSet(recordSet.GetName(), final);
    }
    for (const RS& recordSet : final.RecordSets()) {
        const RS* before = original.RecordSets().FindByName(recordSet.GetName());
        if (before != nullptr) {
            CompareRecordSets(*before, recordSet);
            if (m_mode != ConfigXact && IsHandlerRestartRequired(final.GetName())) return;
            continue;
        }
        btl::LogDbg("Record set [%s] is not in original handler. Treat as add.",
                    recordSet.GetName().c_str());
        m_differs = true;
        if (!CanHandlerCopeWithChange(recordSet, true) &&
            CannotCope(final,
                       "Handler [%s] cannot cope with add of recordset.Handler will require "
                       "restart.",
                       "Stopping comparison of handler."))
            return;
        AddRecordSet(recordSet);
    }
}

void CCompareConfigurations::CompareRecordSets(const RS& original, const RS& final) {
    const nvlcfg::CHandler& handler = final.GetParent();
    const bool outputOrValueAdded = IsOutputOrValueAddedHandler(handler);
    const char* stop = "Stopping comparison of recordset [%s]";
    for (unsigned int id : {RSP::DRNameSourceField, RSP::DynRecdBased, RSP::DynFldBased,
                            RSP::PageBased, RSP::PageType, RSP::Residual, RSP::PageBuildBased}) {
        if (id == RSP::DRNameSourceField && !outputOrValueAdded) continue;
        if (PropertyDifference(id, original.Properties(), final.Properties()) == 0) continue;
        if (outputOrValueAdded) {
            btl::LogDbg("Record set [%s] has a change that requires it to be dropped and then added.",
                        original.GetName().c_str());
            DropAndAddOrRestart(original, final);
            btl::LogDbg(stop, original.GetName().c_str());
            return;
        }
        MarkHandlerForRestart(handler.GetName());
        if (m_mode != ConfigXact) return;
        break;
    }
    for (unsigned int id : {RSP::PrivCfg, RSP::PageFormatting, RSP::PageStripping, RSP::MaxDynRecs}) {
        if (!DoRecordSetChecks(original, final, id)) {
            btl::LogDbg(stop, original.GetName().c_str());
            return;
        }
    }
    CompareItemProperties(original, final, 2);
    if (outputOrValueAdded) {
        btl::LogDbg("Comparing sources in recordset [%s]", original.GetName().c_str());
        if (!CompareAllSourcesInRecordSets(original, final)) return;
    }
    btl::LogDbg("Comparing fields in recordset [%s]", original.GetName().c_str());
    if (!CompareAllFieldsInRecordSets(original, final) || !m_compareRecords) return;
    btl::LogDbg("Comparing records in recordset [%s]", original.GetName().c_str());
    CompareAllRecordsInRecordSets(original, final);
}

bool CCompareConfigurations::DoRecordSetChecks(const RS& original, const RS& final,
                                               unsigned int id) {
    const auto& op = original.Properties();
    const auto& fp = final.Properties();
    if (PropertyDifference(id, op, fp) == 0) return true;
    btl::LogDbg("Record set [%s] has change to property [%s].", original.GetName().c_str(),
                final.GetPropertyLabel(id));
    int verdict = 0;
    switch (fp.GetPropertyType(id)) {
        case nvlcmn::PT_Long:
            verdict = CheckRecordSetPropertyChange(final, id, ReadInt(op, id, 0), ReadInt(fp, id, 0));
            break;
        case nvlcmn::PT_String:
        case nvlcmn::PT_XmlString:
            verdict = CheckRecordSetPropertyChange(final, id, ReadString(op, id), ReadString(fp, id));
            break;
        default:
            break;
    }
    if (verdict == 1) return true;
    if (verdict == 2) {
        btl::LogDbg("Record set [%s] requires drop and add.", original.GetName().c_str());
        m_differs = true;
        DropAndAddRecordSet(original, final);
        return false;
    }
    btl::LogDbg(
        "Handler [%s] cannot cope with change to recordset [%s]Handler will require restart.",
        final.GetParent().GetName().c_str(), original.GetName().c_str());
    MarkHandlerForRestart(final.GetParent().GetName());
    return m_mode == ConfigXact;
}

bool CCompareConfigurations::CompareAllSourcesInRecordSets(const RS& original, const RS& final) {
    for (const S& source : original.Sources()) {
        if (final.Sources().FindByName(source.GetName()) != nullptr) continue;
        btl::LogDbg(
            "Source [%s] is not in the final recordset.Remove of source requires drop and add of "
            "recordset.",
            source.GetName().c_str());
        DropAndAddOrRestart(original, final);
        return false;
    }
    for (const S& source : final.Sources()) {
        const S* before = original.Sources().FindByName(source.GetName());
        if (before != nullptr) {
            if (!CompareSources(*before, source)) return false;
            continue;
        }
        btl::LogDbg("Source [%s] does not exist in the original recordset. Treat as add.",
                    source.GetName().c_str());
        m_differs = true;
        const int verdict = CheckHandlerChange(source, true);
        if (verdict == 3) {
            btl::LogDbg("Add of source requires drop and add of recordset.");
            DropAndAddRecordSet(original, final);
            return false;
        }
        if (verdict != 1 &&
            CannotCope(final.GetParent(),
                       "Handler [%s] cannot cope with add of source.Handler will require restart.",
                       "Stopping comparison of sources."))
            return false;
        AddSource(source);
    }
    return true;
}

bool CCompareConfigurations::CompareSources(const S& original, const S& final) {
    const auto& op = original.Properties();
    const auto& fp = final.Properties();
    if (PropertyDifference(S::Handler, op, fp) == 0 && PropertyDifference(S::RecordSet, op, fp) == 0 &&
        PropertyDifference(S::DRNameSourceField, op, fp) == 0) {
        CompareItemProperties(original, final, 3);
        return true;
    }
    const RS& finalRecordSet = final.GetParent();
    btl::LogDbg("Source [%s] has had a change that requires recordset [%s] to be dropped and added.",
                original.GetName().c_str(), finalRecordSet.GetName().c_str());
    DropAndAddOrRestart(original.GetParent(), finalRecordSet);
    btl::LogDbg("Stopping comparison of recordset [%s]", finalRecordSet.GetName().c_str());
    return false;
}

bool CCompareConfigurations::CompareAllFieldsInRecordSets(const RS& original, const RS& final) {
    for (const F& field : original.Fields()) {
        if (final.Fields().FindByName(field.GetName()) != nullptr) continue;
        btl::LogDbg("Field [%s] does not exist in the final recordset. Treat as remove.",
                    field.GetName().c_str());
        m_differs = true;
        const int verdict = CheckHandlerChange(field, false);
        if (verdict == 3) {
            btl::LogDbg("Remove of field requires drop and add of recordset.");
            DropAndAddRecordSet(original, final);
            return false;
        }
        if (verdict != 1 &&
            CannotCope(final.GetParent(),
                       "Handler [%s] cannot cope with remove of field.Handler will require "
                       "restart.",
                       "Stopping comparison of fields."))
            return false;
        RemoveField(field.GetName(), final);
    }
    for (const F& field : final.Fields()) {
        const F* before = original.Fields().FindByName(field.GetName());
        if (before != nullptr) {
            if (!CompareFields(*before, field)) return false;
            continue;
        }
        btl::LogDbg("Field [%s] does not exist in the original recordset. Treat as add.",
                    field.GetName().c_str());
        m_differs = true;
        const int verdict = CheckHandlerChange(field, true);
        if (verdict == 3) {
            btl::LogDbg("Add of field requires drop and add of recordset");
            DropAndAddRecordSet(original, final);
            return false;
        }
        if (verdict != 1 &&
            CannotCope(final.GetParent(),
                       "Handler [%s] cannot cope with field add.Handler will require a restart.",
                       "Stopping comparison of fields."))
            return false;
        AddField(field);
    }
    return true;
}

bool CCompareConfigurations::CompareFields(const F& original, const F& final) {
    for (unsigned int id : {F::Length, F::Contributed, F::Calculated})
        if (!DoFieldChecks(original, final, id)) return false;
    CompareItemProperties(original, final, 4);
    return true;
}

bool CCompareConfigurations::DoFieldChecks(const F& original, const F& final, unsigned int id) {
    const auto& op = original.Properties();
    const auto& fp = final.Properties();
    if (PropertyDifference(id, op, fp) == 0) return true;
    btl::LogDbg("Field [%s] has change to property [%s].", original.GetName().c_str(),
                final.GetPropertyLabel(id));
    int verdict = 0;
    switch (fp.GetPropertyType(id)) {
        case nvlcmn::PT_Long:
            verdict = CheckFieldPropertyChange(final, id, ReadInt(op, id, 0), ReadInt(fp, id, 0));
            break;
        case nvlcmn::PT_Bool:
            verdict = CheckFieldPropertyChange(final, id, ReadBool(fp, id, false));
            break;
        default:
            break;
    }
    if (verdict == 1) return true;
    m_differs = true;
    if (verdict == 2) {
        btl::LogDbg("Field [%s] requires drop and add.", original.GetName().c_str());
        RemoveField(original.GetName(), final.GetParent());
        AddField(final);
        return false;
    }
    if (verdict == 3) {
        btl::LogDbg("Field [%s] requires parent record set [%s] to be dropped and added.",
                    original.GetName().c_str(), original.GetParent().GetName().c_str());
        DropAndAddRecordSet(original.GetParent(), final.GetParent());
        return false;
    }
    const nvlcfg::CHandler& handler = final.GetParent().GetParent();
    btl::LogDbg("Handler [%s] cannot cope with change to field [%s]Handler will require restart.",
                handler.GetName().c_str(), original.GetName().c_str());
    MarkHandlerForRestart(handler.GetName());
    return m_mode == ConfigXact;
}

bool CCompareConfigurations::CompareAllRecordsInRecordSets(const RS& original, const RS& final) {
    for (const nvlcfg::CRecord& record : original.Records()) {
        if (final.Records().FindByName(record.GetName()) != nullptr) continue;
        btl::LogDbg("Record [%s] is not in the final recordset. Treat as remove.",
                    record.GetName().c_str());
        m_differs = true;
        const int verdict = CheckHandlerChange(record, false);
        if (verdict == 3) {
            btl::LogDbg("Remove of record requires drop and add of recordset.");
            DropAndAddRecordSet(original, final);
            return false;
        }
        if (verdict != 1 &&
            CannotCope(final.GetParent(),
                       "Handler [%s] cannot cope with remove of record.Handler will require "
                       "restart.",
                       "Stopping comparison of records."))
            return false;
        RemoveRecord(record.GetName(), final);
    }
    for (const nvlcfg::CRecord& record : final.Records()) {
        const nvlcfg::CRecord* before = original.Records().FindByName(record.GetName());
        if (before != nullptr) {
            if (!CompareRecords(*before, record)) return false;
            continue;
        }
        btl::LogDbg("Record [%s] does not exist in the original recordset. Treat as add.",
                    record.GetName().c_str());
        m_differs = true;
        const int verdict = CheckHandlerChange(record, true);
        if (verdict == 3) {
            btl::LogDbg("Add of record requires recordset to be dropped and added.");
            DropAndAddRecordSet(original, final);
            return false;
        }
        if (verdict != 1 &&
            CannotCope(final.GetParent(),
                       "Handler [%s] cannot cope with add of record.Handler will require restart.",
                       "Stopping comparison of records."))
            return false;
        AddRecord(record);
    }
    return true;
}

bool CCompareConfigurations::CompareRecords(const nvlcfg::CRecord& original,
                                            const nvlcfg::CRecord& final) {
    CompareItemProperties(original, final, 5);
    if (!IsOutputOrValueAddedHandler(original.GetParent().GetParent())) return true;
    btl::LogDbg("Comparing source mappings in record [%s]", original.GetName().c_str());
    return CompareAllMappingsInRecords(original, final);
}

bool CCompareConfigurations::CompareAllMappingsInRecords(const nvlcfg::CRecord& original,
                                                         const nvlcfg::CRecord& final) {
    const RS& originalRecordSet = original.GetParent();
    const RS& finalRecordSet = final.GetParent();
    for (const nvlcfg::CSourceMapping& mapping : original.SourceMappings()) {
        if (final.SourceMappings().FindByName(mapping.GetName()) != nullptr) continue;
        btl::LogDbg(
            "Source mapping [%s] is not in the final record. Treat as remove.Removing source "
            "mapping requires recordset [%s] to be dropped and added.",
            mapping.GetName().c_str(), originalRecordSet.GetName().c_str());
        const bool bothWays = CanHandlerCopeWithChange(originalRecordSet, false) &&
                              CanHandlerCopeWithChange(finalRecordSet, true);
        DropAndAddOrRestart(originalRecordSet, finalRecordSet);
        if (bothWays)
            btl::LogDbg("Stopping comparison of recordset [%s].", finalRecordSet.GetName().c_str());
        return false;
    }
    for (const nvlcfg::CSourceMapping& mapping : final.SourceMappings()) {
        const nvlcfg::CSourceMapping* before = original.SourceMappings().FindByName(mapping.GetName());
        if (before != nullptr) {
            CompareSourceMappings(*before, mapping);
            continue;
        }
        btl::LogDbg("Source mapping [%s] does not exist in the original record. Treat as add.",
                    mapping.GetName().c_str());
        m_differs = true;
        AddSourceMapping(mapping);
    }
    return true;
}

void CCompareConfigurations::CompareSourceMappings(const nvlcfg::CSourceMapping& original,
                                                   const nvlcfg::CSourceMapping& final) {
    CompareItemProperties(original, final, 6);
}

// ---- writing ----

template <class Item>
void CCompareConfigurations::CompareItemProperties(const Item& original, const Item& final,
                                                   int level) {
    const auto& op = original.Properties();
    const auto& fp = final.Properties();
    bool first = true;
    for (unsigned int id = 0; id < fp.GetPropertyCount(); ++id) {
        if (m_ignoreRuntime && fp.GetPropertyFlag(id)) continue;
        const int outcome = PropertyDifference(id, op, fp);
        if (outcome == 0) continue;
        m_differs = true;
        if (!Writing()) continue;
        if (first) {
            SetXactLevel(level, &final, true);
            first = false;
        }
        modelkit::WriteFinalValue(*Xact(), fp, id, outcome);
    }
}

// The handler level is compared in CompareConfigurations.cpp.
template void CCompareConfigurations::CompareItemProperties<nvlcfg::CHandler>(
    const nvlcfg::CHandler&, const nvlcfg::CHandler&, int);

void CCompareConfigurations::EnterHandler(const nvlcfg::CHandler& handler) {
    Locator()->GoHandler(&handler, false, true);
}

void CCompareConfigurations::EnterRecordSet(const RS& recordSet) {
    EnterHandler(recordSet.GetParent());
    Locator()->GoRecordSet(&recordSet, false, true);
}

void CCompareConfigurations::SetXactLevel(int level, const void* item, bool edit) {
    CConfigXactEntityLocator* locator = Locator();
    switch (level) {
        case 1:
            locator->GoHandler(static_cast<const nvlcfg::CHandler*>(item), true, edit);
            break;
        case 2: {
            const auto* recordSet = static_cast<const RS*>(item);
            EnterHandler(recordSet->GetParent());
            locator->GoRecordSet(recordSet, true, edit);
            break;
        }
        case 3: {
            const auto* source = static_cast<const S*>(item);
            EnterRecordSet(source->GetParent());
            locator->GoSource(source, edit);
            break;
        }
        case 4: {
            const auto* field = static_cast<const F*>(item);
            EnterRecordSet(field->GetParent());
            locator->GoField(field, edit);
            break;
        }
        case 5: {
            const auto* record = static_cast<const nvlcfg::CRecord*>(item);
            EnterRecordSet(record->GetParent());
            locator->GoRecord(record, true, edit);
            break;
        }
        case 6: {
            const auto* mapping = static_cast<const nvlcfg::CSourceMapping*>(item);
            EnterRecordSet(mapping->GetParent().GetParent());
            locator->GoRecord(&mapping->GetParent(), false, true);
            locator->GoSourceMapping(mapping, edit);
            break;
        }
        default:
            break;
    }
}

void CCompareConfigurations::CloseOpenHandler() {
    if (CConfigXactEntityLocator* locator = Locator()) locator->CloseHandler();
}

void CCompareConfigurations::EnumerateFinal(int type, const nvlcfg::CHandler* handler,
                                            const RS* recordSet, const nvlcfg::CRecord* record) {
    CConfigEnumToXact writer(*Xact(), true, true, Locator());
    nvlcfg::CConfigEnumParams params(writer);
    params.SetType(static_cast<nvlcfg::CConfigEnumParams::EType>(type));
    if (handler != nullptr) {
        params.SetHandler(*handler);
        params.SetHandler(handler->GetName());
    }
    if (recordSet != nullptr) {
        params.SetRecordSet(*recordSet);
        params.SetRecordSet(recordSet->GetName());
    }
    if (record != nullptr) {
        params.SetRecord(*record);
        params.SetRecord(record->GetName());
    }
    m_final->Enumerate(params);
}

void CCompareConfigurations::AddHandler(const nvlcfg::CHandler& handler) {
    if (m_mode != ConfigXact) return;
    CloseOpenHandler();
    EnumerateFinal(nvlcfg::CConfigEnumParams::Handler, &handler, nullptr, nullptr);
}

void CCompareConfigurations::RemoveHandler(const std::string& name) {
    if (m_mode != ConfigXact) return;
    CloseOpenHandler();
    m_xact->Remove(nvlcfg::Handler, name);
}

void CCompareConfigurations::AddRecordSet(const RS& recordSet) {
    if (!Writing()) return;
    const nvlcfg::CHandler& handler = recordSet.GetParent();
    EnterHandler(handler);
    Locator()->GoRecordSet(&recordSet, true, false);
    WriteAllProperties(recordSet.Properties(), *Xact(), true);
    EnumerateFinal(nvlcfg::CConfigEnumParams::Sources, &handler, &recordSet, nullptr);
    EnumerateFinal(nvlcfg::CConfigEnumParams::Fields, &handler, &recordSet, nullptr);
    EnumerateFinal(nvlcfg::CConfigEnumParams::Records, &handler, &recordSet, nullptr);
}

void CCompareConfigurations::RemoveRecordSet(const std::string& name,
                                             const nvlcfg::CHandler& handler) {
    if (!Writing()) return;
    EnterHandler(handler);
    Locator()->GoRecordSet(nullptr, false, false);
    Xact()->Remove(nvlcfg::RecordSet, name);
}

void CCompareConfigurations::DropAndAddRecordSet(const RS& original, const RS& final) {
    // Any drop and re-add stands for a difference, even where nothing is written.
    m_differs = true;
    RemoveRecordSet(original.GetName(), final.GetParent());
    AddRecordSet(final);
}

void CCompareConfigurations::AddSource(const S& source) {
    if (!Writing()) return;
    EnterRecordSet(source.GetParent());
    Locator()->GoSource(&source, false);
    WriteAllProperties(source.Properties(), *Xact(), true);
}

void CCompareConfigurations::RemoveSource(const std::string& name, const RS& recordSet) {
    if (!Writing()) return;
    EnterHandler(recordSet.GetParent());
    Locator()->GoRecordSet(&recordSet, true, true);
    Xact()->Remove(nvlcfg::Source, name);
}

void CCompareConfigurations::AddField(const F& field) {
    if (!Writing()) return;
    EnterRecordSet(field.GetParent());
    Locator()->GoField(&field, false);
    WriteAllProperties(field.Properties(), *Xact(), true);
}

void CCompareConfigurations::RemoveField(const std::string& name, const RS& recordSet) {
    if (!Writing()) return;
    EnterHandler(recordSet.GetParent());
    Locator()->GoRecordSet(&recordSet, true, true);
    Xact()->Remove(nvlcfg::Field, name);
}

void CCompareConfigurations::AddRecord(const nvlcfg::CRecord& record) {
    if (!Writing()) return;
    const RS& recordSet = record.GetParent();
    EnterRecordSet(recordSet);
    Locator()->GoRecord(&record, true, false);
    WriteAllProperties(record.Properties(), *Xact(), true);
    EnumerateFinal(nvlcfg::CConfigEnumParams::SourceMappings, &recordSet.GetParent(), &recordSet,
                   &record);
}

void CCompareConfigurations::RemoveRecord(const std::string& name, const RS& recordSet) {
    if (!Writing()) return;
    EnterHandler(recordSet.GetParent());
    Locator()->GoRecordSet(&recordSet, true, true);
    Xact()->Remove(nvlcfg::Record, name);
}

void CCompareConfigurations::AddSourceMapping(const nvlcfg::CSourceMapping& mapping) {
    if (!Writing()) return;
    const nvlcfg::CRecord& record = mapping.GetParent();
    EnterRecordSet(record.GetParent());
    Locator()->GoRecord(&record, false, true);
    Locator()->GoSourceMapping(&mapping, false);
    WriteAllProperties(mapping.Properties(), *Xact(), true);
}

void CCompareConfigurations::RemoveSourceMapping(const std::string& name,
                                                 const nvlcfg::CRecord& record) {
    if (!Writing()) return;
    EnterRecordSet(record.GetParent());
    Locator()->GoRecord(&record, true, true);
    Xact()->Remove(nvlcfg::SourceMapping, name);
}
