#pragma once

// What the active configuration answers to the Configuration Tools and to the editable
// configuration: its configuration for a Tool, its copy for the editable configuration, the
// whole configuration behind a change or a cancel, the archive list and an archived file, and
// the notice to the other Tools that a user has changed the active configuration.
//
// Threads: the active configuration's thread, except NotifyOtherEditors (any thread). The
// configuration passed in may be null before the first one is loaded.

#include <memory>
#include <string>

namespace nvlcfg {
class CConfig;
class CConfigServerCodec;
class CConfigXact;
}  // namespace nvlcfg
class CConfigFiles;
struct CWorkItemCancelScheduled;
struct CWorkItemChangeActiveConfig;
struct CWorkItemRequestActiveConfig;
struct CWorkItemRequestActiveFile;
struct CWorkItemRequestArchiveList;

namespace activegui {

// The configuration for a Tool: no server-assigned properties; the user file in the
// configuration-level property 2 when `withUsers` is not null (it is left null afterwards).
std::unique_ptr<nvlcfg::CConfigXact> ToGuiXact(nvlcfg::CConfig& config,
                                               const std::string* withUsers);

// Item 4: the active configuration to the Tool, with the user file for a security
// administrator.
void SendToGui(nvlcfg::CConfig* config, const std::string& version,
               const CWorkItemRequestActiveConfig& item);
// Item 11 and every change: the whole configuration with its server-assigned properties, to
// the editable configuration.
void SendToEditable(nvlcfg::CConfig* config, const std::string& version);
// Item 16: the whole configuration and the Tool's change, back to the editable configuration.
void OnChangeRequest(nvlcfg::CConfig* config, const std::string& version,
                     CWorkItemChangeActiveConfig& item);
// Item 20: the whole configuration to the editable configuration, which drops what it holds.
void OnCancelScheduled(nvlcfg::CConfig* config, const std::string& version,
                       const CWorkItemCancelScheduled& item);
// Item 15.
void SendArchiveList(const CConfigFiles& files, const CWorkItemRequestArchiveList& item);
// Item 19.
void SendFile(const CWorkItemRequestActiveFile& item);
// Every other connected Tool hears that `user` changed the active configuration.
void NotifyOtherEditors(const nvlcfg::CConfigServerCodec* requester, const std::string& user);

}  // namespace activegui
