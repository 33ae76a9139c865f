#include "GuardedSAXParser.h"

namespace {
// Far above what a configuration needs (they declare no entities at all).
constexpr XMLSize_t kEntityExpansionLimit = 1000;
}  // namespace

CGuardedSAXParser::CGuardedSAXParser()
    : xercesc::SAXParser(nullptr, xercesc::XMLPlatformUtils::fgMemoryManager, nullptr) {
    m_security.setEntityExpansionLimit(kEntityExpansionLimit);
    setSecurityManager(&m_security);
    setLoadExternalDTD(false);
    setDisableDefaultEntityResolution(true);
    setDTDHandler(&m_noDTD);
}

CGuardedSAXParser::~CGuardedSAXParser() = default;

void CGuardedSAXParser::doctypeDecl(const xercesc::DTDElementDecl&, const XMLCh* const,
                                    const XMLCh* const, const bool, const bool) {
    throw CDocTypeRefused();
}
