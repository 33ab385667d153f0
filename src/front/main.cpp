// The `vellumark` program. A launch while a copy runs only hands its
// arguments over, so it does that with the C library alone; every other
// launch loads the application module, which maps Qt and runs in this same
// process (its path, name and window class stay this program's). FFmpeg,
// Tesseract and the speech recogniser sit in modules of their own that the
// app opens only when first used (src/modules/). A launch for command URLs with no copy running (what
// `xdg-open vellumark://…` does) starts the copy as a process of its own and
// returns once that copy has taken the URLs, as a launch that hands them
// over does.
#include "front/HandOver.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The module's place relative to this program: under the install prefix,
// then beside it as in the build tree.
constexpr const char *kModulePlaces[] = {VELLUMARK_APP_MODULE_FROM_BINDIR, "vellumark-app.so"};

// This program's file, by its own path.
bool ownProgram(char *path, size_t size)
{
    const ssize_t n = ::readlink("/proc/self/exe", path, size - 1);
    if (n <= 0) return false;
    path[n] = '\0';
    return true;
}

int runApplication(int argc, char **argv)
{
    char self[4096];
    if (!ownProgram(self, sizeof self)) {
        std::fprintf(stderr, "vellumark: cannot find its own program file: %s\n", std::strerror(errno));
        return 1;
    }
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

// Set in the copy started for URLs, so that it runs the application itself.
constexpr const char *kStartedForURLs = "VELLUMARK_STARTED_FOR_URLS";

bool isPipe(int fd)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode);
}

// How long a launch waits for the copy it started to take its URLs.
constexpr long kStartMs = 60000;

enum class Relayed { some, none, ended };

// Copies what the started copy has written to its error output to ours.
Relayed relay(int from)
{
    char buffer[4096];
    const ssize_t n = ::read(from, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return Relayed::none;
    if (n <= 0) return Relayed::ended;
    for (ssize_t done = 0; done < n;) {
        const ssize_t w = ::write(STDERR_FILENO, buffer + done, size_t(n - done));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) break;
        done += w;
    }
    return Relayed::some;
}

// Starts the application for `argv`'s URLs in a process of its own, in a
// session of its own, and returns once it listens as the running copy (it
// has taken the URLs then: they run once its start is done, or once the
// legal terms are accepted) or once it ended first, with its exit status.
// Its messages until then reach our error output; it never holds a pipe of
// the caller open, since a caller reading one would wait until it quits.
int startForURLs(int argc, char **argv)
{
    const bool errorIsPipe = isPipe(STDERR_FILENO);
    int messages[2] = {-1, -1};
    if (errorIsPipe && ::pipe2(messages, O_CLOEXEC | O_NONBLOCK) != 0) return runApplication(argc, argv);
    // Started by its own path, the copy is listed under the program's name;
    // through /proc/self/exe it would be listed as "exe".
    char program[4096];
    if (!ownProgram(program, sizeof program)) std::snprintf(program, sizeof program, "%s", "/proc/self/exe");
    const pid_t child = ::fork();
    if (child < 0) {
        if (errorIsPipe) ::close(messages[0]), ::close(messages[1]);
        return runApplication(argc, argv);
    }
    if (child == 0) {
        ::setsid();
        const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        if (null >= 0) {
            ::dup2(null, STDIN_FILENO);
            ::dup2(null, STDOUT_FILENO);
        }
        if (errorIsPipe) {
            ::dup2(messages[1], STDERR_FILENO);
            ::fcntl(STDERR_FILENO, F_SETFL, 0);
            // Once this launch has returned nobody reads its messages: a
            // write then fails instead of ending the program.
            ::signal(SIGPIPE, SIG_IGN);
        }
        ::setenv(kStartedForURLs, "1", 1);
        ::execv(program, argv);
        ::execv("/proc/self/exe", argv);  // the file was replaced since: the one running
        std::fprintf(stderr, "vellumark: cannot start the application: %s\n", std::strerror(errno));
        ::_exit(1);
    }
    if (errorIsPipe) ::close(messages[1]);
    int from = errorIsPipe ? messages[0] : -1;
    const auto drain = [&from] {
        while (from >= 0 && relay(from) == Relayed::some) {}
        if (from >= 0) ::close(from);
        from = -1;
    };
    for (const long started = handover::monotonicMs();;) {
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child) {
            drain();
            if (WIFEXITED(status)) return WEXITSTATUS(status);
            std::fprintf(stderr, "vellumark: the application ended before it took the URL (signal %d)\n",
                         WIFSIGNALED(status) ? WTERMSIG(status) : 0);
            return 1;
        }
        if (handover::runningCopyListens()) {
            drain();
            return 0;
        }
        if (handover::monotonicMs() - started > kStartMs) {
            drain();
            std::fprintf(stderr, "vellumark: the application has not started within %ld s; the URL runs once it has\n",
                         kStartMs / 1000);
            return 1;
        }
        // Between two looks at the socket, relaying messages meanwhile.
        pollfd p{from, POLLIN, 0};
        if (::poll(&p, from >= 0 ? 1 : 0, 20) > 0 && relay(from) == Relayed::ended) {
            ::close(from);
            from = -1;
        }
    }
}

}  // namespace

int main(int argc, char **argv)
{
    if (std::getenv(kStartedForURLs)) {
        ::unsetenv(kStartedForURLs);
        return runApplication(argc, argv);
    }
    const handover::Result handed = handover::handOver(argc - 1, argv + 1);
    switch (handed.outcome) {
    case handover::Outcome::delivered: return 0;
    case handover::Outcome::refused:
        std::fprintf(stderr, "vellumark: the running instance refused the arguments: %s\n", handed.reason);
        return 2;
    case handover::Outcome::noAnswer:
        std::fprintf(stderr, "vellumark: the running instance did not answer\n");
        return 1;
    case handover::Outcome::notRunning: return argc > 1 ? startForURLs(argc, argv) : runApplication(argc, argv);
    case handover::Outcome::undecided: break;
    }
    return runApplication(argc, argv);
}
