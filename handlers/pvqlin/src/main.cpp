#include "PlexaroConst/NvlConst.h"
#include "PvqlInHandler.h"

int main() {
    int result = 0;
    {
        CPvqlIn handler;
        result = handler.Run();
    }
    nvlconst::DestroyInstance();
    return result;
}
