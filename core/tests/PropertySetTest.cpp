#include <gtest/gtest.h>

#include <PlexaroCore/PropertySet.h>

#include <string>
#include <vector>

#include "ExceptionMessage.h"

using coretest::MessageOf;
using nvlcmn::TPropertySet;

namespace {

struct Owner;
using Set = TPropertySet<Owner>;

struct Owner {
    std::vector<unsigned> changes;
    std::string prevStringSeen;
    Set* set = nullptr;

private:
    friend Set;
    void PropertyChanged(unsigned id) {
        changes.push_back(id);
        if (set != nullptr && set->IsPrevValueEnabled() && !set->IsPrevPropertyNull() &&
            set->GetPrevProperty().type == nvlcmn::PT_XmlString)
            prevStringSeen = set->GetPrevPropertyString();
    }
};

enum Ids : unsigned { idLong, idBool, idString, idXml, idArray, idCount };

void Define(Set& set) {
    set.DefineProperty(idLong, nvlcmn::PT_Long);
    set.DefineProperty(idBool, nvlcmn::PT_Bool);
    set.DefineProperty(idString, nvlcmn::PT_String, true);
    set.DefineProperty(idXml, nvlcmn::PT_XmlString);
    set.DefineProperty(idArray, nvlcmn::PT_Array);
}

TEST(PropertySet, ChecksIdThenTypeThenNull) {
    Owner owner;
    Set set(owner, idCount);
    Define(set);
    set.SetPropertyBool(idBool, true, false);
    EXPECT_EQ(MessageOf<btl::BTLException>([&] { set.GetPropertyLong(idBool); }),
              "Incorrect Property Type");
    EXPECT_EQ(MessageOf<btl::BTLException>([&] { set.GetPropertyLong(idLong); }),
              "Null property value");
    EXPECT_EQ(MessageOf<btl::BTLException>([&] { set.GetPropertyLong(idCount); }),
              "Unknown Property Id");
    EXPECT_EQ(MessageOf<btl::BTLException>([&] { set.IsPropertyNull(idCount); }),
              "Unknown Property Id");
    EXPECT_EQ(MessageOf<btl::BTLException>([&] { set.GetPropertyType(idCount); }),
              "Unknown Property Id");
    EXPECT_EQ(MessageOf<btl::BTLException>([&] { set.SetPropertyLong(idString, 1, true); }),
              "Incorrect Property Type");
    EXPECT_EQ(MessageOf<btl::BTLException>([&] { set.GetPrevPropertyLong(); }),
              "Previous value support not enabled");
    EXPECT_EQ(MessageOf<btl::BTLException>([&] { set.DefineProperty(idCount, nvlcmn::PT_Long); }),
              "Unknown Property Id");
    EXPECT_TRUE(set.IsPropertyNull(idLong));
    EXPECT_EQ(set.GetPropertyType(idXml), nvlcmn::PT_XmlString);
    EXPECT_TRUE(set.GetPropertyFlag(idString));
    EXPECT_TRUE(owner.changes.empty());
}

TEST(PropertySet, EqualValuesChangeAndNotifyNothing) {
    Owner owner;
    Set set(owner, idCount, true);
    owner.set = &set;
    Define(set);
    set.SetPropertyLong(idLong, 7, true);
    set.SetPropertyLong(idLong, 9, true);
    EXPECT_EQ(set.GetPrevPropertyLong(), 7);
    set.SetPropertyLong(idLong, 9, true);  // unchanged: no notification, previous kept
    EXPECT_EQ(set.GetPrevPropertyLong(), 7);
    EXPECT_EQ(owner.changes, (std::vector<unsigned>{idLong, idLong}));

    // Strings of both string types; the previous text is readable during the notification only.
    set.SetPropertyString(idXml, "<a/>", true);
    set.SetPropertyString(idXml, "<b/>", true);
    EXPECT_EQ(owner.prevStringSeen, "<a/>");
    EXPECT_EQ(set.GetPrevPropertyString(), "");
    EXPECT_EQ(set.GetPropertyString(idXml), "<b/>");
}

TEST(PropertySet, ArraysAreSortedAndComparedAsSets) {
    Owner owner;
    Set set(owner, idCount);
    Define(set);
    const std::int32_t values[] = {9, 3, 7};
    set.SetPropertyArray(idArray, values, 3, true);
    std::uint64_t count = 0;
    const std::int32_t* stored = set.GetPropertyArray(idArray, count);
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(std::vector<std::int32_t>(stored, stored + count),
              (std::vector<std::int32_t>{3, 7, 9}));
    const std::int32_t same[] = {7, 9, 3};
    set.SetPropertyArray(idArray, same, 3, true);
    EXPECT_EQ(owner.changes.size(), 1u);
    set.SetPropertyArray(idArray, nullptr, 0, true);  // an empty array is a value
    EXPECT_FALSE(set.IsPropertyNull(idArray));
    set.GetPropertyArray(idArray, count);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(owner.changes.size(), 2u);
}

TEST(PropertySet, SetNullNotifiesOnceAndMarksChanged) {
    Owner owner;
    Set set(owner, idCount, true);
    Define(set);
    set.SetPropertyNull(idLong, true);  // null, not yet changed: marked and notified
    set.SetPropertyNull(idLong, true);  // null and changed: nothing
    EXPECT_EQ(owner.changes.size(), 1u);
    EXPECT_TRUE(set.IsPropertyChanged(idLong));

    set.SetPropertyString(idString, "text", false);
    set.SetPropertyNull(idString, true);
    EXPECT_TRUE(set.IsPropertyNull(idString));
    EXPECT_EQ(set.GetPrevPropertyString(), "text");
    EXPECT_EQ(owner.changes.size(), 2u);
    set.SetPropertyString(idString, "", false);
    EXPECT_EQ(set.GetPropertyString(idString), "");
}

TEST(PropertySet, CopyConfigPropertyToDataFollowsTheDataSlotType) {
    Owner cfgOwner, dataOwner;
    Set cfg(cfgOwner, idCount);
    Set data(dataOwner, idCount);
    Define(cfg);
    Define(data);
    cfg.SetPropertyLong(idLong, 5, false);
    nvlcmn::CopyConfigPropertyToData(cfg, idLong, data, idLong);
    EXPECT_EQ(data.GetPropertyLong(idLong), 5);
    cfg.SetPropertyString(idXml, "x", false);
    nvlcmn::CopyConfigPropertyToData(cfg, idXml, data, idString);
    EXPECT_EQ(data.GetPropertyString(idString), "x");
    const std::int32_t values[] = {2, 1};
    cfg.SetPropertyArray(idArray, values, 2, false);
    nvlcmn::CopyConfigPropertyToData(cfg, idArray, data, idArray);
    std::uint64_t count = 0;
    EXPECT_EQ(data.GetPropertyArray(idArray, count)[0], 1);
    nvlcmn::CopyConfigPropertyToData(cfg, idBool, data, idLong);  // null copies as null
    EXPECT_TRUE(data.IsPropertyNull(idLong));
    EXPECT_EQ(dataOwner.changes, (std::vector<unsigned>{idLong, idString, idArray, idLong}));
    EXPECT_THROW(nvlcmn::CopyConfigPropertyToData(cfg, idLong, data, idBool),
                 nvlcmn::CIncorrectPropType);
}

}  // namespace
