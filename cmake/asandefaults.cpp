// The AddressSanitizer defaults and leak suppressions of every executable of a sanitizer build
// (cmake/ZqSanitizer.cmake adds this file to each). ASAN_OPTIONS in the environment still overrides
// them flag by flag.

extern "C" const char* __asan_default_options()
{
    // g++ 12's runtime takes a dynamic TLS block that happens to start 16 bytes into a page for
    // an old glibc's block with a header, and reads its bounds from the two words before it; the
    // leak check at exit then dies in its own tracer thread ("Tracer caught signal 11") after
    // every test has passed, every time the allocation lands there. Without the __tls_get_addr
    // interceptor, dynamic TLS blocks stay ordinary heap blocks reachable through each thread's
    // block vector, so the leak check still sees what they point to.
    return "intercept_tls_get_addr=0";
}

extern "C" const char* __lsan_default_suppressions()
{
    // Allocations the system's libraries keep until the process ends; they are not ours: Mesa's
    // driver, and the D-Bus connection SDL opens beside a real X display.
    return "leak:_dri.so\n"
           "leak:libgallium\n"
           "leak:libLLVM\n"
           "leak:libEGL_mesa\n"
           "leak:libGLX_mesa\n"
           "leak:libglapi\n"
           "leak:libdbus-1.so\n";
}
