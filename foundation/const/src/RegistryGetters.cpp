// The getters that read the registry: on every call (ports, the local server name, the Java
// runtime), or once per process (the protocol-log switches and Ovrel mode).

#include <mutex>

#include "Brantel/BTLProcessUtils.h"
#include "ParameterTable.h"
#include "PlexaroConst/NvlConst.h"
#include "RegistryAccess.h"

namespace nvlconst {

namespace {

std::string ReadPort(const std::string& keyPath, const std::string& name,
                     const std::string& defaultPort) {
    std::string port = defaultPort;
    detail::ReadMachineString(keyPath, name, port);
    return port;
}

// A boolean read from the registry at most once per process; it outlives DestroyInstance.
struct ReadOnceFlag {
    std::once_flag once;
    bool value = false;
};

constinit ReadOnceFlag g_configProtoLog;
constinit ReadOnceFlag g_dataProtoLog;
constinit ReadOnceFlag g_statusProtoLog;
constinit ReadOnceFlag g_ovrel;

bool ReadOnce(ReadOnceFlag& flag, const std::string& keyPath, const std::string& name) {
    std::call_once(flag.once, [&] { detail::ReadMachineBool(keyPath, name, flag.value); });
    return flag.value;
}

}  // namespace

std::string GetConfigToolConfigPort() {
    const CParameterTable& t = Table();
    return ReadPort(t.configServerKey, t.csGuiPortValue, t.csGuiPortDefault);
}

std::string GetShortDatePicture() {
    std::string picture;
    detail::ReadMachineString(Table().coreKey, "ShortDatePicture", picture);
    return picture;
}

std::string GetKernelStatusDataAddressPort() {
    const CParameterTable& t = Table();
    return ReadPort(t.kernelKey, t.kStatusDataPortValue, t.kStatusDataPortDefault);
}

std::string GetKernelStatusControlAddressPort() {
    const CParameterTable& t = Table();
    return ReadPort(t.kernelKey, t.kStatusControlPortValue, t.kStatusControlPortDefault);
}

std::string GetStatusServerLoggingExtConnectionPort() {
    const CParameterTable& t = Table();
    return ReadPort(t.statusServerKey, t.ssLoggingExtPortValue, t.ssLoggingExtPortDefault);
}

std::string GetStatusServerStatusExtConnectionPort() {
    const CParameterTable& t = Table();
    return ReadPort(t.statusServerKey, t.ssStatusExtPortValue, t.ssStatusExtPortDefault);
}

std::string GetLocalServerName() {
    const CParameterTable& t = Table();
    std::string name;
    detail::ReadMachineString(t.shellKey, t.smLocalServerNameValue, name);
    if (!name.empty()) return name;
    return btl::GetComputerNameA();
}

std::string GetJVMPath(const std::string& version) {
    const CParameterTable& t = Table();
    std::string path;
    detail::ReadMachineString(t.jreKey + version, t.jreRuntimeLibValue, path);
    return path;
}

bool IsCoreConfigProtoLog() {
    return ReadOnce(g_configProtoLog, Table().coreKey, Table().configProtoLogValue);
}

bool IsCoreDataProtoLog() {
    return ReadOnce(g_dataProtoLog, Table().coreKey, Table().dataProtoLogValue);
}

bool IsCoreStatusProtoLog() {
    return ReadOnce(g_statusProtoLog, Table().coreKey, Table().statusProtoLogValue);
}

bool IsNuvolarOvrel() {
    return ReadOnce(g_ovrel, Table().ovrelKey, Table().ovrelEnableValue);
}

}  // namespace nvlconst
