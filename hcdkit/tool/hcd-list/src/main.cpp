// hcd-list: loads the handler class definitions beside this program and lists each class:
// name, long name, feature word and fault-tolerance port count, one line each on standard
// output. Warnings and errors of the loading go to standard error. Unloads the plug-ins
// before it ends. Exit code 0, or 1 when loading failed.
#include <HcdKit/HcdManager.h>

#include <Brantel/BTLLogging.h>

#include <cstdio>
#include <exception>

namespace {

void ToStandardError(int level, int64_t, const char* text) {
    if (level == btl::LOG_LEVEL_WARN)
        std::fprintf(stderr, "Warn: %s\n", text);
    else if (level <= btl::LOG_LEVEL_ERROR)
        std::fprintf(stderr, "Error: %s\n", text);
}

}  // namespace

int main() {
    btl::InitializeLoggingDir("hcd-list", false, "", true, true);
    btl::SetLoggingProc(&ToStandardError);
    int rc = 0;
    try {
        CHcdManager* manager = CHcdManager::Instance();
        btl::BTLPList<CHcdIdentity, btl::NotPersistent> classes;
        manager->GetHandlerClassList(classes);
        for (const CHcdIdentity* identity : classes) {
            std::printf("%s\t%s\t0x%08X\t%zu\n", identity->GetClassNameA(), identity->GetLongName(),
                        static_cast<unsigned>(identity->GetHandlerType()),
                        identity->GetNumFtolPorts());
        }
        std::fflush(stdout);
        CHcdManager::DestroyInstance();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Error: loading the handler class definitions failed: %s\n", e.what());
        rc = 1;
    }
    std::fflush(stdout);
    btl::SetLoggingProc(nullptr);
    btl::ShutdownLogging();
    return rc;
}
