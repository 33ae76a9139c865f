// The interested-handler cache on a live data model: built on demand from every record set of
// the handler, rebuilt after invalidation, and a failed build answers false and is retried.

#include "IntHandCache.h"

#include <PlexaroCore/DataModel.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

using nvlhand::impl::CIntHandCache;

void SetHandlers(nvldata::CRecordSet& recordSet, const std::vector<std::int32_t>& ids) {
    nvldata::CScopedDataXact scope(recordSet.GetData(), nvldata::CDataXactInfo::type_ConfigChange);
    recordSet.Properties().SetPropertyArray(nvldata::CRecordSet::prop_InterestedHandlers,
                                            ids.data(), ids.size(), true);
}

TEST(IntHandCache, UnionOfTheRecordSetsOfThisHandlerOnly) {
    nvldata::CData data{true};
    nvldata::CHandler& in = data.Handlers().Add("In");
    nvldata::CHandler& other = data.Handlers().Add("Other");
    SetHandlers(in.RecordSets().Add("A"), {2});
    nvldata::CRecordSet& b = in.RecordSets().Add("B");
    SetHandlers(b, {3, 4});
    SetHandlers(other.RecordSets().Add("C"), {5});

    CIntHandCache cache(data, "In");
    EXPECT_FALSE(cache.IsBuilt());
    for (std::int32_t id : {2, 3, 4}) EXPECT_TRUE(cache.IsInterested(id)) << id;
    for (std::int32_t id : {1, 5}) EXPECT_FALSE(cache.IsInterested(id)) << id;
    EXPECT_TRUE(cache.IsBuilt());

    SetHandlers(b, {6});
    EXPECT_TRUE(cache.IsInterested(3));  // still the cached set
    cache.Invalidate();
    EXPECT_FALSE(cache.IsInterested(3));
    EXPECT_TRUE(cache.IsInterested(6));
}

TEST(IntHandCache, FailedBuildAnswersFalseAndIsRetried) {
    nvldata::CData data{true};
    CIntHandCache cache(data, "In");
    EXPECT_FALSE(cache.IsInterested(2));
    EXPECT_FALSE(cache.IsBuilt());
    SetHandlers(data.Handlers().Add("In").RecordSets().Add("A"), {2});
    EXPECT_TRUE(cache.IsInterested(2));
}

}  // namespace
