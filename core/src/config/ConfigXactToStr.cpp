#include <PlexaroCore/ConfigXactToStr.h>

#include <ostream>

namespace nvlcfg {

namespace {

const char* EntityName(Entity entity) {
    switch (entity) {
        case Config:
            return "Config";
        case Handler:
            return "Handler";
        case RecordSet:
            return "RecordSet";
        case Source:
            return "Source";
        case Field:
            return "Field";
        case Record:
            return "Record";
        case SourceMapping:
            return "SourceMapping";
    }
    return "";
}

struct Name {
    unsigned int id;
    const char* name;
};

constexpr Name c_config[] = {{0, "Comment"}};
constexpr Name c_handler[] = {
    {0, "Partition"},     {1, "Comment"},     {2, "rt_Type"},         {3, "Class"},
    {4, "PrivCfg"},       {5, "rt_HandId"},   {6, "OutputGate"},      {7, "ScheduledRestart"},
    {8, "MappedStrings"}, {9, "ChainImport"}, {10, "PageFormatting"}, {11, "TradeCapture"},
    {13, "PersistData"},
};
constexpr Name c_recordSet[] = {
    {0, "Partition"},     {1, "Comment"},           {2, "PageBased"},       {3, "DynRecdBased"},
    {4, "PrivCfg"},       {5, "DRNameSourceField"}, {6, "rt_RecSetId"},     {7, "MaxDynRecs"},
    {8, "OutputControl"}, {9, "PageStripping"},     {10, "PageFormatting"}, {11, "ChainFileImport"},
    {12, "PageType"},     {13, "rt_PageWidth"},     {14, "rt_PageHeight"},  {15, "Validation"},
    {18, "Residual"},     {19, "PageBuildBased"},   {20, "PageBuildCfg"},   {21, "OutputGate"},
};
constexpr Name c_source[] = {
    {0, "Comment"}, {1, "Handler"}, {2, "RecordSet"}, {3, "DRNameSourceField"}};
constexpr Name c_field[] = {
    {0, "Comment"},       {1, "Length"},           {2, "Row"},           {3, "Col"},
    {4, "Source"},        {5, "SourceField"},      {6, "Calculated"},    {7, "FormattingStyle"},
    {8, "Alignment"},     {9, "ScaleFactor"},      {10, "rt_Handlers"},  {11, "Contributed"},
    {12, "Formula"},      {13, "rt_SourceLength"}, {14, "rt_SourceRow"}, {15, "rt_SourceCol"},
    {16, "MappedFormat"}, {17, "DerivedSchedule"}, {18, "HistorySize"},
};
constexpr Name c_record[] = {{0, "Comment"}, {1, "StaticText"}, {2, "rt_Handlers"}};
constexpr Name c_sourceMapping[] = {{0, "Comment"}, {1, "Record"}};

template <std::size_t N>
const char* Lookup(const Name (&names)[N], unsigned int id) {
    for (const Name& n : names) {
        if (n.id == id) return n.name;
    }
    return nullptr;
}

}  // namespace

void CConfigXactToStr::Indent() {
    for (std::size_t i = 0; i < m_open.size(); ++i) m_out << '\t';
}

void CConfigXactToStr::EndLine() {
    m_out << '\n' << std::flush;
}

void CConfigXactToStr::PropertyName(unsigned int id) {
    if (m_open.empty()) return;
    const char* name = nullptr;
    switch (m_open.back().entity) {
        case Config:
            name = Lookup(c_config, id);
            break;
        case Handler:
            name = Lookup(c_handler, id);
            break;
        case RecordSet:
            name = Lookup(c_recordSet, id);
            break;
        case Source:
            name = Lookup(c_source, id);
            break;
        case Field:
            name = Lookup(c_field, id);
            break;
        case Record:
            name = Lookup(c_record, id);
            break;
        case SourceMapping:
            name = Lookup(c_sourceMapping, id);
            break;
        default:
            return;
    }
    if (name != nullptr) {
        m_out << name;
    } else {
        m_out << id;
    }
}

void CConfigXactToStr::OnXactBegin() {
    m_out << ".: Config Xact :.";
    EndLine();
}

void CConfigXactToStr::OnBeginAdd(Entity entity, const std::string& name) {
    Indent();
    m_out << "<add entity=" << EntityName(entity) << " name=" << name << ">";
    EndLine();
    m_open.push_back({entity, true});
}

void CConfigXactToStr::OnBeginEdit(Entity entity, const std::string& name) {
    Indent();
    m_out << "<edit entity=" << EntityName(entity) << " name=" << name << ">";
    EndLine();
    m_open.push_back({entity, false});
}

void CConfigXactToStr::OnEndEdit() {
    // A close with nothing open (a damaged transaction) is written at the outermost level.
    Open closed{Config, false};
    if (!m_open.empty()) {
        closed = m_open.back();
        m_open.pop_back();
    }
    Indent();
    m_out << (closed.added ? "</add " : "</edit ") << EntityName(closed.entity) << ">";
    EndLine();
}

void CConfigXactToStr::OnEditProperty(unsigned int id, const std::vector<std::int32_t>& values) {
    Indent();
    m_out << "<editprop_v pid=";
    PropertyName(id);
    m_out << " ";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i != 0) m_out << ",";
        m_out << "value=" << values[i];
    }
    m_out << ">";
    EndLine();
}

void CConfigXactToStr::OnEditProperty(unsigned int id, const std::string& value) {
    Indent();
    m_out << "<editprop_s pid=";
    PropertyName(id);
    m_out << " value=" << value.substr(0, 32) << ">";
    EndLine();
}

void CConfigXactToStr::OnEditProperty(unsigned int id, bool value) {
    Indent();
    m_out << "<editprop_f pid=";
    PropertyName(id);
    m_out << " value=" << (value ? "true" : "false") << ">";
    EndLine();
}

void CConfigXactToStr::OnEditProperty(unsigned int id, std::int32_t value) {
    Indent();
    m_out << "<editprop_l pid=";
    PropertyName(id);
    m_out << " value=" << value << ">";
    EndLine();
}

void CConfigXactToStr::OnEditPropertyNull(unsigned int id) {
    Indent();
    m_out << "<editprop_0 pid=";
    PropertyName(id);
    m_out << " value=null>";
    EndLine();
}

void CConfigXactToStr::OnRemove(Entity entity, const std::string& name) {
    Indent();
    m_out << "<remove entity=" << EntityName(entity) << " name=" << name << ">";
    EndLine();
}

}  // namespace nvlcfg
