// Derived fields are ordered so that each is computed after the derived fields it reads; a
// circular dependency disables the later field of the pair.

#include <gtest/gtest.h>

#include "CacheFieldDefStatus.h"
#include "TransportTestSupport.h"

namespace dxptest {
namespace {

using Strings = std::vector<std::string>;
using nvlhand::impl::dxp::CCacheFieldDefStatus;

struct DerivedPipeline : Pipeline {
    CCacheFieldDefStatus& Derive(const std::string& name, const std::string& formula) {
        nvldata::CFieldDef* fieldDef = recordSet->FieldDefs().FindByName(name);
        if (!fieldDef) fieldDef = &recordSet->FieldDefs().Add(name);
        CCacheFieldDefStatus& cache = *transport.FieldDefCacheOf(*fieldDef);
        cache.SetCalculated(true);
        cache.SetFormula(formula);
        return cache;
    }
    static Strings Names(const std::vector<CCacheFieldDefStatus*>& list) {
        Strings out;
        for (const CCacheFieldDefStatus* cache : list) out.push_back(cache->GetFieldDef().GetName());
        return out;
    }
};

TEST(DerivedFieldOrder, FieldsComeAfterTheDerivedFieldsTheyRead) {
    DerivedPipeline p;
    p.Derive("W", "F0 + 1");
    p.Derive("X", "Z + 1");
    p.Derive("Y", "W + 1");
    p.Derive("Z", "Y + F1");
    p.Derive("C", "2");
    p.SetCache().RebuildDerivedFieldOrder();
    EXPECT_EQ(DerivedPipeline::Names(p.SetCache().GetIndependentFields()), (Strings{"W", "C"}));
    EXPECT_EQ(DerivedPipeline::Names(p.SetCache().GetDependentFields()), (Strings{"Y", "Z", "X"}));
    EXPECT_TRUE(p.SetCache().GetUnresolvedFields().empty());
    EXPECT_TRUE(p.log.Errors().empty());
    // A constant formula scheduled per field is computed once, on the first update.
    EXPECT_EQ(p.transport.FieldDefCacheOf(p.recordSet->FieldDefs().GetByName("C"))->GetSchedule(),
              CCacheFieldDefStatus::schedule_Initial);
}

TEST(DerivedFieldOrder, ACircularPairDisablesTheLaterFieldWithOneErrorLine) {
    DerivedPipeline p;
    p.Derive("B0", "F0");
    p.Derive("A", "B + B0");
    p.Derive("B", "A + B0");
    p.SetCache().RebuildDerivedFieldOrder();
    EXPECT_EQ(DerivedPipeline::Names(p.SetCache().GetDependentFields()), (Strings{"A"}));
    EXPECT_EQ(DerivedPipeline::Names(p.SetCache().GetUnresolvedFields()), (Strings{"B"}));
    EXPECT_EQ(p.log.Errors(),
              (Strings{"Derived Field Specification has circular dependency Record set 'RS' "
                       "Field 'A' and 'B' Derived field 'B' has been disabled"}));
}

TEST(DerivedFieldOrder, FormulasAndSchedulesFollowTheirSettings) {
    DerivedPipeline p;
    CCacheFieldDefStatus& bad = p.Derive("BAD", "1 +");
    EXPECT_FALSE(bad.IsDerived());
    EXPECT_EQ(p.log.Count(btl::LOG_LEVEL_ERROR, "Failed to compile Calcetta expression '1 +'"), 1);
    CCacheFieldDefStatus& good = p.Derive("GOOD", "F0 * 2");
    good.SetFormula("F1 * 2");  // edited again: listed once
    p.SetCache().RebuildDerivedFieldOrder();
    EXPECT_EQ(DerivedPipeline::Names(p.SetCache().GetIndependentFields()), (Strings{"GOOD"}));
    good.SetFormula("");
    EXPECT_FALSE(good.IsDerived());
    p.SetCache().RebuildDerivedFieldOrder();
    EXPECT_TRUE(p.SetCache().GetIndependentFields().empty());

    for (const auto& [text, expected] :
         std::vector<std::pair<const char*, CCacheFieldDefStatus::ESchedule>>{
             {"record", CCacheFieldDefStatus::schedule_Record},
             {"ALWAYS", CCacheFieldDefStatus::schedule_Record},
             {"Initial", CCacheFieldDefStatus::schedule_Initial},
             {"", CCacheFieldDefStatus::schedule_Initial},
             {"FIELD", CCacheFieldDefStatus::schedule_Field}}) {
        good.SetSchedule(text);
        EXPECT_EQ(good.GetSchedule(), expected) << text;
    }
    // A removed field definition leaves no reference behind.
    p.Derive("GONE", "F0");
    p.recordSet->FieldDefs().Remove("GONE");
    p.SetCache().RebuildDerivedFieldOrder();
    EXPECT_TRUE(p.SetCache().GetIndependentFields().empty());
}

}  // namespace
}  // namespace dxptest
