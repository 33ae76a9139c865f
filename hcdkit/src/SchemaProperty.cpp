#include "HcdKit/SchemaProperty.h"

#include <Brantel/BTLPersist.h>
#include <Strandel/QZMemDevices.h>
#include <Strandel/QZStreams.h>
#include <Strandel/QZString.h>

#include <cstring>

CSchemaProperty::CSchemaProperty() = default;

CSchemaProperty::CSchemaProperty(const std::string& name) : m_name(name) {}

CSchemaProperty::CSchemaProperty(const std::string& name, const std::string& singleValue)
    : m_name(name), m_single(singleValue) {}

CSchemaProperty::~CSchemaProperty() {
    ClearPropertyList();
}

bool CSchemaProperty::GetSingleValue(std::string& out) const {
    if (!m_single) return false;
    out = *m_single;
    return true;
}

void CSchemaProperty::ClearPropertyList() {
    for (CSchemaProperty* child : m_children) delete child;
    m_children.clear();
}

void CSchemaProperty::asString(qz::QZString& text) const {
    qz::CMemStreamBuf buffer(1024);
    qz::CPortableOutputStream out(buffer);
    out << m_name;
    out.WriteInt(m_single ? 1 : 0);
    if (m_single) qz::operator<<(out, qz::QZString(m_single->data(), m_single->size()));
    out.WriteUInt64(m_values.size());
    for (const std::string& value : m_values)
        qz::operator<<(out, qz::QZString(value.data(), value.size()));
    out.WriteUInt64(m_children.size());
    for (const CSchemaProperty* child : m_children) {
        qz::QZString childText;
        child->asString(childText);
        qz::operator<<(out, childText);
    }
    text = qz::QZString(buffer.str(), buffer.out_waiting());
}

namespace {
// The text of a stored value up to its first zero byte.
std::string UpToZero(const qz::QZString& s) {
    return std::string(s.data(), strnlen(s.data(), s.length()));
}
}  // namespace

void CSchemaProperty::fromString(const qz::QZString& text) {
    m_name.clear();
    m_single.reset();
    m_values.clear();
    ClearPropertyList();

    qz::CMemStreamBuf buffer(text.data(), text.length());
    qz::CPortableInputStream in(buffer);
    in >> m_name;
    std::int32_t flag = 0;
    in.ReadInt(flag);
    if (flag != 0) {
        qz::QZString single;
        qz::operator>>(in, single);
        m_single = UpToZero(single);
    }
    std::uint64_t valueCount = 0;
    in.ReadUInt64(valueCount);
    for (std::uint64_t i = 0; i < valueCount; ++i) {
        qz::QZString value;
        qz::operator>>(in, value);
        m_values.push_back(UpToZero(value));
    }
    std::int64_t childCount = 0;
    in.ReadInt64(childCount);
    for (std::int64_t i = 0; i < childCount; ++i) {
        qz::QZString childText;
        qz::operator>>(in, childText);
        auto child = std::make_unique<CSchemaProperty>();
        child->fromString(childText);
        m_children.push_back(child.release());
    }
}
