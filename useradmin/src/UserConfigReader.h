#pragma once

// The SAX handler that fills a user configuration from the user file document.

#include <xercesc/sax/HandlerBase.hpp>

#include <memory>
#include <set>
#include <string>

#include "UserAdmin/UserConfig.h"

namespace nvl::permissions::impl {

class CUserConfigReader : public xercesc::HandlerBase {
public:
    // Fills `config` (not owned), which should start empty.
    explicit CUserConfigReader(edit::CUserConfig* config);
    CUserConfigReader(const CUserConfigReader&) = delete;
    CUserConfigReader& operator=(const CUserConfigReader&) = delete;

    void characters(const XMLCh* chars, const XMLSize_t length) override;
    void startElement(const XMLCh* name, xercesc::AttributeList& attributes) override;
    void endElement(const XMLCh* name) override;

    void warning(const xercesc::SAXParseException& exc) override;
    void error(const xercesc::SAXParseException& exc) override;
    // Logs and throws the exception on, which ends the parse.
    void fatalError(const xercesc::SAXParseException& exc) override;

    // Parser text as UTF-8.
    static std::string Narrow(const XMLCh* text, XMLSize_t length);
    static std::string Narrow(const XMLCh* text);

private:
    void AddOpenUser();
    void AddOpenGroup();

    edit::CUserConfig* m_pConfig;
    std::string m_text;
    std::shared_ptr<edit::CUserGroup> m_spGroup;
    std::shared_ptr<edit::CUser> m_spUser;
    std::string m_partition;
    std::set<EUserRole> m_partitionRoles;
};

}  // namespace nvl::permissions::impl
