#pragma once

// A page group: the working form of one page group definition inside the engine. It owns a
// page image per page definition, the tokens of its record cells and its chain members, and
// the definition. It reaches its engine only through the process's current engine; with no
// current engine its calls to the engine are skipped.
//
// Chain slots are (page, slot column, slot row), taken page by page, column by column, row by
// row. Chain member values find their cell by one hash look-up of the cell key
// "PP.RR.CC.FIELD".

#include <PLXPageFormatEngine/PFSEngine.h>

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CPFSPageGroup;

// The token of one record cell.
class CPFSRecord : public CPFSRecordToken {
public:
    CPFSRecord(const CPFSRecordCellDef* cell, CPFSPageGroup* group)
        : m_pCell(cell), m_pGroup(group) {}
    ~CPFSRecord() override;

    void OnRecordUpdate(qz::TPtrDlist<legacy::CFieldValue>& values) override;
    bool IsCustomRecord() override { return true; }

    const CPFSRecordCellDef* GetCell() const { return m_pCell; }
    CPFSPageGroup* GetGroup() const { return m_pGroup; }
    const qz::QZString& GetRecordName() const { return m_pCell->GetRecord(); }

private:
    const CPFSRecordCellDef* m_pCell;
    CPFSPageGroup* m_pGroup;
};

// The token of one chain member.
class CPFSChainRecord : public CPFSRecordToken {
public:
    CPFSChainRecord(const qz::QZString& name, CPFSPageGroup* group)
        : m_name(name), m_pGroup(group) {}
    ~CPFSChainRecord() override;

    void OnRecordUpdate(qz::TPtrDlist<legacy::CFieldValue>& values) override;
    bool IsCustomRecord() override { return false; }

    void SetSlot(int page, int row, int col) {
        m_page = page;
        m_row = row;
        m_col = col;
    }
    int GetPage() const { return m_page; }
    int GetRow() const { return m_row; }
    int GetCol() const { return m_col; }
    int GetPageBreak() const { return m_pageBreak; }
    // 1 when the flag changed, else 0.
    int SetPageBreak(int flag) {
        if (flag == m_pageBreak) return 0;
        m_pageBreak = flag;
        return 1;
    }
    const qz::QZString& GetRecordName() const { return m_name; }
    CPFSPageGroup* GetGroup() const { return m_pGroup; }

private:
    qz::QZString m_name;
    int m_page = -1;
    int m_row = -1;
    int m_col = -1;
    int m_pageBreak = 0;
    CPFSPageGroup* m_pGroup;
};

class CPFSPageGroup : public CPFSChainToken {
public:
    // Takes ownership of the definition, which the engine has checked: its page count, pages
    // and cells lie within its page definitions.
    explicit CPFSPageGroup(CPFSPageGroupDef* definition);
    ~CPFSPageGroup();
    CPFSPageGroup(const CPFSPageGroup&) = delete;
    CPFSPageGroup& operator=(const CPFSPageGroup&) = delete;

    // Page images, the chain cell index, record cell tokens, static texts, the chain request
    // and the record subscriptions.
    void Initialize();

    void OnChainUpdate(qz::TValDlist<qz::QZString>& memberNames) override;

    // Static cells of the pages named `pageName` (null: all pages).
    void ApplyStaticText(const char* pageName, bool firstTime);
    void SubscribeRecords();
    void SubscribeChainMembers();
    void ApplyRecordValue(const CPFSRecord& token, qz::TPtrDlist<legacy::CFieldValue>& values);
    void ApplyChainValues(CPFSChainRecord& member, qz::TPtrDlist<legacy::CFieldValue>& values);
    void LayoutWithoutPageBreaks();
    void LayoutWithPageBreaks();
    // Blanks every page and publishes it at once, whatever the timing rules.
    void PublishBlankPages();
    void CloseChain();
    // The publication rule for pages 0 to the definition's page count less 1.
    void CheckPages();
    // The record cell's or member's subscriber: the internal subscriptions or the engine.
    static IPFSEngineRecordSubscription* SubscriberFor(const qz::QZString& recordName);

    const CPFSPageGroupDef& GetDefinition() const { return *m_pDefinition; }
    const char* GetRecordSetName() const { return m_pDefinition->GetRecordSetName().c_str(); }
    const qz::QZString& GetFirstPageName() const { return m_firstPageName; }
    const std::vector<std::unique_ptr<CPFSChainRecord>>& GetMembers() const { return m_members; }
    const std::vector<std::unique_ptr<CPFSRecord>>& GetRecordTokens() const { return m_records; }
    const CPFSPageImage& GetPage(int index) const {
        return *m_pages.at(static_cast<size_t>(index));
    }
    int GetCapacity() const;

private:
    struct KeyHash {
        using is_transparent = void;
        size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
    };

    CPFSPageImage& Page(int index);
    void BlankAndFreezeChainCells();
    void NotifyPageUpdated(int pageIndex, CPFSEngine::EUpdateReason reason);
    void DestroyMembers();

    std::unordered_map<std::string, const CPFSChainCellDef*, KeyHash, std::equal_to<>> m_chainCells;
    std::vector<std::unique_ptr<CPFSPageImage>> m_pages;
    std::vector<std::unique_ptr<CPFSChainRecord>> m_members;
    std::vector<std::unique_ptr<CPFSRecord>> m_records;
    std::unique_ptr<CPFSPageGroupDef> m_pDefinition;
    qz::QZString m_firstPageName;
    std::string m_keyScratch;  // reused for every chain value's key
    qz::QZString m_empty;
};
