#pragma once

// The work items of the Configuration Server. Each names its action by a fixed type ID and
// owns what it carries: texts by value, configuration transactions by pointer. The answering
// connection is a borrowed codec with the request ID being answered; a null codec means that
// nobody waits for an answer. The type IDs are internal to the process.

#include <PlexaroCore/ConfigXact.h>

#include <cstdint>
#include <memory>
#include <string>

#include "WorkItem.h"

namespace nvlcfg {
class CConfigProviderCodec;
class CConfigServerCodec;
}  // namespace nvlcfg

template <int32_t TypeId>
class TWorkItem : public IWorkItem {
public:
    static constexpr int32_t c_type = TypeId;
    int32_t GetType() const override { return TypeId; }
};

using XactPtr = std::unique_ptr<nvlcfg::CConfigXact>;

// The answering connection of a Configuration Tool request.
struct CGuiReply {
    nvlcfg::CConfigServerCodec* codec = nullptr;
    uint32_t requestId = 0;
};

// A Kernel or handler subscription.
struct CProviderSubscription {
    nvlcfg::CConfigProviderCodec* codec = nullptr;
    std::string name;
};

struct CWorkItemPopulateKernelInitial : TWorkItem<0> {
    CProviderSubscription subscription;
};
struct CWorkItemPopulateHandlerInitial : TWorkItem<1> {
    CProviderSubscription subscription;
};
struct CWorkItemRequestEditableConfig : TWorkItem<3> {
    CGuiReply reply;
    std::string user;
};
struct CWorkItemRequestActiveConfig : TWorkItem<4> {
    CGuiReply reply;
    int32_t flag = 0;
    std::string user;
    int32_t forEdit = 0;
};
struct CWorkItemReplaceConfig : TWorkItem<5> {
    CGuiReply reply;
    XactPtr xact;
    int32_t flag = 0;
    std::string user;
    std::string comment;
};
struct CWorkItemChangeConfig : TWorkItem<6> {
    CGuiReply reply;
    std::string version;
    XactPtr xact;
    int32_t flag = 0;
    std::string user;
    std::string comment;
};
struct CWorkItemFtolSendToPartner : TWorkItem<7> {};
struct CWorkItemFtolReplaceActiveConfiguration : TWorkItem<8> {
    uint32_t messageId = 0;
    XactPtr xact;
    std::string text;
};
struct CWorkItemFtolReplaceEditableConfiguration : TWorkItem<9> {
    uint32_t messageId = 0;
    XactPtr xact;
    int64_t applyTime = 0;  // seconds since 1970; the largest value for a manual apply
    std::string text;       // the user
    int32_t noScheduled = 0;  // 1: the partner has no scheduled configuration any more
};
struct CWorkItemFtolStateChangeFromShell : TWorkItem<10> {};
struct CWorkItemRequestReplaceEditableConfigWithActive : TWorkItem<11> {};
struct CWorkItemReplaceEditableConfigWithActive : TWorkItem<12> {
    XactPtr xact;
    std::string version;
};
struct CWorkItemReleaseLock : TWorkItem<13> {
    CGuiReply reply;  // null codec: the tool's connection closed
    int32_t takeLock = 0;
    std::string user;
};
struct CWorkItemRequestArchiveList : TWorkItem<15> {
    CGuiReply reply;
    std::string pattern;
};
struct CWorkItemChangeActiveConfig : TWorkItem<16> {
    CGuiReply reply;
    XactPtr change;
};
struct CWorkItemReplaceAndChangeEditableConfig : TWorkItem<17> {
    CGuiReply reply;
    XactPtr change;
    XactPtr activeCopy;
    std::string text;
};
struct CWorkItemApplyConfig : TWorkItem<18> {
    CGuiReply reply;
    int64_t applyTime = 0;
    XactPtr first;   // empty when posted
    XactPtr second;  // empty when posted
    std::string text;
    std::string user;
    std::string comment;
};
struct CWorkItemRequestActiveFile : TWorkItem<19> {
    CGuiReply reply;
    std::string path;
};
struct CWorkItemCancelScheduled : TWorkItem<20> {
    CGuiReply reply;
    XactPtr xact;  // may be null
    std::string user;
    std::string text;
};
struct CWorkItemRequestFtolSettings : TWorkItem<21> {
    CGuiReply reply;
};
struct CWorkItemApplyFtolSettings : TWorkItem<22> {
    CGuiReply reply;
    int32_t enabled = 0;
    int32_t primary = 0;
    std::string localServerName;
    std::string partnerAddress;
    uint32_t timeoutSeconds = 0;
};
struct CWorkItemUpdateStatusLock : TWorkItem<23> {
    int32_t locked = 0;
    std::string user;
};
struct CWorkItemUpdateStatusScheduledConfig : TWorkItem<24> {
    int64_t applyTime = 0;
    std::string name;
};
struct CWorkItemUpdatePassword : TWorkItem<25> {
    CGuiReply reply;  // null codec from the Status Tool
    int32_t sourceId = -1;
    std::string user;
    std::string salt;
    std::string passwordHash;
    std::string expiryDate;
    int32_t flag = 0;
    int32_t firstPass = 1;
    int32_t store = 0;
};
struct CWorkItemRequestChangeDetails : TWorkItem<26> {
    CGuiReply reply;
    XactPtr xact;
};
struct CWorkItemFtolRequestServerInfo : TWorkItem<30> {
    std::string text;
};
struct CWorkItemFtolServerInfo : TWorkItem<31> {
    std::string text;
};
struct CWorkItemFtolACKServerInfo : TWorkItem<32> {};
struct CWorkItemScheduledConfig : TWorkItem<33> {
    XactPtr xact;  // null when nothing is scheduled
    int64_t applyTime = 0;
    std::string user;
};
struct CWorkItemSendScheduledToActive : TWorkItem<34> {};
struct CWorkItemUpdateSecurityData : TWorkItem<35> {
    CGuiReply reply;
    std::string user;
    std::string settings;
};
struct CWorkItemUnsubscribeProvider : TWorkItem<36> {
    nvlcfg::CConfigProviderCodec* codec = nullptr;
};
