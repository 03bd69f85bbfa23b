#include "engine/platform/linux/GLDriverPin.h"

#include <dlfcn.h>
#include <link.h>

#include <string>
#include <string_view>
#include <vector>

namespace engine::platform {

namespace {

// A driver module: Mesa's DRI drivers (".../dri/NAME_dri.so") and the
// gallium library newer ones move their code into.
bool isDriverModule(std::string_view path) {
    return path.find("_dri.so") != std::string_view::npos || path.find("libgallium") != std::string_view::npos;
}

int collectDrivers(dl_phdr_info* info, size_t, void* data) {
    if (info->dlpi_name != nullptr && isDriverModule(info->dlpi_name)) {
        static_cast<std::vector<std::string>*>(data)->emplace_back(info->dlpi_name);
    }
    return 0;
}

}  // namespace

void keepGLDriverLoaded() {
    std::vector<std::string> drivers;
    dl_iterate_phdr(collectDrivers, &drivers);
    for (const std::string& path : drivers) {
        // RTLD_NOLOAD only finds the module already in memory; RTLD_NODELETE
        // marks it never to be unloaded, whoever closes it. The handle this
        // adds is never closed either: the module stays for the process.
        dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    }
}

}  // namespace engine::platform
