// Loading the user configuration from the user file or from a text. A document is read into a
// fresh configuration, which takes the place of the current users and groups only once the
// whole document was read: a missing, unreadable or malformed document changes nothing.

#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/TransService.hpp>
#include <xercesc/util/XMLException.hpp>

#include <exception>

#include "Brantel/BTLLogging.h"
#include "UserAdmin/UserConfig.h"
#include "UserConfigReader.h"

namespace nvl::permissions::edit {
namespace {

using impl::CUserConfigReader;

// Keeps the XML library initialised for one parse; the library counts these calls.
class XmlPlatform {
public:
    XmlPlatform() {
        try {
            xercesc::XMLPlatformUtils::Initialize();
            m_ok = true;
        } catch (const xercesc::XMLException& e) {
            btl::LogErr("Failed to initialise XML platform utilities [%s]",
                        CUserConfigReader::Narrow(e.getMessage()).c_str());
        }
    }
    ~XmlPlatform() {
        if (m_ok) xercesc::XMLPlatformUtils::Terminate();
    }
    XmlPlatform(const XmlPlatform&) = delete;
    XmlPlatform& operator=(const XmlPlatform&) = delete;
    bool Ok() const { return m_ok; }

private:
    bool m_ok = false;
};

// Parses `source` into `target`; true when the whole document was read. `where` names the
// document in the error line ("for file <path>" or nothing).
bool ParseInto(CUserConfig& target, const xercesc::InputSource& source, const std::string* file) {
    auto fail = [file](const std::string& message) {
        if (file != nullptr) {
            btl::LogErr("XML Parser error for file %s [%s]", file->c_str(), message.c_str());
        } else {
            btl::LogErr("XML Parser error [%s]", message.c_str());
        }
        return false;
    };
    try {
        CUserConfigReader reader(&target);
        xercesc::SAXParser parser;
        // The document is outside input: no validation, no DTD or entity from elsewhere, and a
        // bound on entity expansion.
        parser.setValidationScheme(xercesc::SAXParser::Val_Never);
        parser.setDoNamespaces(false);
        parser.setDoSchema(false);
        parser.setLoadExternalDTD(false);
        parser.setDisableDefaultEntityResolution(true);
        xercesc::SecurityManager security;
        security.setEntityExpansionLimit(100);
        parser.setSecurityManager(&security);
        parser.setDocumentHandler(&reader);
        parser.setErrorHandler(&reader);
        parser.parse(source);
        return true;
    } catch (const xercesc::SAXParseException& e) {
        return fail(CUserConfigReader::Narrow(e.getMessage()));
    } catch (const xercesc::SAXException& e) {
        return fail(CUserConfigReader::Narrow(e.getMessage()));
    } catch (const xercesc::XMLException& e) {
        return fail(CUserConfigReader::Narrow(e.getMessage()));
    } catch (const xercesc::OutOfMemoryException&) {
        return fail("out of memory");
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}

}  // namespace

bool CUserConfig::Load(const std::string* path, const std::string* text) {
    // The XML library's initialisation count is not guarded against threads: configurations
    // loading on different threads take turns.
    static btl::BTLCriticalSection s_xmlLock;
    btl::BTLCriticalSectionLock xmlLock(s_xmlLock);
    XmlPlatform platform;
    if (!platform.Ok()) return false;
    CUserConfig fresh(false);
    bool read;
    if (path != nullptr) {
        xercesc::TranscodeFromStr wide(reinterpret_cast<const XMLByte*>(path->data()), path->size(),
                                       "UTF-8");
        xercesc::LocalFileInputSource source(wide.str());
        read = ParseInto(fresh, source, path);
    } else {
        xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(text->data()),
                                          text->size(), "user.xml", false);
        read = ParseInto(fresh, source, nullptr);
    }
    if (!read) return false;
    m_users.swap(fresh.m_users);
    m_userGroups.swap(fresh.m_userGroups);
    return true;
}

bool CUserConfig::ReadFile(const std::string* path) {
    btl::BTLCriticalSectionLock lock(m_critSect);
    const std::string& source = path != nullptr ? *path : m_userFile;
    const bool isUserFile = source == m_userFile;
    const FileStamp stamp = isUserFile ? StampOf(source) : FileStamp();
    bool read = false;
    try {
        read = Load(&source, nullptr);
    } catch (const std::exception& e) {
        btl::LogErr("XML Parser error for file %s [%s]", source.c_str(), e.what());
    }
    if (isUserFile) {
        m_loadAttempted = true;
        m_lastSeen = stamp;
    }
    if (!read) return false;
    clock_gettime(CLOCK_REALTIME, &m_lastLoad);
    btl::LogMsg("Loaded user definition file [%s]", source.c_str());
    return true;
}

bool CUserConfig::ReadString(const std::string& text) {
    btl::BTLCriticalSectionLock lock(m_critSect);
    try {
        return Load(nullptr, &text);
    } catch (const std::exception& e) {
        btl::LogErr("XML Parser error [%s]", e.what());
        return false;
    }
}

}  // namespace nvl::permissions::edit
