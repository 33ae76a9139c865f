#include "UserConfigReader.h"

#include <xercesc/sax/AttributeList.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/TransService.hpp>
#include <xercesc/util/XMLString.hpp>

#include "Brantel/BTLLogging.h"

namespace nvl::permissions::impl {
namespace {

const XMLCh kNameAttribute[] = {'n', 'a', 'm', 'e', 0};

void LogParseProblem(void (*log)(const char*, ...), const char* format,
                     const xercesc::SAXParseException& exc) {
    const std::string message = CUserConfigReader::Narrow(exc.getMessage());
    log(format, message.c_str(), static_cast<unsigned long long>(exc.getLineNumber()),
        static_cast<unsigned long long>(exc.getColumnNumber()));
}

}  // namespace

CUserConfigReader::CUserConfigReader(edit::CUserConfig* config) : m_pConfig(config) {}

std::string CUserConfigReader::Narrow(const XMLCh* text, XMLSize_t length) {
    if (text == nullptr || length == 0) return std::string();
    xercesc::TranscodeToStr utf8(text, length, "UTF-8");
    return std::string(reinterpret_cast<const char*>(utf8.str()), utf8.length());
}

std::string CUserConfigReader::Narrow(const XMLCh* text) {
    return text == nullptr ? std::string() : Narrow(text, xercesc::XMLString::stringLen(text));
}

void CUserConfigReader::characters(const XMLCh* chars, const XMLSize_t length) {
    // Pieces that start with a line feed are the line breaks and indentation between elements.
    if (length == 0 || chars[0] == '\n') return;
    // The parser may hand one text over in several pieces (at buffer ends, around character
    // references): they add up to the element's text.
    m_text += Narrow(chars, length);
}

void CUserConfigReader::AddOpenUser() {
    btl::LogDbg("Adding user [%s]", m_spUser->GetName().c_str());
    m_pConfig->AddUser(m_spUser);
    m_spUser.reset();
}

void CUserConfigReader::AddOpenGroup() {
    btl::LogDbg("Adding user group [%s]", m_spGroup->GetName().c_str());
    m_pConfig->AddGroup(m_spGroup);
    m_spGroup.reset();
}

void CUserConfigReader::startElement(const XMLCh* xmlName, xercesc::AttributeList& attributes) {
    const std::string element = Narrow(xmlName);
    m_text.clear();
    const std::string name = Narrow(attributes.getValue(kNameAttribute));

    if (element == "plxuserconfig" || element == "nuvolaruserconfig") return;
    if (element == "usergroup") {
        if (m_spGroup) AddOpenGroup();  // not nested by the writer: keep the outer one
        m_spGroup = m_pConfig->GetGroup(name);
        if (!m_spGroup) {
            m_spGroup = std::make_shared<edit::CUserGroup>(name);
            btl::LogDbg("Creating user group [%s]", name.c_str());
        }
        return;
    }
    if (element == "user") {
        if (m_spUser) AddOpenUser();  // not nested by the writer: keep the outer one
        m_spUser = m_pConfig->GetUser(name);
        if (!m_spUser) {
            m_spUser = std::make_shared<edit::CUser>(name);
            btl::LogDbg("Creating user [%s]", name.c_str());
        }
        return;
    }
    if (element == "partition") {
        m_partition = name;
        m_partitionRoles.clear();
        return;
    }
    if (element == "group") {
        if (!m_spUser) return;  // a membership means something only inside a user
        auto group = m_pConfig->GetGroup(name);
        if (!group) {
            group = std::make_shared<edit::CUserGroup>(name);
            m_pConfig->AddGroup(group);
        }
        m_spUser->AddGroup(group);
        btl::LogDbg("Adding group [%s] to user [%s]", name.c_str(), m_spUser->GetName().c_str());
        return;
    }
    static const char* const kPlain[] = {"role",    "password", "salt",  "hash",  "ped",
                                         "history", "fsalt",    "fhash", "ssalt", "shash"};
    for (const char* plain : kPlain) {
        if (element == plain) return;
    }
    btl::LogErr("Unrecognised XML element: <%s> name = [%s]", element.c_str(), name.c_str());
}

void CUserConfigReader::endElement(const XMLCh* xmlName) {
    const std::string element = Narrow(xmlName);
    std::string text;
    text.swap(m_text);

    if (element == "plxuserconfig" || element == "nuvolaruserconfig" || element == "group" ||
        element == "password" || element == "history") {
        return;
    }
    if (element == "usergroup") {
        if (m_spGroup) AddOpenGroup();
        return;
    }
    if (element == "user") {
        if (m_spUser) AddOpenUser();
        return;
    }
    if (element == "partition") {
        edit::CPermissionedEntity* entity =
            m_spUser ? static_cast<edit::CPermissionedEntity*>(m_spUser.get()) : m_spGroup.get();
        if (entity != nullptr) {
            for (EUserRole role : m_partitionRoles) entity->AddRole(role, &m_partition);
        }
        m_partition.clear();
        m_partitionRoles.clear();
        return;
    }
    if (element == "role") {
        const EUserRole role = GetRoleForString(text);
        if (role != eRoleNone) {
            m_partitionRoles.insert(role);
            btl::LogDbg("Read role [%s]", text.c_str());
        }
        return;
    }
    // The password elements belong to the open user; the writer puts them nowhere else.
    struct PasswordElement {
        const char* name;
        void (*apply)(edit::CUser&, const std::string&);
    };
    static const PasswordElement kPasswordElements[] = {
        {"salt",
         [](edit::CUser& u, const std::string& t) {
             u.SetSalt(t);
             u.SetStrSalt(t, 2);
         }},
        {"hash",
         [](edit::CUser& u, const std::string& t) {
             u.SetHash(t);
             u.SetStrHash(t, 2);
         }},
        {"fsalt", [](edit::CUser& u, const std::string& t) { u.SetStrSalt(t, 0); }},
        {"fhash", [](edit::CUser& u, const std::string& t) { u.SetStrHash(t, 0); }},
        {"ssalt", [](edit::CUser& u, const std::string& t) { u.SetStrSalt(t, 1); }},
        {"shash", [](edit::CUser& u, const std::string& t) { u.SetStrHash(t, 1); }},
        {"ped",
         [](edit::CUser& u, const std::string& t) {
             if (!t.empty()) u.SetPed(t);
         }},
    };
    for (const auto& entry : kPasswordElements) {
        if (element == entry.name) {
            if (m_spUser) entry.apply(*m_spUser, text);
            return;
        }
    }
    btl::LogErr("Unrecognised XML element: </%s>", element.c_str());
}

void CUserConfigReader::warning(const xercesc::SAXParseException& exc) {
    LogParseProblem(&btl::LogWarn, "XML Parser warning [%s Ln:%llu Col:%llu]", exc);
}

void CUserConfigReader::error(const xercesc::SAXParseException& exc) {
    LogParseProblem(&btl::LogErr, "XML Parser error [%s Ln:%llu Col:%llu]", exc);
}

void CUserConfigReader::fatalError(const xercesc::SAXParseException& exc) {
    LogParseProblem(&btl::LogErr, "Fatal XML Parser error [%s Ln:%llu Col:%llu]", exc);
    throw exc;
}

}  // namespace nvl::permissions::impl
