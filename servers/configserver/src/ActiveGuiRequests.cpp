#include "ActiveGuiRequests.h"

#include <Brantel/BTLLogging.h>
#include <Brantel/BTLNumeric.h>
#include <Brantel/BTLStringUtils.h>
#include <ConfigModelKit/ConfigEnumToXact.h>
#include <PlexaroCore/Config.h>
#include <PlexaroCore/ConfigEditorCodecs.h>
#include <PlexaroCore/ConfigXact.h>
#include <UserAdmin/UserConfig.h>
#include <XmlConfigStore/XmlConfigStore.h>
#include <XmlConfigStore/XmlConfigStoreException.h>

#include <filesystem>
#include <list>
#include <map>
#include <system_error>

#include "ConfigFiles.h"
#include "ConfigServerConnections.h"
#include "ConfigService.h"
#include "HCDLookupImpl.h"
#include "WorkItems.h"

namespace activegui {

namespace {

namespace fs = std::filesystem;

constexpr int32_t c_noActiveConfig = 2;
constexpr int32_t c_fileNotLoaded = 9;

void Refuse(const CGuiReply& reply, int32_t code, const std::string& text) {
    if (reply.codec == nullptr) return;
    reply.codec->Failure(static_cast<int32_t>(reply.requestId),
                         static_cast<nvlcfg::EditorFailureCode>(code), text);
}

std::unique_ptr<nvlcfg::CConfigXact> WholeXact(nvlcfg::CConfig& config, bool includeRuntime) {
    auto xact = std::make_unique<nvlcfg::CConfigXact>();
    CConfigEnumToXact writer(*xact, includeRuntime, false);
    nvlcfg::CConfigEnumParams params(writer);
    params.SetType(nvlcfg::CConfigEnumParams::WholeConfig);
    config.Enumerate(params);
    writer.Close();
    return xact;
}

// The whole user file as text when `user` is a security administrator; empty otherwise.
bool UsersForAdministrator(const std::string& user, std::string& text) {
    nvl::permissions::edit::CUserConfig users(false);
    if (!users.ReadFile()) return false;
    const auto entry = users.GetUser(user);
    if (!entry || !entry->HasRole(nvl::permissions::eRoleSecurityAdministrator, nullptr))
        return false;
    users.WriteString(text);
    return true;
}

}  // namespace

std::unique_ptr<nvlcfg::CConfigXact> ToGuiXact(nvlcfg::CConfig& config,
                                               const std::string* withUsers) {
    auto xact = WholeXact(config, false);
    if (withUsers != nullptr) xact->EditProperty(nvlcfg::CConfig::rt_UserAdmin, *withUsers);
    xact->EndEdit(nvlcfg::Config);
    return xact;
}

void SendToGui(nvlcfg::CConfig* config, const std::string& version,
               const CWorkItemRequestActiveConfig& item) {
    btl::LogMsg("Active configuration received request for active configuration");
    if (config == nullptr) {
        btl::LogErr("Request for active config before config loaded.");
        Refuse(item.reply, c_noActiveConfig, "No active config loaded.");
        return;
    }
    std::string users;
    const bool withUsers = UsersForAdministrator(item.user, users);
    config->Properties().SetPropertyNull(nvlcfg::CConfig::rt_UserAdmin, false);
    const auto xact = ToGuiXact(*config, withUsers ? &users : nullptr);
    btl::LogMsg("Sending active configuration to gui");
    if (item.reply.codec != nullptr)
        item.reply.codec->ConfigurationDetails(static_cast<int32_t>(item.reply.requestId), version,
                                               *xact);
}

void SendToEditable(nvlcfg::CConfig* config, const std::string& version) {
    if (config == nullptr) return;
    IWorkItemPoster* editable = CServerState::Instance().GetEditableConfiguration();
    if (editable == nullptr) return;
    config->Properties().SetPropertyNull(nvlcfg::CConfig::rt_UserAdmin, false);
    auto item = std::make_unique<CWorkItemReplaceEditableConfigWithActive>();
    item->xact = WholeXact(*config, true);
    item->version = version;
    btl::LogInfo("Sending active configuration to editable configuration.");
    editable->PostWorkItem(std::move(item));
}

void OnChangeRequest(nvlcfg::CConfig* config, const std::string& version,
                     CWorkItemChangeActiveConfig& item) {
    btl::LogMsg("Active configuration received change request.");
    if (config == nullptr) {
        btl::LogErr("Request for active config before config loaded.");
        Refuse(item.reply, c_noActiveConfig, "No active config loaded.");
        return;
    }
    IWorkItemPoster* editable = CServerState::Instance().GetEditableConfiguration();
    if (editable == nullptr) return;
    config->Properties().SetPropertyNull(nvlcfg::CConfig::rt_UserAdmin, false);
    auto answer = std::make_unique<CWorkItemReplaceAndChangeEditableConfig>();
    answer->reply = item.reply;
    answer->change = std::move(item.change);
    answer->activeCopy = ToGuiXact(*config, nullptr);
    answer->text = version;
    btl::LogMsg("Active config sending replace and change message to editable config");
    editable->PostWorkItem(std::move(answer));
}

void OnCancelScheduled(nvlcfg::CConfig* config, const std::string& version,
                       const CWorkItemCancelScheduled& item) {
    btl::LogMsg(
        "Active configuration received message to cancel scheduled configuration.\nSending "
        "active config to editable.");
    if (config == nullptr) {
        btl::LogErr("Request for active config before config loaded.");
        Refuse(item.reply, c_noActiveConfig, "No active config loaded.");
        return;
    }
    IWorkItemPoster* editable = CServerState::Instance().GetEditableConfiguration();
    if (editable == nullptr) return;
    config->Properties().SetPropertyNull(nvlcfg::CConfig::rt_UserAdmin, false);
    auto answer = std::make_unique<CWorkItemCancelScheduled>();
    answer->reply = item.reply;
    answer->xact = ToGuiXact(*config, nullptr);
    answer->user = item.user;
    answer->text = version;
    editable->PostWorkItem(std::move(answer));
}

void SendArchiveList(const CConfigFiles& files, const CWorkItemRequestArchiveList& item) {
    std::map<std::string, std::string> comments;
    files.ReadComments(comments, true);
    // The pattern is "<folder>/*<extension>".
    const size_t star = item.pattern.rfind("/*");
    const std::string folder =
        star == std::string::npos ? item.pattern : item.pattern.substr(0, star);
    const std::string extension =
        star == std::string::npos ? std::string() : item.pattern.substr(star + 2);
    nvlcfg::CArchiveFileList list;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const fs::path& path = it->path();
        if (path.extension().string() != extension) continue;
        const std::string name = path.stem().string();
        if (name.empty() || !btl::IsInteger(name.data(), name.size())) continue;
        const auto comment = comments.find(name);
        list.emplace_back(name, comment == comments.end() ? std::string() : comment->second);
    }
    if (error) btl::LogErr("Unable to list archive folder [%s].", folder.c_str());
    btl::LogMsg("Sending archive file list to Configuration GUI");
    if (item.reply.codec != nullptr)
        item.reply.codec->ArchiveFileList(static_cast<int32_t>(item.reply.requestId), list);
}

void SendFile(const CWorkItemRequestActiveFile& item) {
    nvlcfg::CConfig config;
    bool read = false;
    try {
        CHCDLookupImpl lookup;
        std::list<std::string> messages;
        std::error_code error;
        read = fs::is_regular_file(item.path, error) &&
               CXmlConfigStore().XMLtoConfig(config, item.path, messages, &lookup);
    } catch (const CXmlConfigStoreException& e) {
        btl::LogErr(
            "Unable to parse active configuration file in location [%s].Parser "
            "exception:\n%s",
            item.path.c_str(), e.what());
        read = false;
    }
    if (!read) {
        std::string text;
        btl::FormatString(text, "Unable to load active configuration file [%s].",
                          item.path.c_str());
        btl::LogErr("%s", text.c_str());
        Refuse(item.reply, c_fileNotLoaded, text);
        return;
    }
    const auto xact = ToGuiXact(config, nullptr);
    btl::LogMsg("Sending active file [%s] to configuration GUI.", item.path.c_str());
    if (item.reply.codec != nullptr)
        item.reply.codec->ConfigurationDetails(static_cast<int32_t>(item.reply.requestId),
                                               "ACTIVE_FILE", *xact);
}

void NotifyOtherEditors(const nvlcfg::CConfigServerCodec* requester, const std::string& user) {
    CConfigService* service = CServerState::Instance().GetService();
    if (service == nullptr || service->GetGuiConnections() == nullptr) return;
    service->GetGuiConnections()->NotifyOtherEditors(requester, user);
}

}  // namespace activegui
