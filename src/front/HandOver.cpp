#include "front/HandOver.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace handover {
namespace {

// The running copy's limits and waits, as its own side keeps them. A copy
// that holds the lock is starting and listens once it can answer, which on
// a busy machine takes a while; once it listens it answers from its event
// loop at once, so a copy silent after the connection is not coming back.
constexpr long kPrimaryStartMs = 30000;
constexpr long kAnswerMs = 5000;
constexpr int kReasonChars = 200;

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isUnreserved(char c) { return isLetter(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~'; }

long nowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return long(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void sleepMs(long ms)
{
    timespec ts{ms / 1000, (ms % 1000) * 1000000};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {}
}

// The owner-only folder the running copy keeps its socket and lock in; false
// when it is not there as expected (the full program then decides).
bool socketDirectory(char *out, size_t size)
{
    const char *runtime = getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) return false;
    const int n = snprintf(out, size, "%s/vellumark", runtime);
    if (n < 0 || size_t(n) >= size) return false;
    ::mkdir(out, 0700);
    struct stat st {};
    if (::lstat(out, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return false;
    return (st.st_mode & 077) == 0 || ::chmod(out, 0700) == 0;
}

int connectTo(const sockaddr_un &address)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    int rc;
    do rc = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    while (rc != 0 && errno == EINTR);
    if (rc == 0) return fd;
    ::close(fd);
    return -1;
}

// Whether some process holds the instance lock: the running copy, or one
// that is becoming it.
enum class Lock { held, free, unknown };
Lock lockState(const char *directory)
{
    char path[4096];
    const int n = snprintf(path, sizeof path, "%s/instance.lock", directory);
    if (n < 0 || size_t(n) >= sizeof path) return Lock::unknown;
    const int fd = ::open(path, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return Lock::unknown;
    int rc;
    do rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    const int error = errno;
    ::close(fd);  // releases the lock when it was taken
    if (rc == 0) return Lock::free;
    return error == EWOULDBLOCK ? Lock::held : Lock::unknown;
}

bool sendAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        data += sent;
        size -= size_t(sent);
    }
    return true;
}

// The arguments as one compact JSON array and a newline. Plain command URLs
// hold no character JSON escapes.
char *message(int argc, char *const *arguments, size_t *size)
{
    size_t total = 3;
    for (int i = 0; i < argc; ++i) total += strlen(arguments[i]) + 3;
    char *text = static_cast<char *>(malloc(total + 1));
    if (!text) return nullptr;
    char *at = text;
    *at++ = '[';
    for (int i = 0; i < argc; ++i) {
        if (i > 0) *at++ = ',';
        *at++ = '"';
        const size_t length = strlen(arguments[i]);
        memcpy(at, arguments[i], length);
        at += length;
        *at++ = '"';
    }
    *at++ = ']';
    *at++ = '\n';
    *size = size_t(at - text);
    return text;
}

// Reads the running copy's one-line answer until the deadline.
size_t readAnswer(int fd, char *line, size_t size, long deadline)
{
    size_t got = 0;
    while (got + 1 < size && !memchr(line, '\n', got)) {
        const long left = deadline - nowMs();
        if (left <= 0) break;
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, int(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        const ssize_t n = ::read(fd, line + got, size - 1 - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += size_t(n);
    }
    line[got] = '\0';
    return got;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

Result answered(char *line)
{
    Result result;
    // Silence, or a connection closed without a whole line: nothing was decided.
    char *end = strchr(line, '\n');
    if (!end) {
        result.outcome = Outcome::noAnswer;
        return result;
    }
    *end = '\0';
    while (isSpace(*line)) ++line;
    size_t length = strlen(line);
    while (length > 0 && isSpace(line[length - 1])) line[--length] = '\0';

    if (strcmp(line, "ok") == 0) {
        result.outcome = Outcome::delivered;
        return result;
    }
    result.outcome = Outcome::refused;
    const char *why = strncmp(line, "refused ", 8) == 0 ? line + 8 : "the running instance did not accept the arguments";
    // At most kReasonChars characters, never cutting one in two.
    size_t out = 0;
    int chars = 0;
    for (const char *c = why; *c && out + 1 < sizeof result.reason; ++c) {
        const bool starts = (static_cast<unsigned char>(*c) & 0xC0) != 0x80;
        if (starts && (chars++ == kReasonChars || out + 4 >= sizeof result.reason)) break;
        result.reason[out++] = *c;
    }
    result.reason[out] = '\0';
    return result;
}

}  // namespace

bool isPlainCommandURL(const char *argument)
{
    static constexpr char kScheme[] = "vellumark://";
    for (size_t i = 0; i + 1 < sizeof kScheme; ++i) {
        char c = argument[i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != kScheme[i]) return false;
    }
    const char *at = argument + sizeof kScheme - 1;
    int host = 0;
    for (; isLetter(*at); ++at)
        if (++host > 63) return false;
    if (host == 0 || (*at != '\0' && *at != '/')) return false;
    for (char previous = '\0'; *at; previous = *at++) {
        if (*at == '/' ? previous == '/' : !isUnreserved(*at)) return false;
    }
    return true;
}

long monotonicMs() { return nowMs(); }

namespace {
// The socket's folder and address; false when either is not as expected.
bool socketAddress(char (&directory)[4096], sockaddr_un *address)
{
    if (!socketDirectory(directory, sizeof directory)) return false;
    *address = sockaddr_un{};
    address->sun_family = AF_UNIX;
    const int n = snprintf(address->sun_path, sizeof address->sun_path, "%s/instance.sock", directory);
    return n >= 0 && size_t(n) < sizeof address->sun_path;
}
}  // namespace

bool runningCopyListens()
{
    char directory[4096];
    sockaddr_un address{};
    if (!socketAddress(directory, &address)) return false;
    const int fd = connectTo(address);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

Result handOver(int argc, char *const *arguments)
{
    Result result;
    for (int i = 0; i < argc; ++i)
        if (!isPlainCommandURL(arguments[i])) return result;

    char directory[4096];
    sockaddr_un address{};
    if (!socketAddress(directory, &address)) return result;

    // A listening socket means a running copy; only when none listens does
    // the lock tell a copy that is still starting from no copy at all.
    const long started = nowMs();
    int fd = connectTo(address);
    while (fd < 0) {
        switch (lockState(directory)) {
        case Lock::free: result.outcome = Outcome::notRunning; return result;
        case Lock::unknown: return result;
        case Lock::held: break;
        }
        if (nowMs() - started > kPrimaryStartMs) {
            result.outcome = Outcome::noAnswer;
            return result;
        }
        sleepMs(20);
        fd = connectTo(address);
    }

    size_t size = 0;
    char *text = message(argc, arguments, &size);
    const bool sent = text && sendAll(fd, text, size);
    free(text);
    char line[2048];
    if (sent) readAnswer(fd, line, sizeof line, nowMs() + kAnswerMs);
    else line[0] = '\0';
    ::close(fd);
    return answered(line);
}

}  // namespace handover
