// The `vellumark` program. A launch while a copy runs only hands its
// arguments over, so it does that with the C library alone; every other
// launch loads the application module, which maps Qt and runs in this same
// process (its path, name and window class stay this program's). FFmpeg,
// Tesseract and the other heavy libraries the module opens only when first
// used (src/lazyload/).
#include "front/HandOver.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>

namespace {

// The module's place relative to this program: under the install prefix,
// then beside it as in the build tree.
constexpr const char *kModulePlaces[] = {VELLUMARK_APP_MODULE_FROM_BINDIR, "vellumark-app.so"};

int runApplication(int argc, char **argv)
{
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) {
        std::fprintf(stderr, "vellumark: cannot find its own program file: %s\n", std::strerror(errno));
        return 1;
    }
    self[n] = '\0';
    if (char *slash = std::strrchr(self, '/')) slash[1] = '\0';

    const char *error = "no application module";
    for (const char *place : kModulePlaces) {
        char path[4096 + 256];
        std::snprintf(path, sizeof path, "%s%s", self, place);
        if (::access(path, R_OK) != 0) continue;
        // Global, as when the program was linked with it: plugins Qt loads
        // later see the same libraries.
        void *module = ::dlopen(path, RTLD_LAZY | RTLD_GLOBAL);
        if (!module) {
            error = ::dlerror();
            break;
        }
        using Entry = int (*)(int, char **);
        if (auto entry = reinterpret_cast<Entry>(::dlsym(module, "vellumark_app_main"))) return entry(argc, argv);
        error = ::dlerror();
        break;
    }
    std::fprintf(stderr, "vellumark: cannot load the application: %s\n", error);
    return 1;
}

}  // namespace

int main(int argc, char **argv)
{
    const handover::Result handed = handover::handOver(argc - 1, argv + 1);
    switch (handed.outcome) {
    case handover::Outcome::delivered: return 0;
    case handover::Outcome::refused:
        std::fprintf(stderr, "vellumark: the running instance refused the arguments: %s\n", handed.reason);
        return 2;
    case handover::Outcome::noAnswer:
        std::fprintf(stderr, "vellumark: could not claim the single-instance socket: the running instance does not answer\n");
        return 1;
    case handover::Outcome::notRunning:
    case handover::Outcome::undecided: break;
    }
    return runApplication(argc, argv);
}
