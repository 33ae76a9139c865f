#include "XmlStreamWriter.h"

#include <cstring>

namespace nvlhand::impl::dxp {

namespace {

std::string EscapeAttribute(const std::string& value) {
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

}  // namespace

CXmlStreamWriter::~CXmlStreamWriter() {
    while (!m_open.empty()) EndElement();
}

void CXmlStreamWriter::Write(const char* text) { m_sink.Write(text, std::strlen(text)); }

void CXmlStreamWriter::BeginElement(const std::string& name, const Attributes& attributes,
                                    bool leaf) {
    if (m_startTagOpen) Write(">");
    Write("<");
    Write(name);
    for (const auto& [attribute, value] : attributes) {
        Write(" ");
        Write(attribute);
        Write("=\"");
        Write(EscapeAttribute(value));
        Write("\"");
    }
    if (leaf) {
        Write("/>");
        m_startTagOpen = false;
    } else {
        m_startTagOpen = true;
        m_open.push_back(name);
    }
}

void CXmlStreamWriter::EndElement() {
    if (m_open.empty()) return;
    if (m_startTagOpen) {
        Write("/>");
    } else {
        Write("</");
        Write(m_open.back());
        Write(">\n");
    }
    m_open.pop_back();
    m_startTagOpen = false;
}

}  // namespace nvlhand::impl::dxp
