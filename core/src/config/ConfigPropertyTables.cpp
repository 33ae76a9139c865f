#include "ConfigPropertyTables.h"

namespace nvlcfg::detail {

namespace {

using nvlcmn::PT_Array;
using nvlcmn::PT_Bool;
using nvlcmn::PT_Long;
using nvlcmn::PT_String;
using nvlcmn::PT_XmlString;

constexpr PropDef c_handler[] = {
    {0, "Partition", PT_String, false, AF_String},
    {1, "Comment", PT_String, false, AF_String},
    {2, "rt_Type", PT_Long, true, AF_Long},
    {3, "Class", PT_String, false, AF_String},
    {4, "PrivCfg", PT_XmlString, false, AF_ValueSet},
    {5, "rt_HandId", PT_Long, true, AF_Long},
    {6, "OutputGate", PT_XmlString, false, AF_String},
    {7, "ScheduledRestart", PT_XmlString, false, AF_String},
    {8, "MappedStrings", PT_XmlString, false, AF_String},
    {9, "ChainImport", PT_XmlString, false, AF_String},
    {10, "PageFormatting", PT_XmlString, false, AF_String},
    {11, "TradeCapture", PT_XmlString, false, AF_String},
    {13, "PersistData", PT_XmlString, false, AF_String},
    {17, "Filtering", PT_Long, false, AF_Long},
    {18, "FtolBasePort", PT_Long, true, AF_None},
    {19, "FtolAllocatedPorts", PT_Long, true, AF_None},
    {20, "ComponentFailover", PT_XmlString, false, AF_String},
    {21, "DelayedPageImages", PT_Bool, false, AF_Bool},
    {22, "VPI", PT_XmlString, false, AF_Xml},
    {23, "FullTick", PT_XmlString, false, AF_Xml},
};

constexpr PropDef c_recordSet[] = {
    {0, "Partition", PT_Long, false, AF_Long},
    {1, "Comment", PT_String, false, AF_String},
    {2, "PageBased", PT_Bool, false, AF_Bool},
    {3, "DynRecdBased", PT_Bool, false, AF_Bool},
    {4, "PrivCfg", PT_XmlString, false, AF_ValueSet},
    {5, "DRNameSourceField", PT_String, false, AF_String},
    {6, "rt_RecSetId", PT_Long, true, AF_Long},
    {7, "MaxDynRecs", PT_Long, false, AF_Long},
    {8, "OutputControl", PT_XmlString, false, AF_String},
    {9, "PageStripping", PT_XmlString, false, AF_String},
    {10, "PageFormatting", PT_XmlString, false, AF_String},
    {11, "ChainFileImport", PT_XmlString, false, AF_String},
    {12, "PageType", PT_Long, false, AF_Long},
    {13, "rt_PageWidth", PT_Long, true, AF_Long},
    {14, "rt_PageHeight", PT_Long, true, AF_Long},
    {15, "Validation", PT_XmlString, false, AF_String},
    {16, "DynFldBased", PT_Bool, false, AF_None},
    {17, "rt_Handlers", PT_Array, true, AF_None},
    {18, "Residual", PT_XmlString, false, AF_String},
    {19, "PageBuildBased", PT_Bool, false, AF_Bool},
    {20, "PageBuildCfg", PT_XmlString, false, AF_String},
    {21, "OutputGate", PT_XmlString, false, AF_String},
    {22, "DynamicPage", PT_Bool, false, AF_None},
    {23, "Filtering", PT_Long, false, AF_Long},
};

constexpr PropDef c_field[] = {
    {0, "Comment", PT_String, false, AF_String},
    {1, "Length", PT_Long, false, AF_Long},
    {2, "Row", PT_Long, false, AF_Long},
    {3, "Col", PT_Long, false, AF_Long},
    {4, "Source", PT_String, false, AF_String},
    {5, "SourceField", PT_String, false, AF_String},
    {6, "Calculated", PT_Bool, false, AF_Bool},
    {7, "FormattingStyle", PT_String, false, AF_String},
    {8, "Alignment", PT_String, false, AF_String},
    {9, "ScaleFactor", PT_Long, false, AF_Long},
    {10, "rt_Handlers", PT_Array, true, AF_None},
    {11, "Contributed", PT_Bool, false, AF_Bool},
    {12, "Formula", PT_String, false, AF_String},
    {13, "rt_SourceLength", PT_Long, true, AF_Long},
    {14, "rt_SourceRow", PT_Long, true, AF_Long},
    {15, "rt_SourceCol", PT_Long, true, AF_Long},
    {16, "MappedFormat", PT_String, false, AF_String},
    {17, "DerivedSchedule", PT_String, false, AF_String},
    {18, "HistorySize", PT_Long, false, AF_Long},
    {19, "rt_Deleted", PT_Bool, true, AF_None},
    {20, "rt_OutputFormatting", PT_Bool, true, AF_None},
};

constexpr PropDef c_record[] = {
    {0, "Comment", PT_String, false, AF_String},
    {1, "StaticText", PT_XmlString, false, AF_String},
    {2, "rt_Handlers", PT_Array, true, AF_None},
    {3, "rt_Deleted", PT_Bool, true, AF_None},
    {4, "PageBuilder", PT_XmlString, false, AF_None},
};

constexpr PropDef c_source[] = {
    {0, "Comment", PT_String, false, AF_String},
    {1, "Handler", PT_String, false, AF_String},
    {2, "RecordSet", PT_String, false, AF_String},
    {3, "DRNameSourceField", PT_String, false, AF_None},
};

constexpr PropDef c_sourceMapping[] = {
    {0, "Comment", PT_String, false, AF_String},
    {1, "Record", PT_String, false, AF_String},
};

template <std::size_t N>
constexpr PropTable Table(const PropDef (&defs)[N], std::size_t slots) {
    return PropTable{defs, N, slots};
}

}  // namespace

const PropTable& HandlerProps() {
    static constexpr PropTable table = Table(c_handler, 24);
    return table;
}
const PropTable& RecordSetProps() {
    static constexpr PropTable table = Table(c_recordSet, 24);
    return table;
}
const PropTable& FieldProps() {
    static constexpr PropTable table = Table(c_field, 21);
    return table;
}
const PropTable& RecordProps() {
    static constexpr PropTable table = Table(c_record, 5);
    return table;
}
const PropTable& SourceProps() {
    static constexpr PropTable table = Table(c_source, 4);
    return table;
}
const PropTable& SourceMappingProps() {
    static constexpr PropTable table = Table(c_sourceMapping, 2);
    return table;
}

}  // namespace nvlcfg::detail
