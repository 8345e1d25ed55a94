// Preloaded into the game by the frame-timing scripts: every SDL_GL_SwapWindow call appends its
// CLOCK_MONOTONIC time (ns) to the file named by FRAMETIMES_OUT, then swaps.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
static FILE* out;
void SDL_GL_SwapWindow(void* window)
{
    static void (*real)(void*);
    if (!real)
        real = (void (*)(void*))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    if (!out) {
        const char* name = getenv("FRAMETIMES_OUT");
        out = name ? fopen(name, "w") : NULL;
    }
    real(window);
    if (out) {
        struct timespec t;
        clock_gettime(CLOCK_MONOTONIC, &t);
        fprintf(out, "%lld\n", (long long)t.tv_sec * 1000000000LL + t.tv_nsec);
        fflush(out);
    }
}
