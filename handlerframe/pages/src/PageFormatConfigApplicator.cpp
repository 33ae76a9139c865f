#include <Brantel/BTLLogging.h>
#include <HandlerFrame/ChainConfig.h>
#include <HandlerFrame/PageFormatConfigApplicator.h>
#include <PLXPageFormatEngine/PFSConfigDef.h>
#include <PLXPageFormatEngine/PFSEngine.h>
#include <PlexaroCore/ConfigItems.h>
#include <Strandel/QZMemDevices.h>
#include <Strandel/QZStreams.h>
#include <XmlConfigStore/HandlerPageFormattingProps.h>
#include <XmlConfigStore/PrivatePropertyXML.h>

#include <algorithm>
#include <iterator>

namespace nvlhand {

namespace {
std::string Text(const qz::QZString& s) {
    return std::string(s.data(), s.length());
}
}  // namespace

std::unique_ptr<CPFSConfigDef> CPageFormatConfigApplicator::GetPFSConfigDefCopy(
    const nvlcfg::CHandler& handler) {
    if (handler.Properties().IsPropertyNull(nvlcfg::CHandler::PageFormatting)) return nullptr;
    try {
        CHandlerPageFormattingProps props;
        CPrivatePropertyXML().XmlConfigStoretoPrivateProperty(&props, &handler,
                                                              nvlcfg::CHandler::PageFormatting);
        const std::string& binary = props.GetConfig().pfsConfig;
        if (binary.empty()) return nullptr;
        auto config = std::make_unique<CPFSConfigDef>();
        qz::CMemStreamBuf buffer(binary.data(), binary.size());
        qz::CPortableInputStream in(buffer);
        in >> *config;
        return config;
    } catch (const std::exception& e) {
        btl::LogErr("Page formatting configuration of handler [%s] could not be read - %s",
                    handler.GetName().c_str(), e.what());
        return nullptr;
    }
}

void CPageFormatConfigApplicator::GetPageFormattedPageNames(
    const nvlcfg::CHandler& handler, std::map<std::string, std::string>& pages, IChainHost* host) {
    handler.RecordSets().ForEachItem([&](const nvlcfg::CRecordSet& rs) {
        const RecordSetCfg cfg =
            host != nullptr ? host->GetRecordSetConfig(rs) : RecordSetCfg::Decode(rs);
        if (!cfg.pageFormattingUsed) return;
        rs.Records().ForEachItem(
            [&](const nvlcfg::CRecord& page) { pages[page.GetName()] = rs.GetName(); });
    });
}

std::string CPageFormatConfigApplicator::GetFirstPageName(const CPFSPageGroupDef& group) {
    for (const CPFSPageDef* page : group.GetPageDefs()) return Text(page->GetPageName());
    return {};
}

void CPageFormatConfigApplicator::Apply(const nvlcfg::CHandler& handler, CPFSEngine& engine) {
    std::map<std::string, std::string> pages;
    GetPageFormattedPageNames(handler, pages, m_host);
    std::unique_ptr<CPFSConfigDef> config = GetPFSConfigDefCopy(handler);

    std::map<std::string, std::unique_ptr<CPFSPageGroupDef>> groups;
    std::set<std::string> names;
    if (config) {
        while (CPFSPageGroupDef* raw = config->PopPageGroupDef()) {
            std::unique_ptr<CPFSPageGroupDef> group(raw);
            auto page = pages.find(GetFirstPageName(*group));
            if (page == pages.end()) continue;
            group->SetRecordSetName(page->second);
            const std::string name = Text(group->GetGroupName());
            groups[name] = std::move(group);
            names.insert(name);
        }
    }
    std::vector<std::string> added, gone;
    std::set_difference(names.begin(), names.end(), m_applied.begin(), m_applied.end(),
                        std::back_inserter(added));
    std::set_difference(m_applied.begin(), m_applied.end(), names.begin(), names.end(),
                        std::back_inserter(gone));
    for (const std::string& name : added) {
        engine.PFSActivatePageGroup(groups[name].release());
        groups.erase(name);
    }
    for (auto& [name, group] : groups)
        engine.PFSReconfigurePageGroup(group.release(), name.c_str());
    for (const std::string& name : gone) engine.PFSDeactivatePageGroup(name.c_str());
    m_applied = std::move(names);
}

}  // namespace nvlhand
