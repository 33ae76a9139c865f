#pragma once

// The property IDs of the configuration items that the configuration file carries, by the
// names this library uses for them.

namespace xcfgprop {

namespace handler {
inline constexpr unsigned kPartition = 0;
inline constexpr unsigned kComment = 1;
inline constexpr unsigned kClass = 3;
inline constexpr unsigned kFiltering = 17;
inline constexpr unsigned kDelayedPageImages = 21;
}  // namespace handler

namespace recordset {
inline constexpr unsigned kComment = 1;
inline constexpr unsigned kPageBased = 2;
inline constexpr unsigned kDynRecdBased = 3;
inline constexpr unsigned kDRNameSourceField = 5;
inline constexpr unsigned kMaxDynRecs = 7;
inline constexpr unsigned kPageType = 12;
inline constexpr unsigned kDynFldBased = 16;
inline constexpr unsigned kPageBuildBased = 19;
inline constexpr unsigned kDynamicPage = 22;
inline constexpr unsigned kFiltering = 23;
}  // namespace recordset

namespace source {
inline constexpr unsigned kComment = 0;
inline constexpr unsigned kHandler = 1;
inline constexpr unsigned kRecordSet = 2;
inline constexpr unsigned kDRNameSourceField = 3;
}  // namespace source

namespace field {
inline constexpr unsigned kComment = 0;
inline constexpr unsigned kLength = 1;
inline constexpr unsigned kRow = 2;
inline constexpr unsigned kCol = 3;
inline constexpr unsigned kSource = 4;
inline constexpr unsigned kSourceField = 5;
inline constexpr unsigned kCalculated = 6;
inline constexpr unsigned kFormattingStyle = 7;
inline constexpr unsigned kAlignment = 8;
inline constexpr unsigned kScaleFactor = 9;
inline constexpr unsigned kContributed = 11;
inline constexpr unsigned kFormula = 12;
inline constexpr unsigned kMappedFormat = 16;
inline constexpr unsigned kDerivedSchedule = 17;
inline constexpr unsigned kHistorySize = 18;
}  // namespace field

namespace record {
inline constexpr unsigned kComment = 0;
inline constexpr unsigned kStaticText = 1;
inline constexpr unsigned kPageBuilder = 4;
}  // namespace record

namespace mapping {
inline constexpr unsigned kRecord = 1;
}  // namespace mapping

}  // namespace xcfgprop
