#include "ConfigModelKit/CompareConfigurations.h"

#include <Brantel/BTLLogging.h>
#include <HcdKit/HcdManager.h>

#include <exception>
#include <stdexcept>

#include "ConfigModelKit/ConfigEnumToXact.h"
#include "ConfigModelKit/ConfigModelHelpers.h"
#include "PropertyCompare.h"

using modelkit::PropertyDifference;
using modelkit::ReadBool;
using modelkit::ReadInt;
using modelkit::ReadString;
using H = nvlcfg::CHandler;
using RSP = nvlcfg::CRecordSet;

namespace {

template <class Container, class Differ>
bool ChildrenDiffer(const Container& a, const Container& b, Differ&& differ) {
    if (a.size() != b.size()) return true;
    for (const auto& item : a) {
        const auto* other = b.FindByName(item.GetName());
        if (other == nullptr || differ(item, *other)) return true;
    }
    return false;
}

// A full comparison of two handlers, for when the rules stop before looking inside.
bool HandlersDiffer(const nvlcfg::CHandler& a, const nvlcfg::CHandler& b, bool ignoreRuntime) {
    using modelkit::SetsDiffer;
    auto props = [ignoreRuntime](const auto& x, const auto& y) {
        return SetsDiffer(x.Properties(), y.Properties(), ignoreRuntime);
    };
    auto mapping = props;
    auto record = [&](const nvlcfg::CRecord& x, const nvlcfg::CRecord& y) {
        return props(x, y) || ChildrenDiffer(x.SourceMappings(), y.SourceMappings(), mapping);
    };
    auto recordSet = [&](const nvlcfg::CRecordSet& x, const nvlcfg::CRecordSet& y) {
        return props(x, y) || ChildrenDiffer(x.Sources(), y.Sources(), props) ||
               ChildrenDiffer(x.Fields(), y.Fields(), props) ||
               ChildrenDiffer(x.Records(), y.Records(), record);
    };
    return props(a, b) || ChildrenDiffer(a.RecordSets(), b.RecordSets(), recordSet);
}

}  // namespace

CCompareConfigurations::CCompareConfigurations(EMode mode, bool ignoreRuntime)
    : m_mode(mode), m_ignoreRuntime(ignoreRuntime) {}

CCompareConfigurations::~CCompareConfigurations() { CleanUp(); }

CConfigXactEntityLocator* CCompareConfigurations::Locator() const {
    if (m_mode == HandlerXacts) return m_handlerLocator.get();
    if (m_mode == ConfigXact) return m_xactLocator.get();
    return nullptr;
}

nvlcfg::CConfigXact* CCompareConfigurations::Xact() const {
    if (m_mode == HandlerXacts) return m_handlerXact.get();
    if (m_mode == ConfigXact) return m_xact;
    return nullptr;
}

void CCompareConfigurations::CleanUp() {
    for (auto& entry : m_handlerXacts) entry.second.reset();
    m_handlerXact.reset();
    m_restarts.clear();
    m_xactLocator.reset();
    m_final = nullptr;
    m_serverRestart = false;
    m_differs = false;
    m_compareRecords = true;
}

nvlcfg::CConfigXact* CCompareConfigurations::GetHandlerXact(const std::string& handlerName) const {
    if (m_mode != HandlerXacts || m_serverRestart || IsHandlerRestartRequired(handlerName))
        return nullptr;
    auto it = m_handlerXacts.find(handlerName);
    return it == m_handlerXacts.end() ? nullptr : it->second.get();
}

void CCompareConfigurations::CompareConfigurations(const nvlcfg::CConfig* original,
                                                   nvlcfg::CConfig* final,
                                                   nvlcfg::CConfigXact* xact) {
    CleanUp();
    if (m_mode == ConfigXact && xact == nullptr) return;
    m_final = final;
    CompareConfigurationsImpl(*original, *final, xact);
}

void CCompareConfigurations::CompareHandlers(const nvlcfg::CHandler& original,
                                             const nvlcfg::CHandler& final, bool compareRecords) {
    if (m_mode != CompareOnly)
        throw std::logic_error("CCompareConfigurations::CompareHandlers needs mode CompareOnly");
    CleanUp();
    m_compareRecords = compareRecords;
    CompareHandlersImpl(original, final);
}

void CCompareConfigurations::CompareConfigurationsImpl(const nvlcfg::CConfig& original,
                                                       const nvlcfg::CConfig& final,
                                                       nvlcfg::CConfigXact* xact) {
    if (&original == &final) {
        btl::LogErr("Comparing configuration with itself.");
        return;
    }
    if (m_mode == ConfigXact) {
        m_xact = xact;
        m_xactLocator = std::make_unique<CConfigXactEntityLocator>(*xact);
    }
    btl::LogDbg("Starting comparison of configurations.");
    CompareProperties(original.Properties(), final.Properties());

    for (const nvlcfg::CHandler& handler : original.Handlers()) {
        if (final.Handlers().FindByName(handler.GetName()) != nullptr) continue;
        btl::LogDbg("Handler [%s] is not in final configuration. Treat as handler remove.",
                    handler.GetName().c_str());
        m_serverRestart = true;
        m_differs = true;
        if (m_mode != ConfigXact) {
            btl::LogDbg("Restart required. Stopping comparison.");
            return;
        }
        RemoveHandler(handler.GetName());
    }
    for (const nvlcfg::CHandler& handler : final.Handlers()) {
        const nvlcfg::CHandler* before = original.Handlers().FindByName(handler.GetName());
        if (before != nullptr) {
            if (m_mode == HandlerXacts) {
                m_handlerXact = std::make_unique<nvlcfg::CConfigXact>();
                m_handlerLocator = std::make_unique<CConfigXactEntityLocator>(*m_handlerXact);
            }
            CompareHandlersImpl(*before, handler);
            if (m_mode == HandlerXacts) {
                m_handlerLocator->CloseHandler();
                m_handlerXacts[handler.GetName()] = std::move(m_handlerXact);
            }
            continue;
        }
        btl::LogDbg(
            "Handler [%s] is not in original configuration.Treat as handler add. Restart "
            "required.",
            handler.GetName().c_str());
        m_serverRestart = true;
        m_differs = true;
        if (m_mode != ConfigXact) {
            btl::LogDbg("Stopping comparison.");
            return;
        }
        AddHandler(handler);
    }
    if (m_mode == ConfigXact) CloseOpenHandler();
}

void CCompareConfigurations::CompareProperties(const nvlcfg::CConfig::PropertySet& original,
                                               const nvlcfg::CConfig::PropertySet& final) {
    // Compared in every mode so that equality sees them; written in mode ConfigXact only.
    bool first = true;
    for (unsigned int id = 0; id < final.GetPropertyCount(); ++id) {
        if (m_ignoreRuntime && final.GetPropertyFlag(id)) continue;
        const int outcome = PropertyDifference(id, original, final);
        if (outcome == 0) continue;
        m_differs = true;
        if (m_mode != ConfigXact) continue;
        if (first) {
            CloseOpenHandler();
            first = false;
        }
        modelkit::WriteFinalValue(*m_xact, final, id, outcome);
    }
}

void CCompareConfigurations::CompareHandlersImpl(const nvlcfg::CHandler& original,
                                                 const nvlcfg::CHandler& final) {
    btl::LogDbg("Comparing handler [%s].", original.GetName().c_str());
    const auto& fp = final.Properties();
    if (fp.IsPropertyNull(H::rt_Type) || fp.IsPropertyNull(H::Class)) {
        // Restarted without comparing: look inside only to tell whether anything differs.
        m_restarts.insert(final.GetName());
        if (HandlersDiffer(original, final, m_ignoreRuntime)) m_differs = true;
        return;
    }
    if (PropertyDifference(H::Class, original.Properties(), fp) != 0) {
        btl::LogDbg("Handler [%s] class has changed.", final.GetName().c_str());
        m_differs = true;
        if (m_mode == ConfigXact) {
            btl::LogDbg("Removing and adding handler.");
            RemoveHandler(original.GetName());
            AddHandler(final);
        }
        btl::LogDbg("Server restart required, stopping comparison of handler [%s]",
                    final.GetName().c_str());
        m_serverRestart = true;
        return;
    }
    for (unsigned int id : {H::PrivCfg, H::PageFormatting, H::ComponentFailover, H::FullTick})
        if (!DoHandlerChecks(original, final, id)) return;
    CompareItemProperties(original, final, 1);
    btl::LogDbg("Comparing recordsets in handler [%s].", original.GetName().c_str());
    CompareAllRecordSetsInHandlers(original, final);
}

bool CCompareConfigurations::DoHandlerChecks(const nvlcfg::CHandler& original,
                                             const nvlcfg::CHandler& final, unsigned int id) {
    if (PropertyDifference(id, original.Properties(), final.Properties()) == 0) return true;
    const std::string oldValue = ReadString(original.Properties(), id);
    const std::string newValue = ReadString(final.Properties(), id);
    btl::LogDbg("Handler [%s] has change to property [%s].", original.GetName().c_str(),
                final.GetPropertyLabel(id));
    if (CanHandlerCopeWithPropertyChange(final.Properties().GetPropertyString(H::Class), id,
                                         oldValue, newValue))
        return true;
    btl::LogDbg("Handler [%s] cannot cope with change to property.Handler will require restart.",
                original.GetName().c_str());
    MarkHandlerForRestart(final.GetName());
    if (m_mode == ConfigXact) return true;
    btl::LogDbg("Stopping comparison of handler.");
    return false;
}

bool CCompareConfigurations::CanHandlerCopeWithPropertyChange(const std::string& className,
                                                              unsigned int id,
                                                              const std::string& oldValue,
                                                              const std::string& newValue) {
    const IHcdConfigChangesAction* action =
        CHcdManager::Instance()->GetHcdConfigChangesAction(className);
    if (action == nullptr) return false;
    try {
        int answer = 0;
        switch (id) {
            case H::PrivCfg:
                answer = action->CheckHandlerPropertyChange(oldValue, newValue);
                break;
            case H::PageFormatting:
                answer = action->CheckHandlerPageFormatChange(oldValue, newValue);
                break;
            case H::ComponentFailover:
                answer = action->CheckHandlerComponentFailoverChange(oldValue, newValue);
                break;
            case H::FullTick:
                answer = action->CheckHandlerFullTickChange(oldValue, newValue);
                break;
            default:
                return false;
        }
        return answer == 1;
    } catch (const std::exception& e) {
        btl::LogErr("Serious error checking handler properties for handler of class [%s] - [%s].",
                    className.c_str(), e.what());
        return false;
    }
}

const IHcdConfigChangesAction* CCompareConfigurations::GetChangeAction(
    const nvlcfg::CHandler& handler) const {
    const auto& p = handler.Properties();
    if (p.IsPropertyNull(H::Class)) return nullptr;
    return CHcdManager::Instance()->GetHcdConfigChangesAction(p.GetPropertyString(H::Class));
}

bool CCompareConfigurations::CanHandlerCopeWithChange(const RS& recordSet, bool add) const {
    const IHcdConfigChangesAction* action = GetChangeAction(recordSet.GetParent());
    if (action == nullptr) return false;
    const auto& p = recordSet.Properties();
    return action->CheckRecordSetChange(recordSet.GetName(), ReadString(p, RSP::PrivCfg),
                                        ReadInt(p, RSP::PageType, -1),
                                        ReadBool(p, RSP::DynRecdBased, false),
                                        ReadBool(p, RSP::DynFldBased, false), add) == 1;
}

int CCompareConfigurations::CheckHandlerChangeImpl(const RS& recordSet, int answer) const {
    if (answer == 1) return 1;
    if (answer == 3 && !IsInputHandler(recordSet.GetParent()) &&
        (CanHandlerCopeWithChange(recordSet, false) || CanHandlerCopeWithChange(recordSet, true)))
        return 3;
    return 0;
}

int CCompareConfigurations::CheckHandlerChange(const nvlcfg::CSource& source, bool add) const {
    const RS& recordSet = source.GetParent();
    const IHcdConfigChangesAction* action = GetChangeAction(recordSet.GetParent());
    if (action == nullptr) return 0;
    return CheckHandlerChangeImpl(
        recordSet, action->CheckSourceChange(recordSet.GetName(), source.GetName(), add));
}

int CCompareConfigurations::CheckHandlerChange(const nvlcfg::CField& field, bool add) const {
    const RS& recordSet = field.GetParent();
    const IHcdConfigChangesAction* action = GetChangeAction(recordSet.GetParent());
    if (action == nullptr) return 0;
    return CheckHandlerChangeImpl(
        recordSet, action->CheckFieldChange(recordSet.GetName(), field.GetName(), add));
}

int CCompareConfigurations::CheckHandlerChange(const nvlcfg::CRecord& record, bool add) const {
    const RS& recordSet = record.GetParent();
    const IHcdConfigChangesAction* action = GetChangeAction(recordSet.GetParent());
    if (action == nullptr) return 0;
    const bool pageRecord = IsPageBased(recordSet) &&
                            !ReadBool(recordSet.Properties(), RSP::DynRecdBased, false);
    const int answer =
        pageRecord ? action->CheckPageRecordChanged(recordSet.GetName(), record.GetName(), add)
                   : action->CheckRecordChange(recordSet.GetName(), record.GetName(), add);
    return CheckHandlerChangeImpl(recordSet, answer);
}

int CCompareConfigurations::CheckRecordSetPropertyChangeImpl(const RS& recordSet,
                                                             int answer) const {
    if (answer == 1) return 1;
    if (answer == 2 && !IsInputHandler(recordSet.GetParent()) &&
        CanHandlerCopeWithChange(recordSet, false) && CanHandlerCopeWithChange(recordSet, true))
        return 2;
    return 0;
}

int CCompareConfigurations::CheckRecordSetPropertyChange(const RS& recordSet, unsigned int id,
                                                         const std::string& oldValue,
                                                         const std::string& newValue) {
    const IHcdConfigChangesAction* action = GetChangeAction(recordSet.GetParent());
    if (action == nullptr) return 0;
    int answer = 0;
    switch (id) {
        case RSP::PrivCfg: {
            const auto& p = recordSet.Properties();
            try {
                answer = action->CheckRecordSetPropertyChange(
                    oldValue, newValue, ReadInt(p, RSP::PageType, -1),
                    ReadBool(p, RSP::DynRecdBased, false), ReadBool(p, RSP::DynFldBased, false));
            } catch (const std::exception& e) {
                btl::LogErr(
                    "Serious error checking record set configuration change for record set [%s] "
                    "in handler [%s] - [%s].",
                    recordSet.GetName().c_str(), recordSet.GetParent().GetName().c_str(),
                    e.what());
                return 0;
            }
            break;
        }
        case RSP::PageStripping:
            answer = action->CheckRecordSetPageStripChange(oldValue, newValue);
            break;
        case RSP::PageFormatting:
            answer = action->CheckRecordSetPageFormatChange(oldValue, newValue);
            break;
        default:
            return 0;
    }
    return CheckRecordSetPropertyChangeImpl(recordSet, answer);
}

int CCompareConfigurations::CheckRecordSetPropertyChange(const RS& recordSet, unsigned int id,
                                                         std::int32_t oldValue,
                                                         std::int32_t newValue) {
    const IHcdConfigChangesAction* action = GetChangeAction(recordSet.GetParent());
    if (action == nullptr || id != RSP::MaxDynRecs) return 0;
    return CheckRecordSetPropertyChangeImpl(
        recordSet, action->CheckRecordSetMaxDynRecChange(oldValue, newValue));
}

int CCompareConfigurations::CheckFieldPropertyChangeImpl(const nvlcfg::CField& field,
                                                         int answer) const {
    const RS& recordSet = field.GetParent();
    if (answer == 1) return 1;
    if (answer == 2)
        return CheckHandlerChange(field, false) != 0 && CheckHandlerChange(field, true) != 0 ? 2
                                                                                              : 0;
    if (answer == 3 && !IsInputHandler(recordSet.GetParent()) &&
        CanHandlerCopeWithChange(recordSet, false) && CanHandlerCopeWithChange(recordSet, true))
        return 3;
    return 0;
}

int CCompareConfigurations::CheckFieldPropertyChange(const nvlcfg::CField& field, unsigned int id,
                                                     std::int32_t oldValue,
                                                     std::int32_t newValue) const {
    const RS& recordSet = field.GetParent();
    const IHcdConfigChangesAction* action = GetChangeAction(recordSet.GetParent());
    if (action == nullptr || id != nvlcfg::CField::Length) return 0;
    return CheckFieldPropertyChangeImpl(
        field, action->CheckFieldLengthChange(recordSet.GetName(), field.GetName(), oldValue,
                                              newValue));
}

int CCompareConfigurations::CheckFieldPropertyChange(const nvlcfg::CField& field, unsigned int id,
                                                     bool value) const {
    const RS& recordSet = field.GetParent();
    const IHcdConfigChangesAction* action = GetChangeAction(recordSet.GetParent());
    if (action == nullptr) return 0;
    if (id == nvlcfg::CField::Calculated)
        return CheckFieldPropertyChangeImpl(
            field, action->CheckFieldCalculatedChange(recordSet.GetName(), field.GetName(), value));
    if (id == nvlcfg::CField::Contributed)
        return CheckFieldPropertyChangeImpl(
            field,
            action->CheckFieldContributedChange(recordSet.GetName(), field.GetName(), value));
    return 0;
}

void CCompareConfigurations::MarkHandlerForRestart(const std::string& name) {
    // Every restart verdict stems from a change, though the comparison may stop before the
    // changed property is compared.
    m_differs = true;
    m_restarts.insert(name);
}
