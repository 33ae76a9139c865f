#pragma once
// Trade-capture definitions. A ".tcd" plug-in beside the running program exports
// extern "C" TCDProc(index, out): index -1 returns how many classes it offers, 0..n-1 stores
// that class's ITCD* in *out. CTCDManager loads them (Initialize, in file name order), answers
// per class name (exact, case-sensitive) and releases the classes when destroyed; the modules
// stay loaded for the rest of the process. Two plug-ins offering one name: the first keeps it.
//
// An unknown class name is logged as an error and answered empty (0 for numbers); it never
// ends the process. One thread at a time.
#include <HcdKit/HcdInterfaces.h>

#include <Strandel/QZString.h>

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class ITCD {
public:
    virtual void Release() = 0;
    virtual const char* GetClassName() = 0;
    virtual const char* GetLongName() = 0;
    virtual std::int32_t GetTradeCaptureType() = 0;
    virtual const char* GetImplementation() = 0;
    // Null when the sink belongs to no output class.
    virtual const char* GetOutputClassName() = 0;
    virtual void GetSummary(HcdSummaryList& lines, const std::string& config) = 0;
    virtual void GetPaths(const std::string& config, std::vector<std::string>& paths) = 0;
    virtual int Configure(CWnd* parent, qz::QZString& config) = 0;

protected:
    ~ITCD() = default;
};

using TCDPROC = int (*)(int index, void** out);

class CTCDManager {
public:
    struct TCD {
        qz::QZString name;
        ITCD* definition = nullptr;
    };

    CTCDManager();
    CTCDManager(const CTCDManager&) = delete;
    CTCDManager& operator=(const CTCDManager&) = delete;
    // Calls Release on every class's definition.
    ~CTCDManager();

    void Initialize();

    // Appends every class name (map order); `names` is not emptied first.
    void GetTradeCaptureClassNames(std::list<std::string>& names);
    // "ILLEGAL CLASS NAME" for an unknown class.
    void GetLongNameForClass(const char* name, qz::QZString& out);
    void GetLongNameForClass(const char* name, std::string& out);
    std::int32_t GetTradeCaptureType(const char* name);
    void GetImplementation(const char* name, qz::QZString& out);
    void GetImplementation(const char* name, std::string& out);
    // Empty when the class gives none.
    void GetOutputClassName(const char* name, qz::QZString& out);
    void GetOutputClassName(const char* name, std::string& out);
    int Configure(const char* name, CWnd* parent, qz::QZString& config);
    int Configure(const char* name, CWnd* parent, std::string& config);
    void GetSummary(const char* name, HcdSummaryList& lines, const std::string& config);
    // Nothing for a null name.
    void GetPaths(const char* name, const std::string& config, std::vector<std::string>& paths);
    // The first class (map order) whose implementation equals the text exactly; null if none.
    const char* FindClassFromImpl(const qz::QZString& implementation);

private:
    struct Hash {
        std::size_t operator()(const qz::QZString& s) const {
            return static_cast<std::size_t>(qz::QZString::hash(s));
        }
    };
    struct Equal {
        bool operator()(const qz::QZString& a, const qz::QZString& b) const {
            return a.length() == b.length() && a.compareTo(b, qz::QZString::eExact) == 0;
        }
    };
    // The record of a known class; null (after an error line) for an unknown one.
    TCD* getTCD(const char* name);
    void LoadPlugin(const std::string& folder, const std::string& fileName);

    std::unordered_map<qz::QZString, std::unique_ptr<TCD>, Hash, Equal> m_classes;
};
