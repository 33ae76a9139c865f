#pragma once

// Version records of files and of the operating system. Every program, library and plug-in of
// the system carries its version texts (file version, product version, description, company)
// in an ELF note that the build compiles into it; a record reads them from the file without
// loading it. Both classes stream themselves, so a list of versions can travel in a message.
//
// Record stream form: one byte, the record version (1), then the five texts (file name, file
// version, product version, description, company), each as a 32-bit length and its bytes.
// List stream form: the number of records (64 bits), then each record.

#include <memory>

#include "Brantel/BTLContainers.h"
#include "Brantel/BTLPersist.h"
#include "Brantel/BTLString.h"

namespace btl {

class BTLFileVersion : public IBTLPersist {
public:
    // The operating-system record: file name "Linux", file version "<major>.<minor>" of the
    // kernel, description "Linux, Build <kernel release>" followed by ", " and the
    // distribution's name and version when /etc/os-release gives them, company the
    // distribution's name; no product version. All empty when the system cannot be asked.
    BTLFileVersion();
    // The record of one file; null means the running program's own file. A file without
    // version texts, or that cannot be read, gives a record with its name and empty texts.
    explicit BTLFileVersion(const char* path);
    BTLFileVersion(const BTLFileVersion& other);
    BTLFileVersion& operator=(const BTLFileVersion& other);
    virtual ~BTLFileVersion();

    void Stream(IBTLOutStream& out) const override;
    // A record whose version byte is not 1 reads nothing further and keeps its texts.
    void Stream(IBTLInStream& in) override;

    // The file's name without its folder ("Linux" for the operating-system record).
    const BTLString& GetFileName() const { return m_fileName; }
    const BTLString& GetFileVersion() const { return m_fileVersion; }
    const BTLString& GetProductVersion() const { return m_productVersion; }
    const BTLString& GetDescription() const { return m_description; }
    const BTLString& GetCompany() const { return m_company; }
    const BTLString& GetVersion() const { return m_fileVersion; }

protected:
    // Loads the file's version texts into the buffer; false when it has none or cannot be read.
    bool OpenFile(const char* path);
    void CloseFile();
    // Reads one text by its resource name ("FileVersion", "ProductVersion", "FileDescription",
    // "CompanyName") from the loaded buffer; false (output unchanged) when it is not there.
    bool GetVerString(BTLString& out, const char* name);

private:
    friend class BTLFileVersions;

    std::unique_ptr<std::string> m_versionBuffer;  // only while the constructor reads it
    BTLString m_fileName;
    BTLString m_fileVersion;
    BTLString m_productVersion;
    BTLString m_description;
    BTLString m_company;
};

// An owning list of version records, in the order they were added.
class BTLFileVersions : public BTLPVector<BTLFileVersion, Persistent<BTLFileVersion>> {
public:
    // Empty, or, with `withSystem`, starting with the operating-system record.
    explicit BTLFileVersions(bool withSystem = true);

    // Appends a record for every entry of `folder` whose name ends in "." and `extension`
    // (letter case ignored), folders included, in name order. An empty extension takes the
    // entries whose names have no dot: the programs, which have no extension on Linux.
    void Read(const char* folder, const char* extension);
    // Appends the record of folder/name, also when the file does not exist.
    void ReadFile(const char* folder, const char* name);
    // Appends the records of the C and C++ run-time libraries the process has loaded, with the
    // C library's release and the C++ library's version taken from the libraries themselves.
    void ReadCRT();

    const_iterator GetBegin() const { return begin(); }
    const_iterator GetEnd() const { return end(); }
};

}  // namespace btl
