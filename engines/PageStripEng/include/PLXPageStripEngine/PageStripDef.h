#pragma once

// The page strip definition model: how one kind of fixed-size text page (rows of characters)
// becomes records and field values. A definition owns its extract regions and naming cells;
// a region owns its row and column descriptors and its two namings; a descriptor owns its label
// and its extract; an extract owns its mappings; a naming owns its elements. Nothing here is
// copied or assigned.
//
// Positions and sizes are 32-bit signed character cells, origin at row 0, column 0 (top left).
// Editing operations refuse by result (null or 0) and leave the definition unchanged; index
// accessors throw qz::QZBoundsErr. Prepare reports the first structural fault through a
// CPSDError, never by exception. Used by one thread at a time.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "PLXPageStripEngine/PageStripTypes.h"

class CExtractRegion;
class CDescriptor;

// The result record of a check.
class CPSDError {
public:
    CPSDError() : m_text("<no error>") {}
    void Set(const char* text, CExtractRegion* region, CDescriptor* descriptor) {
        m_text = text;
        m_region = region;
        m_descriptor = descriptor;
    }
    const qz::QZString& GetText() const { return m_text; }
    CExtractRegion* GetRegion() const { return m_region; }
    CDescriptor* GetDescriptor() const { return m_descriptor; }

private:
    qz::QZString m_text;
    CExtractRegion* m_region = nullptr;
    CDescriptor* m_descriptor = nullptr;
};

// Cuts text at commas into values; an empty text gives one empty value, runs of commas give
// no empty values, nothing else is special.
void SplitStaticString(const qz::QZString& text, CTextVec& values);

// Where a data row or data column takes its label from.
class CLabel {
public:
    enum eType : int32_t { eExtracted = 0, eStatic = 1 };

    explicit CLabel(int sourceID) : m_sourceID(sourceID) {}
    explicit CLabel(const char* text) : m_type(eStatic), m_sourceID(0), m_static(text) {}
    CLabel(const CLabel&) = delete;
    CLabel& operator=(const CLabel&) = delete;

    eType GetType() const { return m_type; }
    void SetType(eType type) { m_type = type; }
    int GetSourceID() const { return m_sourceID; }
    void SetExtractID(int id) { m_sourceID = id; }
    const qz::QZString& GetStatic() const { return m_static; }
    void SetStaticText(const char* text) { m_static = text; }
    const CTextVec* GetStaticVec() const { return &m_staticValues; }
    void Prepare();

private:
    eType m_type = eExtracted;
    int32_t m_sourceID;
    qz::QZString m_static;
    CTextVec m_staticValues;
};

class CExtractMapping {
public:
    CExtractMapping(const char* from, const char* to) : m_from(from), m_to(to) {}
    const qz::QZString& GetFrom() const { return m_from; }
    const qz::QZString& GetTo() const { return m_to; }

private:
    qz::QZString m_from;
    qz::QZString m_to;
};

// How the text of a cell becomes values: a rule named by module and ID, its parameter values
// and value mappings. New mappings take effect at the next Prepare.
class CExtract {
public:
    CExtract(const char* module, int ruleID) : m_module(module), m_ruleID(ruleID) {}
    CExtract(const CExtract&) = delete;
    CExtract& operator=(const CExtract&) = delete;

    void Set(const qz::QZString& module, int ruleID);
    const qz::QZString& GetModuleName() const { return m_module; }
    int GetRuleID() const { return m_ruleID; }
    CTextVec& GetParams() { return m_params; }
    const CTextVec& GetParams() const { return m_params; }
    void AddMapping(const char* from, const char* to);
    void ClearMappings() { m_mappings.clear(); }
    const std::vector<std::unique_ptr<CExtractMapping>>& GetMappings() const { return m_mappings; }
    int HasMappings() const { return m_mappingFlag; }

    // Rebuilds the mapping table from the mappings (a later mapping of one from-text wins).
    void Prepare();
    // Replaces each value equal (exactly) to a from-text by its to-text; nothing while the
    // table is empty.
    void Map(CTextVec& values) const;

private:
    qz::QZString m_module;
    int32_t m_ruleID;
    CTextVec m_params;
    std::vector<std::unique_ptr<CExtractMapping>> m_mappings;
    int32_t m_mappingFlag = 0;
    std::unordered_map<std::string, qz::QZString> m_table;
};

class CExtractRegion;

// Base of row and column descriptors and naming cells. Without a label it is a labels
// descriptor (its cells hold the labels of the crossing descriptors); with one, a data
// descriptor.
class CDescriptor {
public:
    CDescriptor() = default;
    explicit CDescriptor(int id) : m_id(id) {}
    CDescriptor(const CDescriptor&) = delete;
    CDescriptor& operator=(const CDescriptor&) = delete;
    virtual ~CDescriptor();
    virtual int IsExtractRequired(const CExtractRegion* region) const = 0;

    int GetID() const { return m_id; }
    int64_t Hash() const { return m_id; }
    int IsLabels() const { return m_label == nullptr; }
    int IsData() const { return m_label != nullptr; }
    CLabel* GetLabel() const { return m_label.get(); }
    CExtract* GetExtract() const { return m_extract.get(); }
    void SetIdentifier(const char* text) { m_identifier = text; }
    const qz::QZString& GetIdentifier() const { return m_identifier; }
    void HasLabel(int on);
    void HasExtract(int on);
    void Prepare();

    // Used by the stream readers to install what they read.
    void SetLabel(std::unique_ptr<CLabel> label) { m_label = std::move(label); }
    void SetExtract(std::unique_ptr<CExtract> extract) { m_extract = std::move(extract); }

private:
    int32_t m_id = -1;
    std::unique_ptr<CLabel> m_label;
    std::unique_ptr<CExtract> m_extract;
    qz::QZString m_identifier;
};

class CRowDesc : public CDescriptor {
public:
    CRowDesc(int id, int y) : CDescriptor(id), m_y(y) {}
    explicit CRowDesc(int id) : CDescriptor(id) {}
    int IsExtractRequired(const CExtractRegion* region) const override;
    int GetY() const { return m_y; }
    int GetHeight() const { return 1; }
    void SetPosition(int y) { m_y = y; }
    // Compared and hashed by descriptor ID.
    bool operator==(const CRowDesc& o) const { return GetID() == o.GetID(); }
    bool operator<(const CRowDesc& o) const { return GetID() < o.GetID(); }
    static uint64_t hash(const CRowDesc& d) { return static_cast<uint64_t>(d.Hash()); }

private:
    int32_t m_y = -1;
};

class CColDesc : public CDescriptor {
public:
    CColDesc(int id, int x, int width) : CDescriptor(id), m_x(x), m_width(width) {}
    explicit CColDesc(int id) : CDescriptor(id) {}
    int IsExtractRequired(const CExtractRegion* region) const override;
    int GetX() const { return m_x; }
    int GetWidth() const { return m_width; }
    void SetPosition(int x, int width) {
        m_x = x;
        m_width = width;
    }
    // Compared and hashed by descriptor ID.
    bool operator==(const CColDesc& o) const { return GetID() == o.GetID(); }
    bool operator<(const CColDesc& o) const { return GetID() < o.GetID(); }
    static uint64_t hash(const CColDesc& d) { return static_cast<uint64_t>(d.Hash()); }

private:
    int32_t m_x = -1;
    int32_t m_width = 0;
};

// A rectangle of the page whose text names records or fields. Its identifier starts as
// "NamingCell_<n>" from a process-wide counter (the first cell made is 1).
class CNamingCell : public CDescriptor {
public:
    CNamingCell(int id, int x, int y, int width, int height);
    int IsExtractRequired(const CExtractRegion*) const override { return 1; }
    int GetX() const { return m_x; }
    int GetY() const { return m_y; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    void SetPosition(int x, int y, int width, int height) {
        m_x = x;
        m_y = y;
        m_width = width;
        m_height = height;
    }

private:
    int32_t m_x, m_y, m_width, m_height;
};

class CNamingElement {
public:
    enum eSource : int32_t { eStatic = 0, eRowLabel = 1, eColLabel = 2, eNamingCell = 3 };

    explicit CNamingElement(const char* text) : m_static(text) {}
    CNamingElement(eSource type, int cellID) : m_type(type), m_cellID(cellID) {}
    CNamingElement(eSource type, const char* text, int cellID)
        : m_type(type), m_static(text), m_cellID(cellID) {}

    eSource GetType() const { return m_type; }
    const qz::QZString& GetStatic() const { return m_static; }
    int GetNamingCellID() const { return m_cellID; }
    const CTextVec* GetStaticVec() const { return &m_staticValues; }
    // Types equal and static texts equal; cell IDs are not compared.
    bool operator==(const CNamingElement& other) const {
        return m_type == other.m_type && m_static == other.m_static;
    }
    void Prepare();

private:
    eSource m_type = eStatic;
    qz::QZString m_static;
    int32_t m_cellID = -1;
    CTextVec m_staticValues;
};

// An ordered list of naming elements.
class CNaming {
public:
    CNaming() = default;
    CNaming(const CNaming&) = delete;
    CNaming& operator=(const CNaming&) = delete;

    void AddElement(CNamingElement::eSource type);
    void AddElement(const char* text);
    void AddElement(CNamingCell* cell);
    void AddElement(std::unique_ptr<CNamingElement> element) {
        m_elements.push_back(std::move(element));
    }
    uint64_t GetElementCount() const { return m_elements.size(); }
    CNamingElement* GetElement(uint64_t index) const { return PSAt(m_elements, index).get(); }
    void Clear() { m_elements.clear(); }
    int UsesNamingCell(const CNamingCell* cell) const;
    void NamingCellDeleted(const CNamingCell* cell);
    void Prepare();

private:
    std::vector<std::unique_ptr<CNamingElement>> m_elements;
};

class CExtractRegion {
public:
    CExtractRegion(int x, int y, int width, int height);
    CExtractRegion(const CExtractRegion&) = delete;
    CExtractRegion& operator=(const CExtractRegion&) = delete;

    int GetX() const { return m_x; }
    int GetY() const { return m_y; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    int IsExSpecRows() const { return m_exSpec == 0; }
    int IsExSpecCols() const { return m_exSpec == 1; }
    int GetExSpec() const { return m_exSpec; }
    void SetExSpecRows();
    void SetExSpecCols();
    // Sets the stored value as read, without touching the descriptors' extracts.
    void SetExSpecRaw(int raw) { m_exSpec = raw; }

    CNaming* GetRecordNaming() const { return m_recordNaming.get(); }
    CNaming* GetFieldNaming() const { return m_fieldNaming.get(); }
    const std::vector<std::unique_ptr<CRowDesc>>& GetRowDescs() const { return m_rows; }
    const std::vector<std::unique_ptr<CColDesc>>& GetColDescs() const { return m_cols; }

    CRowDesc* AddRow(int id, int y);
    CColDesc* AddCol(int id, int x, int width);
    int SetRowPosition(CRowDesc* row, int y);
    int SetColPosition(CColDesc* col, int x, int width);
    int DeleteRow(CRowDesc* row);
    int DeleteCol(CColDesc* col);
    CRowDesc* FindRowDesc(int id) const;
    CColDesc* FindColDesc(int id) const;
    void SetPosition(int x, int y, int width, int height);
    int Prepare(CPSDError& err);

    // Used by the stream readers: append as read, no checks.
    void AppendRow(std::unique_ptr<CRowDesc> row) { m_rows.push_back(std::move(row)); }
    void AppendCol(std::unique_ptr<CColDesc> col) { m_cols.push_back(std::move(col)); }
    void SetNamings(std::unique_ptr<CNaming> record, std::unique_ptr<CNaming> field) {
        m_recordNaming = std::move(record);
        m_fieldNaming = std::move(field);
    }

private:
    int32_t m_x, m_y, m_width, m_height;
    int32_t m_exSpec = 1;
    std::unique_ptr<CNaming> m_recordNaming;
    std::unique_ptr<CNaming> m_fieldNaming;
    std::vector<std::unique_ptr<CRowDesc>> m_rows;
    std::vector<std::unique_ptr<CColDesc>> m_cols;
};

class CPageStripDef {
public:
    // A page of cols by rows (both at least 1), image rows of spaces, no regions or cells.
    CPageStripDef(int cols, int rows);
    CPageStripDef(const CPageStripDef&) = delete;
    CPageStripDef& operator=(const CPageStripDef&) = delete;
    ~CPageStripDef();

    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    CTextVec& GetImgVec() { return m_image; }
    const CTextVec& GetImgVec() const { return m_image; }
    const qz::QZString& GetImage(uint64_t index) const { return PSAt(m_image, index); }
    int HasRegions() const { return m_regions.empty() ? 0 : 1; }
    const std::vector<std::unique_ptr<CExtractRegion>>& GetExtractRegions() const {
        return m_regions;
    }
    const std::vector<std::unique_ptr<CNamingCell>>& GetNamingCells() const {
        return m_namingCells;
    }
    int GetNextDescID() { return m_nextDescID++; }
    int PeekNextDescID() const { return m_nextDescID; }
    void SetNextDescID(int id) { m_nextDescID = id; }

    CExtractRegion* AddRegion(int x, int y, int width, int height);
    int SetRegionPosition(CExtractRegion* region, int x, int y, int width, int height, int force);
    int DeleteRegion(CExtractRegion* region);
    CNamingCell* AddNamingCell(int id, int x, int y, int width, int height);
    int SetNamingPosition(CNamingCell* cell, int x, int y, int width, int height);
    int DeleteNamingCell(CNamingCell* cell);
    CNamingCell* FindNamingCell(int id) const;
    CNamingCell* FindNamingCell(const char* name) const;
    void SetSize(int cols, int rows);
    int Prepare(CPSDError& err);

    // The text form: every byte of the stream form as two hexadecimal digits.
    void toString(qz::QZString& text) const;
    // Reads a definition from its text form. def is null for a newer version. Throws
    // btl::BTLBufferUnderrunException (text ends early) or CPageStripDefFormatException (a
    // count or size beyond its cap); def is then null and nothing is leaked.
    static void fromString(CPageStripDef*& def, const qz::QZString& text);

    // Used by the stream readers.
    void SetSizeRaw(int cols, int rows) {
        m_width = cols;
        m_height = rows;
    }
    void AppendRegion(std::unique_ptr<CExtractRegion> r) { m_regions.push_back(std::move(r)); }
    void AppendNamingCell(std::unique_ptr<CNamingCell> c) { m_namingCells.push_back(std::move(c)); }

private:
    int32_t m_nextDescID = 0;
    int32_t m_width;
    int32_t m_height;
    CTextVec m_image;
    std::vector<std::unique_ptr<CExtractRegion>> m_regions;
    std::vector<std::unique_ptr<CNamingCell>> m_namingCells;
};

// Span overlap as the editing operations use it: a span of length n at a covers a .. a+n-1; a
// span of length 0 or less overlaps another exactly when its start lies inside the other.
int SpansOverlap(int a, int n, int b, int m);
