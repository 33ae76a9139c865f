#include <link.h>
#include <strings.h>

#include <string>

#include "Brantel/BTLProcessUtils.h"

namespace btl {

namespace {

bool EndsWithNoCase(const std::string& text, const char* tail) {
    const size_t n = std::char_traits<char>::length(tail);
    return text.size() >= n && strcasecmp(text.c_str() + text.size() - n, tail) == 0;
}

}  // namespace

std::string GetLoadedModulePath(const std::string& name) {
    std::string module = name;
    if (EndsWithNoCase(module, ".dll")) module.resize(module.size() - 4);
    if (module.empty()) return {};
    struct Search {
        std::string candidates[3];
        std::string found;
    } search{{module, module + ".so", "lib" + module + ".so"}, {}};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) -> int {
            auto* s = static_cast<Search*>(data);
            if (info->dlpi_name == nullptr || *info->dlpi_name == '\0') return 0;
            const std::string path = info->dlpi_name;
            const std::string base = path.substr(path.rfind('/') + 1);
            for (const std::string& candidate : s->candidates) {
                if (base == candidate) {
                    s->found = path;
                    return 1;
                }
            }
            return 0;
        },
        &search);
    return search.found;
}

}  // namespace btl
