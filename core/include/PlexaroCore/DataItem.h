#pragma once

// nvldata::CDataItem: the common base of the four named node kinds of the data model
// (CHandler, CRecordSet, CRecord, CFieldDef). It holds the model root and the node's name.
// Nodes are created and deleted by their containers (Container.h) and are not copyable.

#include <string>

namespace nvldata {

class CData;

class CDataItem {
public:
    CDataItem(const CDataItem&) = delete;
    CDataItem& operator=(const CDataItem&) = delete;

    virtual const std::string& GetName() const { return m_name; }
    // Stores the name, then runs the name check (a name over 255 bytes is logged, and kept).
    virtual void SetName(const std::string& name);

    CData& GetData() { return m_data; }
    const CData& GetData() const { return m_data; }

protected:
    explicit CDataItem(CData& data) : m_data(data) {}
    virtual ~CDataItem() = default;
    void SanityCheckName() const;

private:
    CData& m_data;
    std::string m_name;
};

}  // namespace nvldata
