#pragma once
// Shared steps of the dependency tracker's listeners: the cascade bracket, the input items a
// reference names, and writes to items the listeners were handed as constant references.
#include <PlexaroCore/Config.h>

#include <string>

#include "ConfigModelKit/ConfigModelHelpers.h"
#include "ConfigModelKit/DependencyTracker.h"

namespace tracking {

// Closes the bracket also when a change throws.
class CCascade {
public:
    explicit CCascade(CTrackerBase& owner) : m_owner(owner) { m_owner.BeginCascade(); }
    ~CCascade() { m_owner.EndCascade(); }
    CCascade(const CCascade&) = delete;
    CCascade& operator=(const CCascade&) = delete;

private:
    CTrackerBase& m_owner;
};

// The configuration's items are edited through the tracker, which watches a configuration
// it may change; notifications hand them over as constant references.
template <class T>
T& Edit(const T& item) {
    return const_cast<T&>(item);
}

template <class T>
void SetText(const T& item, unsigned int id, const std::string& value) {
    Edit(item).Properties().SetPropertyString(id, value, true);
}
template <class T>
void SetNull(const T& item, unsigned int id) {
    Edit(item).Properties().SetPropertyNull(id, true);
}

bool IsDynamic(const nvlcfg::CRecordSet& recordSet);
// A property's text, or empty when null.
template <class T>
std::string Text(const T& item, unsigned int id) {
    const auto& p = item.Properties();
    return p.IsPropertyNull(id) ? std::string() : p.GetPropertyString(id);
}
// Whether the previous value of the last edited property was null, and its text.
template <class T>
bool PreviousIsNull(const T& item) {
    return item.Properties().IsPrevPropertyNull();
}
template <class T>
const std::string& Previous(const T& item) {
    return item.Properties().GetPrevPropertyString();
}

const nvlcfg::CHandler* InputHandler(nvlcfg::CConfig& config, const nvlcfg::CSource& source);
const nvlcfg::CRecordSet* InputRecordSet(nvlcfg::CConfig& config, const nvlcfg::CSource& source);
const nvlcfg::CField* NamingField(nvlcfg::CConfig& config, const nvlcfg::CSource& source);
const nvlcfg::CRecord* InputRecord(nvlcfg::CConfig& config, const nvlcfg::CSource* source,
                                   const nvlcfg::CSourceMapping& mapping);
const nvlcfg::CField* InputField(nvlcfg::CConfig& config, const nvlcfg::CSource* source,
                                 const nvlcfg::CField& field);
// The source of its record set that a mapping or an output field names; null when none.
const nvlcfg::CSource* SourceOf(const nvlcfg::CSourceMapping& mapping);
const nvlcfg::CSource* SourceOf(const nvlcfg::CField& field);
// The same lookup, raising nvlcmn::CNotFoundException with the name when there is none.
const nvlcfg::CSource& SourceOrFail(const nvlcfg::CSourceMapping& mapping);

}  // namespace tracking
