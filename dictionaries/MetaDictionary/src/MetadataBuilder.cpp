// Loading the control definitions. The file is read into a fresh set of items, which takes the
// place of the access object's items only once the whole file was read: a missing, unreadable
// or malformed file changes nothing.

#include "MetaDictionary/MetadataBuilder.h"

#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/parsers/SAX2XMLReaderImpl.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/TransService.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <sys/stat.h>

#include <exception>
#include <memory>

#include "Brantel/BTLCriticalSection.h"
#include "Brantel/BTLLogging.h"
#include "Brantel/BTLProcessUtils.h"
#include "DefinitionsReader.h"

namespace nvl::metadatadict {
namespace {

constexpr const char* kDefinitionsFile = "MetaResources.xml";

std::string Narrow(const XMLCh* text) {
    if (text == nullptr) return std::string();
    xercesc::TranscodeToStr utf8(text, "UTF-8");
    return std::string(reinterpret_cast<const char*>(utf8.str()), utf8.length());
}

// Keeps the XML library initialised for one parse; the library counts these calls.
class XmlPlatform {
public:
    XmlPlatform() {
        try {
            xercesc::XMLPlatformUtils::Initialize();
            m_ok = true;
        } catch (const xercesc::XMLException& e) {
            btl::LogErr("Failed to initialise XML platform utilities [%s]",
                        Narrow(e.getMessage()).c_str());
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

// A reader that refuses every document type declaration, also one without a subset, which
// the lexical handler never hears of.
class CNoDocTypeReader : public xercesc::SAX2XMLReaderImpl {
public:
    void doctypeDecl(const xercesc::DTDElementDecl&, const XMLCh* const, const XMLCh* const,
                     const bool, const bool) override {
        throw impl::CDefinitionsError("document type declarations are not accepted");
    }
};

// Parses the file at `path` into `items`; true when the whole document was read.
bool Parse(const std::string& path, CMetadataAccess::ControlItems& items) {
    auto fail = [&path](const std::string& message) {
        btl::LogErr("XML Parser error for metadata definitions file %s [%s]", path.c_str(),
                    message.c_str());
        return false;
    };
    try {
        impl::CDefinitionsReader reader;
        auto parser = std::make_unique<CNoDocTypeReader>();
        // The file is read as outside input: no validation, no document type, no entity from
        // elsewhere, and a bound on entity expansion.
        parser->setFeature(xercesc::XMLUni::fgSAX2CoreValidation, false);
        parser->setFeature(xercesc::XMLUni::fgSAX2CoreNameSpaces, false);
        parser->setFeature(xercesc::XMLUni::fgXercesSchema, false);
        parser->setFeature(xercesc::XMLUni::fgXercesLoadExternalDTD, false);
        parser->setFeature(xercesc::XMLUni::fgXercesDisableDefaultEntityResolution, true);
        xercesc::SecurityManager security;
        security.setEntityExpansionLimit(100);
        parser->setProperty(xercesc::XMLUni::fgXercesSecurityManager, &security);
        parser->setContentHandler(&reader);
        parser->setLexicalHandler(&reader);
        parser->setErrorHandler(&reader);
        parser->setDTDHandler(&reader);
        parser->setEntityResolver(&reader);

        xercesc::TranscodeFromStr wide(reinterpret_cast<const XMLByte*>(path.data()), path.size(),
                                       "UTF-8");
        xercesc::LocalFileInputSource source(wide.str());
        parser->parse(source);
        items.swap(reader.Items());
        return true;
    } catch (const impl::CDefinitionsError& e) {
        return fail(e.what());
    } catch (const xercesc::SAXParseException& e) {
        return fail("line " + std::to_string(e.getLineNumber()) + ": " + Narrow(e.getMessage()));
    } catch (const xercesc::SAXException& e) {
        return fail(Narrow(e.getMessage()));
    } catch (const xercesc::XMLException& e) {
        return fail(Narrow(e.getMessage()));
    } catch (const xercesc::OutOfMemoryException&) {
        return fail("out of memory");
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}

}  // namespace

std::string CMetadataBuilder::GetDefinitionsPath() {
    std::string path = btl::GetInstallRootPath();
    if (path != "/") path += '/';
    path += "bin/";
    path += kDefinitionsFile;
    return path;
}

bool CMetadataBuilder::Build(CMetadataAccess& access, bool /*flag*/) {
    try {
        const std::string path = GetDefinitionsPath();
        struct stat st {};
        if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            btl::LogErr(
                "Metadata definitions file [%s] not found - command descriptions are "
                "not available",
                path.c_str());
            return false;
        }
        CMetadataAccess::ControlItems items;
        {
            // The XML library's initialisation count is not guarded against threads: builds on
            // different threads take turns.
            static btl::BTLCriticalSection s_xmlLock;
            btl::BTLCriticalSectionLock xmlLock(s_xmlLock);
            XmlPlatform platform;
            if (!platform.Ok() || !Parse(path, items)) return false;
        }
        access.SetControlItems(std::move(items));
        btl::LogMsg("Loaded metadata definitions file [%s]", path.c_str());
        return true;
    } catch (const std::exception& e) {
        btl::LogErr("Unable to load metadata definitions [%s]", e.what());
        return false;
    }
}

}  // namespace nvl::metadatadict
