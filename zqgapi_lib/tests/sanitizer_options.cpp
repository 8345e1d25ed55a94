// Mesa's software renderer keeps a few small allocations until the process ends; they are not
// ours. The driver is unloaded when the video subsystem closes, which would leave their stacks
// without a module name: the tests pin the driver libraries so the leak checker can name them.

#include <dlfcn.h>
#include <link.h>

#include <cstring>

extern "C" const char* __lsan_default_suppressions() {
  return "leak:_dri.so\n"
         "leak:libgallium\n"
         "leak:libLLVM\n"
         "leak:libEGL_mesa\n"
         "leak:libGLX_mesa\n"
         "leak:libglapi\n";
}

namespace zq::test {

void pinGraphicsDriver() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) -> int {
        const char* name = info->dlpi_name;
        if (!name || !*name) return 0;
        if (std::strstr(name, "_dri.so") || std::strstr(name, "libgallium") || std::strstr(name, "libLLVM") ||
            std::strstr(name, "libEGL_mesa") || std::strstr(name, "libglapi")) {
          dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        }
        return 0;
      },
      nullptr);
}

}  // namespace zq::test
