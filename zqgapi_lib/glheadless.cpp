// Starting OpenGL without a display: the offscreen driver over Mesa's software renderer, its libraries kept loaded.
#include "zqgapi_lib/glheadless.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
#include <cstring>

namespace zq {

namespace {

bool isDriverLibrary(const char* name) {
  return std::strstr(name, "_dri.so") || std::strstr(name, "libgallium") || std::strstr(name, "libLLVM") ||
         std::strstr(name, "libEGL_mesa") || std::strstr(name, "libGLX_mesa") || std::strstr(name, "libglapi");
}

}  // namespace

void gapiUseHeadlessGL() {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
  setenv("GALLIUM_DRIVER", "llvmpipe", 1);
  setenv("LP_NATIVE_VECTOR_WIDTH", "128", 1);
  // Headless runs keep no shader cache: nothing lands in the user's cache folder.
  setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
}

void gapiPinGLDriver() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) -> int {
        const char* name = info->dlpi_name;
        if (name && *name && isDriverLibrary(name)) dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        return 0;
      },
      nullptr);
}

}  // namespace zq
