// The chain import file as a handler reads it from its chain import folder into a live record
// set: records created, values written, numbered, and on a second read updated and removed.
// The first byte of the input chooses the settings (bit 0: the first row is a heading, bits
// 1-2: the names column, 0 for one that is never there, bit 3: records numbered, bit 4: pages
// and rows numbered, bit 5: at most four records); the rest is split into the file as first read
// and the file as read again.

#include <HandlerFrame/ChainFileImport.h>
#include <PlexaroCore/DataModel.h>
#include <XmlConfigStore/ChainFileImportProps.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "FuzzTarget.h"

namespace {

namespace fs = std::filesystem;
using nvlhand::impl::CChainFileImportManager;

// The chain import folder of the whole run, removed at its end.
class ImportFolder {
public:
    ImportFolder() {
        std::string pattern = (fs::temp_directory_path() / "plexaro-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        m_path = pattern;
    }
    ~ImportFolder() {
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    ImportFolder(const ImportFolder&) = delete;
    ImportFolder& operator=(const ImportFolder&) = delete;
    const fs::path& Path() const { return m_path; }
    void Write(std::string_view text) const {
        std::ofstream out(m_path / "chain.csv", std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }

private:
    fs::path m_path;
};

struct Host : nvlhand::IChainHost {
    nvldata::CData data{true};
    nvldata::CHandler& handler = data.Handlers().Add("H");
    std::string name = "H";
    nvlhand::ChainConfig config;
    Host() {
        handler.AllocateLayer("Outgoing Data");
        handler.AllocateLayer("Incoming Data");
    }
    ~Host() { data.Handlers().Remove("H"); }
    nvldata::CData& GetDataModel() override { return data; }
    nvldata::CHandler* GetDataHandler() override { return &handler; }
    const std::string& GetHandlerName() const override { return name; }
    void OnGetChainConfig(nvldata::CRecordSet&, nvlhand::ChainConfig& c) override { c = config; }
};

std::string SettingsXml(bool ignoreFirstRow, int namesColumn) {
    CChainFileImportProps props;
    CChainFileImportProps::Config c;
    c.enabled = true;
    c.file = "chain.csv";
    c.updateOnFileChange = false;
    c.pollPeriod = 1;
    c.ignoreFirstRow = ignoreFirstRow;
    c.namesColumn = namesColumn;
    props.SetConfig(c);
    return props.toXML();
}

}  // namespace

PLEXARO_FUZZ_TARGET(chain_import) {
    plexaro::fuzz::QuietLogging();
    static const ImportFolder folder;
    // The settings texts, made once: the settings parser has a target of its own.
    static const std::string settings[8] = {
        SettingsXml(false, 0), SettingsXml(true, 0), SettingsXml(false, 1), SettingsXml(true, 1),
        SettingsXml(false, 2), SettingsXml(true, 2), SettingsXml(false, 3), SettingsXml(true, 3)};

    plexaro::fuzz::Input input(data, size);
    const std::uint8_t options = input.Byte();
    const std::string_view first = input.TakePart();
    const std::string_view second = input.Rest();

    Host host;
    host.config.populateDynRecIndex = (options & 8) != 0;
    host.config.firstPage = 0;
    host.config.firstRow = 1;
    host.config.rowsPerPage = (options & 16) != 0 ? 3 : 0;
    nvldata::CRecordSet* recordSet = nullptr;
    {
        nvldata::CScopedDataXact xact(host.data, nvldata::CDataXactInfo::type_ConfigChange);
        recordSet = &host.handler.RecordSets().Add("RS");
        recordSet->Properties().SetPropertyBool(nvldata::CRecordSet::prop_DynamicRecords, true,
                                                true);
        if ((options & 32) != 0)
            recordSet->Properties().SetPropertyLong(nvldata::CRecordSet::prop_MaxDynamicRecords,
                                                    4, true);
        for (const char* field : {"REC_ID_1", "REC_ID_2", "REC_ID_3", "DYN_REC_INDEX",
                                  "ABSOLUTE_PAGE", "ABSOLUTE_ROW"})
            recordSet->FieldDefs().Add(field);
    }
    {
        CChainFileImportManager manager(host, nullptr);
        manager.Reconfigure(nvlhand::impl::ChainDirImportSettings{true, folder.Path().string()});
        folder.Write(first);
        manager.ReconfigureRecordSet(*recordSet, settings[options & 7]);
        manager.OnTimer();  // the first read
        folder.Write(second);
        manager.ReParseChainFile(*recordSet);
        manager.OnTimer();  // read again: updated values, removed records
    }
    return 0;
}
