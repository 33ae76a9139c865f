#pragma once

// CAuditTextWriter: turns audit events into readable text. Whoever replays or makes an event
// opens it through the manager operations (CreateAuditChangeLog, CreateAuditCommandLog), adds
// its lines and closes it (CloseChangeLog).
//
// File mode: every line of an event starts with "\n", the event's time as
// "HH:MM:SS.mmm\tDD/MM/YYYY\t"; an event opens with "Audit Event : ( User : <user> , Action:
// <action> )" and ends with "End of Audit Event\n". Keep-open mode 0 opens the file in the
// audits folder for each event (appending) and closes it at the event's end; any other mode
// truncates it once in Open and keeps it open until destruction.
// String mode (a target string given): configuration change lines are appended to the target,
// each starting with "\n", with no time, header or end line; command and handler-and-Kernel
// logs still go to the file.
//
// A folder that cannot be made, a file that cannot be opened and lines that cannot be written
// are logged. One thread; no lock.

#include <PlexaroCore/AuditInterfaces.h>

#include <cstdint>
#include <fstream>
#include <string>

class CTextFileWriter {
public:
    static constexpr const char* c_defaultFileName = "Audit.txt";

    CTextFileWriter(std::int32_t keepOpenMode, const std::string& fileName);
    CTextFileWriter(const CTextFileWriter&) = delete;
    CTextFileWriter& operator=(const CTextFileWriter&) = delete;
    virtual ~CTextFileWriter();

    // Opens the file in the audits folder (append in mode 0, truncating otherwise). False
    // when the folder is missing and cannot be created, or the file cannot be opened.
    bool Open();
    const std::string& GetFullPath() const { return m_fullPath; }

protected:
    void Close();
    // The prefix, then `text`, to the file.
    void WriteLine(const std::string& text);

    std::string m_fullPath;
    std::string m_fileName;
    std::string m_linePrefix;
    std::int32_t m_keepOpenMode;
    std::ofstream m_out;
    bool m_writeFailureLogged = false;
};

class CAuditTextWriter : public IAuditConfigChangeManager, public CTextFileWriter {
public:
    // `stringTarget` (not owned) selects string mode for configuration change logs.
    explicit CAuditTextWriter(std::int32_t keepOpenMode = 0,
                              const std::string& fileName = c_defaultFileName,
                              std::string* stringTarget = nullptr);
    ~CAuditTextWriter() override;

    // The action text of a change type ("Dynamic Configuration Event", ...).
    static const char* GetActionText(EConfigChangeType type);
    // "Added", "Removed", "Renamed", "Edited".
    static const char* GetChangeKindText(IAuditConfigChangeItem::EConfigChangeItemType type);

protected:
    IAuditConfigChangeLog* CreateAuditChangeLogImpl(EConfigChangeType type, const std::string& user,
                                                    const btl::SYSTEMTIME& time) override;
    IAuditCommandLog* CreateAuditCommandLogImpl(EConfigChangeType type, const std::string& user,
                                                const btl::SYSTEMTIME& time) override;
    void CloseChangeLogImpl() override;

private:
    class CAuditConfigChangeLog : public IAuditConfigChangeItem, public IAuditConfigChangeLog {
    public:
        explicit CAuditConfigChangeLog(CAuditTextWriter& writer) : m_writer(writer) {}
        void SetIdentification(const std::string& subject, const std::string& path,
                               EConfigChangeItemType type) override;
        void AddChangeValue(const std::string& name, const std::string& newValue,
                            const std::string& oldValue) override;
        void AddChangeValueSet(const AuditNameValueList& oldValues,
                               const AuditNameValueList& newValues) override;
        void AddAuditValue(const std::string&) override {}
        void EndChangeItem() override {}

    protected:
        IAuditConfigChangeItem* AddChangeItemImpl() override { return this; }
        void EndChangeLogImpl() override {}

    private:
        void Line(const std::string& text);
        CAuditTextWriter& m_writer;
    };

    class CAuditHandlerAndKernelLog : public IAuditConfigChangeItem, public IAuditConfigChangeLog {
    public:
        explicit CAuditHandlerAndKernelLog(CAuditTextWriter& writer) : m_writer(writer) {}
        void SetIdentification(const std::string&, const std::string&,
                               EConfigChangeItemType) override {}
        void AddChangeValue(const std::string&, const std::string&, const std::string&) override {}
        void AddChangeValueSet(const AuditNameValueList&, const AuditNameValueList&) override {}
        void AddAuditValue(const std::string& text) override;
        void EndChangeItem() override {}
        void EndChangeLog() override {}

    protected:
        IAuditConfigChangeItem* AddChangeItemImpl() override { return this; }
        void EndChangeLogImpl() override {}

    private:
        CAuditTextWriter& m_writer;
    };

    class CAuditCommandLog : public IAuditCommandLog {
    public:
        explicit CAuditCommandLog(CAuditTextWriter& writer) : m_writer(writer) {}
        void EndChangeLog() override {}
        void SetCommandType(const std::string& description) override;
        void AddCommandTarget(const std::string& handler, const std::string& recordSet,
                              const std::string& record) override;
        void AddCommandParameter(const std::string& name, const std::string& value) override;

    private:
        CAuditTextWriter& m_writer;
    };

    // Opens the file (mode 0), keeps the event's prefix and writes the header line.
    void BeginFileEvent(EConfigChangeType type, const std::string& user,
                        const btl::SYSTEMTIME& time);

    std::string* m_stringTarget;
    bool m_fileEventOpen = false;  // an event with a header line in the file is open
    CAuditConfigChangeLog m_changeLog{*this};
    CAuditCommandLog m_commandLog{*this};
    CAuditHandlerAndKernelLog m_handlerAndKernelLog{*this};
};
