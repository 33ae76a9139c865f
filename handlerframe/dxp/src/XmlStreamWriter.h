#pragma once

// CXmlStreamWriter: writes XML elements with attributes straight into a byte sink, without
// building a document: no declaration, no text content, no indentation. Attribute values are
// escaped (& < > "), so names from outside never break the document; element and attribute
// names are written as given.
//
// The sink is borrowed and stays open. Threads: one at a time. Failures: the sink's.

#include <Brantel/BTLPersist.h>

#include <string>
#include <utility>
#include <vector>

namespace nvlhand::impl::dxp {

class CXmlStreamWriter {
public:
    using Attributes = std::vector<std::pair<std::string, std::string>>;

    explicit CXmlStreamWriter(btl::IBTLBinaryWriter& sink) : m_sink(sink) {}
    // Closes every element still open, innermost first.
    virtual ~CXmlStreamWriter();
    CXmlStreamWriter(const CXmlStreamWriter&) = delete;
    CXmlStreamWriter& operator=(const CXmlStreamWriter&) = delete;

    // Opens an element (a leaf is closed at once), its attributes in the given order.
    void BeginElement(const std::string& name, const Attributes& attributes, bool leaf);
    // Closes the innermost open element; nothing when none is open.
    void EndElement();

private:
    void Write(const std::string& text) { m_sink.Write(text.data(), text.size()); }
    void Write(const char* text);

    btl::IBTLBinaryWriter& m_sink;
    std::vector<std::string> m_open;
    bool m_startTagOpen = false;
};

}  // namespace nvlhand::impl::dxp
