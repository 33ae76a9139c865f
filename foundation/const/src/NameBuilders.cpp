// The getters that build a name from an argument, and the lists filled on first use.

#include <algorithm>
#include <mutex>

#include "Brantel/BTLStringUtils.h"
#include "ParameterTable.h"
#include "PlexaroConst/NvlConst.h"

namespace nvlconst {

namespace {

std::string FormatId(const std::string& format, int32_t id) {
    std::string text;
    btl::FormatString(text, format.c_str(), id);
    return text;
}

constexpr const char* kQueueSizeValuePrefix = "MsgDriverQueueSize_";
constexpr const char* kKernelEpSuffixes[] = {"Handler_Data",    "Handler_StsData",
                                             "Handler_StsCtrl", "Status_StsData",
                                             "Status_StsCtrl",  "Handler_Feedback"};
constexpr const char* kStsSvrEpSuffixes[] = {"Status_Internal", "Status_External",
                                             "Logging_Internal", "Logging_External"};

template <size_t N>
std::string QueueSizeValueName(const char* const (&suffixes)[N], int member) {
    if (member < 0 || static_cast<size_t>(member) >= N) return {};
    return std::string(kQueueSizeValuePrefix) + suffixes[member];
}

const std::vector<std::string>& FillOnce(std::vector<std::string>& list,
                                         std::initializer_list<const char*> items) {
    CParameterTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    if (list.empty()) list.assign(items.begin(), items.end());
    return list;
}

}  // namespace

std::string GetHandlerRegKey(const std::string& handlerName) {
    // '\' separates key names in a key path: turned into '/', the name stays one key.
    std::string name = handlerName;
    std::replace(name.begin(), name.end(), '\\', '/');
    return Table().handlersKey + "\\" + name;
}

std::string GetKernelHandlerDataAddress(int32_t handlerId) {
    return FormatId(Table().kHandlerDataAddressFormat, handlerId);
}

std::string GetKernelHandlerStatusAddress(int32_t handlerId) {
    return FormatId(Table().kHandlerStatusAddressFormat, handlerId);
}

std::string GetKernelHandlerControlAddress(int32_t handlerId) {
    return FormatId(Table().kHandlerControlAddressFormat, handlerId);
}

std::string GetKernelHandlerFeedbackAddress(int32_t handlerId) {
    return FormatId(Table().kHandlerFeedbackAddressFormat, handlerId);
}

std::string GetKernelRegValueMsgDriverQueueSize(EKernelEpType type) {
    return QueueSizeValueName(kKernelEpSuffixes, static_cast<int>(type));
}

std::string GetStatusServerRegValueMsgDriverQueueSize(EStsSvrEpType type) {
    return QueueSizeValueName(kStsSvrEpSuffixes, static_cast<int>(type));
}

void BuildHandlerPageRowFieldName(int32_t row, std::string& out) {
    out = FormatId(Table().pageRowFieldNameFormat, row);
}

void BuildHandlerChainLinkFieldName(int32_t link, std::string& out) {
    btl::FormatString(out, "LINK_%d", link);
}

void GetHandlerPageRowFieldPrefixes(std::vector<std::string>& out) {
    out.clear();
    out.insert(out.end(), {"ROW", "ROW_", "ROW64_", "ROW80_"});
}

const std::vector<std::string>& GetValidFieldAlignments() {
    return FillOnce(Table().validFieldAlignments, {"L", "R"});
}

const std::vector<std::string>& GetValidFieldRecalculations() {
    return FillOnce(Table().validFieldRecalculations, {"Field", "Record"});
}

}  // namespace nvlconst
