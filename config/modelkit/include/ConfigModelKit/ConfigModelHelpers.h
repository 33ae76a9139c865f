#pragma once
// Free helpers over the configuration model: handler and record set classification, the input
// items a source refers to, private configuration blocks, handler types from the handler class
// definitions, and copying a configuration. No locks, no state between calls; the caller's
// thread.
//
// Handler classification reads the handler type word (rt_Type): a null word answers false.
// Classification and input resolution raise nvlcmn::CUnknownPropId for an item without the
// slot; record set classification answers false instead.
#include <PlexaroCore/Config.h>

#include <cstdint>

class CPrivateProperty;
class CPrivatePropertyXML;

bool IsInputHandler(const nvlcfg::CHandler& handler);
bool IsOutputHandler(const nvlcfg::CHandler& handler);
bool IsManagedProcess(const nvlcfg::CHandler& handler);
bool IsInputOrValueAddedHandler(const nvlcfg::CHandler& handler);
bool IsOutputOrValueAddedHandler(const nvlcfg::CHandler& handler);

// PageBased, DynamicPage, and DynRecdBased without DynamicPage or DynFldBased; a null, missing
// or differently typed property reads as false.
bool IsPageBased(const nvlcfg::CRecordSet& recordSet);
bool IsDynamicPageBased(const nvlcfg::CRecordSet& recordSet);
bool IsNormalDynamicRecordBased(const nvlcfg::CRecordSet& recordSet);

// The items of `config` that a source (and a mapping or field) names; null when a name is
// null or not found.
nvlcfg::CRecordSet* GetInputRecordSet(nvlcfg::CConfig& config, const nvlcfg::CSource& source);
nvlcfg::CRecord* GetInputRecord(nvlcfg::CConfig& config, const nvlcfg::CSource& source,
                                const nvlcfg::CSourceMapping& mapping);
nvlcfg::CField* GetInputField(nvlcfg::CConfig& config, const nvlcfg::CSource& source,
                              const nvlcfg::CField& field);

// Fill `bag` from the item's private configuration property `propertyId`; true when read. A
// null or empty handler or record set property gives an empty bag and true; a null record
// property gives false. Malformed XML and failed block checks give false.
bool GetHandlerProperty(const nvlcfg::CHandler& handler, std::uint32_t propertyId,
                        const CPrivatePropertyXML& schema, CPrivateProperty& bag);
bool GetRecordSetProperty(const nvlcfg::CRecordSet& recordSet, std::uint32_t propertyId,
                          const CPrivatePropertyXML& schema, CPrivateProperty& bag);
bool GetRecordProperty(const nvlcfg::CRecord& record, std::uint32_t propertyId,
                       const CPrivatePropertyXML& schema, CPrivateProperty& bag);

// Fills a null rt_Type from the handler's class definition (CHcdManager). True on success or
// when nothing had to be done; false (with an error line) for a null handler, an unknown class
// or a failure.
bool SetHandlerType(nvlcfg::CHandler* handler);
// SetHandlerType for every handler; true when all succeeded.
bool SetHandlerTypes(nvlcfg::CConfig* config);

// Adds every handler of `source`, with everything below it, to `target` (not emptied first),
// through a transaction. Run-time properties only with `includeRuntime`. False when the
// transaction could not be applied in full (the reason is logged; what was applied stays).
bool CopyConfiguration(const nvlcfg::CConfig* source, nvlcfg::CConfig* target, bool includeRuntime);

// Destroys the items that removals kept while deferred deletion was on: the handlers first,
// then per remaining handler its record sets, per record set its sources, fields and records,
// and per record its source mappings, each container's in the order of removal. Nothing for a
// null configuration or one without removed items.
void DoDeferredDeletion(nvlcfg::CConfig* config);
