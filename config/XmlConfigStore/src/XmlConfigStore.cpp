#include "XmlConfigStore/XmlConfigStore.h"

#include <Brantel/BTLLogging.h>
#include <Brantel/BTLPath.h>

#include <filesystem>
#include <system_error>

#include "XmlConfigStore/XMLPlatformInitializer.h"
#include "XmlConfigStoreParser.h"
#include "XmlConfigStoreWriter.h"

CXmlConfigStore::CXmlConfigStore() {
    CXMLPlatformInitializer::Instance();
}

CXmlConfigStore::~CXmlConfigStore() = default;

CXmlConfigStore& CXmlConfigStore::operator=(const CXmlConfigStore&) {
    return *this;
}

bool CXmlConfigStore::CheckPath(const btl::BTLPath& path) const {
    return !path.dir.empty() && !path.fname.empty();
}

bool CXmlConfigStore::XMLtoConfig(nvlcfg::CConfig& config, const std::string& path,
                                  std::list<std::string>& messages, IHCDLookup* lookup) {
    btl::BTLPath split;
    split.Split(path);
    if (!CheckPath(split)) {
        btl::LogErr("Invalid path to XML config file [%s].", path.c_str());
        return false;
    }
    CXmlConfigStoreParser parser(lookup);
    return parser.ParseFile(path, config, messages);
}

bool CXmlConfigStore::ConfigtoXML(nvlcfg::CConfig& config, const std::string& path,
                                  IHCDLookup* lookup) {
    std::string absolute = path;
    btl::BTLPath::Expand(absolute);
    btl::BTLPath split;
    split.Split(absolute);
    if (!CheckPath(split)) {
        btl::LogErr("Invalid path to XML config file [%s].", absolute.c_str());
        return false;
    }
    const std::string folder = split.drive + split.dir;
    if (!btl::DirectoryExists(folder)) {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (!btl::DirectoryExists(folder)) {
            btl::LogErr("Directory [%s] does not exist and could not be created.", folder.c_str());
            return false;
        }
    }
    CXmlConfigStoreWriter writer(lookup);
    nvlcfg::CConfigEnumParams params(writer);
    params.SetType(static_cast<nvlcfg::CConfigEnumParams::EType>(0));
    writer.Open(split.Make());
    // An exception from the model leaves through here; the writer's unfinished file goes with
    // it and the target stays as it was.
    config.Enumerate(params);
    return writer.Close();
}
