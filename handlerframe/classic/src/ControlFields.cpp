#include <PlexaroClassicAdapter/HXBGHandler.h>

#include <cstring>

namespace nvlclassic {

int CHXBGHandler::IsCtlFld(const char* fieldName) {
    if (fieldName == nullptr) return 0;
    for (const char* name :
         {"DYN_REC_NAME", "CTL_REC_SUSPEND", "DYN_REC_INDEX", "CTL_UPDATE_SEQUENCE_NUM"}) {
        if (std::strcmp(fieldName, name) == 0) return 1;
    }
    return 0;
}

}  // namespace nvlclassic
