// Test trade-capture plug-in, built twice: tcd_a offers TC1 and TC2, tcd_b offers TC1 again.
// TcdReleaseCount tells how many of its classes were released.
#include <HcdKit/TCDManager.h>

namespace {

int g_released = 0;

class Definition : public ITCD {
public:
    Definition(const char* name, const char* longName, const char* impl, const char* output)
        : m_name(name), m_longName(longName), m_impl(impl), m_output(output) {}
    void Release() override { ++g_released; }
    const char* GetClassName() override { return m_name; }
    const char* GetLongName() override { return m_longName; }
    std::int32_t GetTradeCaptureType() override { return 7; }
    const char* GetImplementation() override { return m_impl; }
    const char* GetOutputClassName() override { return m_output; }
    void GetSummary(HcdSummaryList& lines, const std::string& config) override {
        lines.emplace_back("Config", config);
    }
    void GetPaths(const std::string& config, std::vector<std::string>& paths) override {
        paths.push_back(config + "/trades");
    }
    int Configure(CWnd*, qz::QZString& config) override {
        config = "configured";
        return 1;
    }

private:
    const char* m_name;
    const char* m_longName;
    const char* m_impl;
    const char* m_output;
};

#ifdef TCD_SECOND
Definition g_classes[] = {{"TC1", "Second TC1", "libsinkC.so", "TOUT"}};
#else
Definition g_classes[] = {{"TC1", "First TC1", "libsinkA.so", "TOUT"},
                          {"TC2", "Second class", "libsinkB.so", nullptr}};
#endif
constexpr int kCount = sizeof(g_classes) / sizeof(g_classes[0]);

}  // namespace

extern "C" int TCDProc(int index, void** out) {
    if (index == -1) return kCount;
    if (index >= 0 && index < kCount) {
        *out = static_cast<ITCD*>(&g_classes[index]);
        return 1;
    }
    *out = nullptr;
    return 0;
}

extern "C" int TcdReleaseCount() {
    return g_released;
}
