// Computing a record's derived fields with their formulas.

#include <HandlerFrame/DataTransport.h>

#include <Brantel/BTLLogging.h>
#include <PlexaroCore/DataModel.h>

#include <exception>

#include "CacheFieldDefStatus.h"
#include "CacheHandlerStatus.h"
#include "CacheRecordSetStatus.h"
#include "CacheRecordStatus.h"

namespace nvlhand::impl::dxp {

namespace {

bool HasBit(const btl::BTLBitVec& bits, std::uint64_t index) {
    return index < bits.Size() && bits.GetBit(static_cast<std::size_t>(index)) != 0;
}

}  // namespace

void CCacheRecordSetStatus::EvaluateDerivedFields(CCacheRecordStatus& recordCache,
                                                  const nvldata::utils::CUpdateTracker* tracker,
                                                  const btl::BTLBitVec* fields) {
    if (m_independent.empty() && m_dependent.empty()) return;
    CDataTransport& transport = m_handlerCache.GetTransport();
    const std::uint64_t layer = transport.GetInputLayer();
    nvldata::CRecord& record = recordCache.GetRecord();
    m_lookup.Begin(record, layer, &recordCache, tracker);
    for (const std::vector<CCacheFieldDefStatus*>* list : {&m_independent, &m_dependent}) {
        // A formula may not change the lists, but the loop does not rely on it.
        for (std::size_t i = 0; i < list->size(); ++i) {
            const CCacheFieldDefStatus& cache = *(*list)[i];
            const std::uint64_t id = cache.GetFieldDef().GetID();
            bool compute = false;
            if (tracker) {
                switch (cache.GetSchedule()) {
                    case CCacheFieldDefStatus::schedule_Record:
                        compute = true;
                        break;
                    case CCacheFieldDefStatus::schedule_Field:
                        compute = tracker->IsRecordFieldsDirty(
                            &record, const_cast<CCacheFieldDefStatus&>(cache).Dependencies());
                        break;
                    case CCacheFieldDefStatus::schedule_Initial:
                        compute = recordCache.IsInitial();
                        break;
                }
            }
            if (compute) {
                ComputeDerivedField(cache, record);
                record.GetField(id).SetValue(layer, m_result);
            } else if (fields && HasBit(*fields, id)) {
                ComputeDerivedField(cache, record);
                nvldata::CField& field = record.GetField(id);
                if (!(m_result == field.GetValue(layer))) field.SetValue(layer, m_result);
            }
        }
    }
}

void CCacheRecordSetStatus::ComputeDerivedField(const CCacheFieldDefStatus& cache,
                                                nvldata::CRecord& record) {
    CCacheCalcettaValueSet& values = m_lookup.Values();
    values.Clear();
    bool failed = false;
    bool cannotConvert = false;
    try {
        m_result.SetNull();
        nvldata::CValue& out = cache.GetExpression()->Evaluate(m_result, m_lookup);
        if (&out != &m_result) m_result = out;
    } catch (const nvl::calcetta::CannotConvert& e) {
        values.SetFailureCode(e.what());
        failed = cannotConvert = true;
    } catch (const nvl::calcetta::CalcettaException& e) {
        values.SetFailureCode(e.what());
        failed = true;
    } catch (...) {
        failed = true;
    }
    if (!failed) return;
    m_result.SetNull();
    const std::string details = values.Details();
    // An operand that is not there yet is expected while a record fills: debug only.
    if (cannotConvert && values.AnyMissingOrUnpopulated())
        btl::LogDbg("Derived field calculation failure in %s [%s] field [%s]. %s",
                    m_recordSet.GetName().c_str(), record.GetName().c_str(),
                    cache.GetFieldDef().GetName().c_str(), details.c_str());
    else
        btl::LogWarn("Derived field calculation failure in %s [%s] field [%s]. %s",
                     m_recordSet.GetName().c_str(), record.GetName().c_str(),
                     cache.GetFieldDef().GetName().c_str(), details.c_str());
}

}  // namespace nvlhand::impl::dxp
