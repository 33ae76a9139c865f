#pragma once

// CXMLPlatformInitializer: the process-wide owner of the XML library's platform state. The
// library must be initialised before any parser exists and terminated after the last one is
// gone. Constructing a CXmlConfigStore or a CPrivatePropertyXML creates the one instance on
// first use; Instance() does the same. DestroyInstance() terminates the library (call it at
// shutdown, after the last parser is gone); a later first use initialises it again.
//
// Thread: the first use and DestroyInstance() belong to one thread (start-up and shutdown);
// no lock is taken.

#include <Brantel/BTLSingleton.h>

class CXMLPlatformInitializer : public btl::BTLSingleton<CXMLPlatformInitializer> {
    friend class btl::BTLSingleton<CXMLPlatformInitializer>;

public:
    // Initialises the XML library; on failure logs "Failed to initialise XML platform
    // utilities [%s]" and throws CXmlConfigStoreException (nothing is stored, so a later use
    // tries again).
    CXMLPlatformInitializer();
    // Terminates the XML library; failures there are dropped.
    ~CXMLPlatformInitializer() override;
};
