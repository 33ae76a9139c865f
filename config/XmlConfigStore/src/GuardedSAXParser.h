#pragma once

// A SAX parser that reads only what it is given: it refuses any document type declaration
// (so no DTD, internal or external, and no declared entity is ever loaded or expanded),
// never resolves an entity or schema location on its own (only through a resolver that its
// owner installs), and caps entity expansion. Both of the library's parsers use it, because
// configuration files and property texts may come from outside the process.

#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/sax/DTDHandler.hpp>
#include <xercesc/util/SecurityManager.hpp>

// Thrown out of parse() when the document declares a document type. Private to the library:
// each parser turns it into its own exception after logging.
struct CDocTypeRefused {};

class CGuardedSAXParser : public xercesc::SAXParser {
public:
    CGuardedSAXParser();
    ~CGuardedSAXParser() override;

    void doctypeDecl(const xercesc::DTDElementDecl& elemDecl, const XMLCh* const publicId,
                     const XMLCh* const systemId, const bool hasIntSubset,
                     const bool hasExtSubset) override;

private:
    // The parser reports document type declarations only while a DTD handler is installed.
    class CNoDTDHandler : public xercesc::DTDHandler {
    public:
        void notationDecl(const XMLCh* const, const XMLCh* const, const XMLCh* const) override {}
        void unparsedEntityDecl(const XMLCh* const, const XMLCh* const, const XMLCh* const,
                                const XMLCh* const) override {}
        void resetDocType() override {}
    };

    xercesc::SecurityManager m_security;
    CNoDTDHandler m_noDTD;
};
