#pragma once

// Loads the metadata dictionary from the control definitions that the installation carries:
// the XML file "MetaResources.xml" beside the programs (<installation root>/bin).

#include <string>

#include "MetaDictionary/MetadataAccess.h"

namespace nvl::metadatadict {

class CMetadataBuilder {
public:
    // Reads the definitions file into `access`. True when the whole file was read; then the
    // access object holds exactly the file's control items. False when the file is missing,
    // unreadable, malformed or declares a document type: the access object is left as it was,
    // and a log line says why. `flag` is kept for the callers' form of the call; every caller
    // passes false and it changes nothing. Never throws. Safe on several threads at once for
    // different access objects.
    static bool Build(CMetadataAccess& access, bool flag);

    // The definitions file that Build reads.
    static std::string GetDefinitionsPath();
};

}  // namespace nvl::metadatadict
