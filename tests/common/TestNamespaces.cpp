#include "common/TestNamespaces.h"

#include <QByteArray>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace testnamespaces {
namespace {

bool g_private = false;
bool g_entered = false;
bool g_capsDropped = false;
QString g_reason = QStringLiteral("the test main did not set up the namespaces");

QString errnoText(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

bool writeFile(const char *path, const QByteArray &text, QString *why)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0 || ::write(fd, text.constData(), size_t(text.size())) != text.size()) {
        const int err = errno;
        if (fd >= 0) ::close(fd);
        *why = QStringLiteral("cannot write %1 (%2)").arg(QString::fromLatin1(path), errnoText(err));
        return false;
    }
    ::close(fd);
    return true;
}

// Why a user may not create a user namespace here, with what turns it on.
QString unshareFailure(int err)
{
    QString why = QStringLiteral("cannot enter a user and mount namespace of its own (unshare: %1)").arg(errnoText(err));
    if (err == EPERM || err == ENOSPC)
        why += QStringLiteral("; user namespaces are turned off here: the sysctls kernel.unprivileged_userns_clone "
                              "and user.max_user_namespaces allow them, as Debian's kernels do by default, and a "
                              "container's seccomp profile may forbid unshare");
    else if (err == EINVAL)
        why += QStringLiteral("; the program already ran a thread");
    return why;
}

// Overriding file permissions (write, read, search, ownership) is dropped from
// the bounding set, so children keep without it what they gain at exec, and
// from this process's own sets.
bool dropPermissionOverrides()
{
    const int caps[] = {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER};
    bool ok = true;
    for (int cap : caps)
        if (::prctl(PR_CAPBSET_READ, cap) == 1 && ::prctl(PR_CAPBSET_DROP, cap) != 0) ok = false;
    ::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);

    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, data) != 0) return false;
    for (int cap : caps) {
        const __u32 bit = CAP_TO_MASK(cap);
        const int index = CAP_TO_INDEX(cap);
        data[index].effective &= ~bit;
        data[index].permitted &= ~bit;
        data[index].inheritable &= ~bit;
    }
    if (::syscall(SYS_capset, &header, data) != 0) return false;
    return ok;
}

}  // namespace

void enter()
{
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
        g_reason = unshareFailure(errno);
        // Root outside a namespace still drops what lets it write anywhere.
        if (uid == 0) g_capsDropped = dropPermissionOverrides();
        return;
    }
    g_entered = true;
    QString why;
    if (!writeFile("/proc/self/setgroups", "deny", &why) ||
        !writeFile("/proc/self/uid_map", QByteArray::number(uid) + ' ' + QByteArray::number(uid) + " 1", &why) ||
        !writeFile("/proc/self/gid_map", QByteArray::number(gid) + ' ' + QByteArray::number(gid) + " 1", &why)) {
        g_reason = QStringLiteral("cannot map the user into its own user namespace: ") + why;
        return;
    }
    // Nothing mounted here reaches the host, nor the host's later mounts here.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        g_reason = QStringLiteral("cannot make the mounts of its own namespace private (%1)").arg(errnoText(errno));
        return;
    }
    if (!dropPermissionOverrides()) {
        g_reason = QStringLiteral("cannot drop the capabilities that override file permissions (%1)")
                       .arg(errnoText(errno));
        return;
    }
    g_private = true;
    g_capsDropped = true;
    g_reason.clear();
}

bool privateMounts() { return g_private; }

QString unavailableReason() { return g_reason; }

// In a user namespace of its own even a user overrides permissions on its own
// files until the capabilities are dropped.
bool permissionsBite() { return g_capsDropped || (!g_entered && ::geteuid() != 0); }

}  // namespace testnamespaces
