/*
 * Takes a snapshot of what the desktop lets the program use, and converts the permission enums to
 * strings. refresh asks a probe four yes-or-no questions and returns a new PermissionsService.
 * refreshInBackground does the same on a worker thread, because the microphone check may wait up
 * to about two seconds for the sound server. The system probe finds its microphone and camera
 * answers by trying: it lists sound sources and opens video devices.
 */
#include "app/PermissionsService.h"

#include "capture/ScreenCaptureGate.h"
#include "platform/x11/X11WindowList.h"

#include <pulse/pulseaudio.h>

#include <QFile>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>
#include <chrono>
#include <fcntl.h>
#include <unistd.h>

QString rawValue(PermissionKind kind)
{
    switch (kind) {
    case PermissionKind::screenRecording: return QStringLiteral("screenRecording");
    case PermissionKind::accessibility: return QStringLiteral("accessibility");
    case PermissionKind::microphone: return QStringLiteral("microphone");
    case PermissionKind::camera: return QStringLiteral("camera");
    }
    return {};
}

QString rawValue(PermissionStatus status)
{
    switch (status) {
    case PermissionStatus::unknown: return QStringLiteral("unknown");
    case PermissionStatus::granted: return QStringLiteral("granted");
    case PermissionStatus::denied: return QStringLiteral("denied");
    case PermissionStatus::restricted: return QStringLiteral("restricted");
    }
    return {};
}

std::optional<PermissionKind> permissionKindFromRaw(const QString &raw)
{
    for (PermissionKind k : kAllPermissionKinds)
        if (rawValue(k) == raw) return k;
    return std::nullopt;
}

PermissionStatus PermissionsService::status(PermissionKind kind) const
{
    // A kind that has no entry yet reads as unknown, not as denied.
    const auto it = statuses.find(kind);
    return it == statuses.end() ? PermissionStatus::unknown : it->second;
}

PermissionsService PermissionsService::refresh(PermissionProbe &probe)
{
    // A probe answers only yes or no, so a refresh never yields unknown or restricted. Denied
    // therefore also covers a device that is simply absent.
    auto of = [](bool yes) { return yes ? PermissionStatus::granted : PermissionStatus::denied; };
    PermissionsService s;
    s.statuses[PermissionKind::screenRecording] = of(probe.screenCaptureAllowed());
    s.statuses[PermissionKind::accessibility] = of(probe.accessibilityTrusted());
    s.statuses[PermissionKind::microphone] = of(probe.microphoneAvailable());
    s.statuses[PermissionKind::camera] = of(probe.cameraAvailable());
    return s;
}

void PermissionsService::refreshInBackground(std::shared_ptr<PermissionProbe> probe, QObject *context,
                                             std::function<void(const PermissionsService &)> done)
{
    // Without a probe or a context nothing is started and `done` is not called.
    if (!probe || !context) return;
    // The watcher belongs to the context: a page closed before the answer
    // takes the delivery with it.
    auto *watcher = new QFutureWatcher<PermissionsService>(context);
    // Connected before the future is set, so a quick result cannot be missed. The watcher is also
    // the receiver, so `done` runs in the watcher's thread, and deleteLater is used because its
    // own signal is still being handled.
    QObject::connect(watcher, &QFutureWatcher<PermissionsService>::finished, watcher, [watcher, done = std::move(done)] {
        done(watcher->result());
        watcher->deleteLater();
    });
    // The task holds its own share of the probe, so the probe outlives a context that is destroyed
    // while the check is still running.
    watcher->setFuture(QtConcurrent::run([probe = std::move(probe)] { return refresh(*probe); }));
}

bool SystemPermissionProbe::screenCaptureAllowed() { return SystemScreenCaptureAccess().preflight(); }

// The answer is whether a window manager is running.
bool SystemPermissionProbe::accessibilityTrusted() { return X11WindowList().windowManagerRunning(); }

namespace {

// Lives on the stack of microphoneAvailable and is filled in by the callback, so the context must
// be shut down before that function returns.
struct SourceQuery {
    bool done = false;
    bool found = false;
};

void onSourceInfo(pa_context *, const pa_source_info *info, int eol, void *userdata)
{
    auto *q = static_cast<SourceQuery *>(userdata);
    // A positive value marks the end of the list and a negative one an error. Both end the wait,
    // and sources found before then still count.
    if (eol != 0) {
        q->done = true;
        return;
    }
    // A monitor of an output is system audio, not a microphone.
    if (info && info->monitor_of_sink == PA_INVALID_INDEX) q->found = true;
}

}  // namespace

bool SystemPermissionProbe::microphoneAvailable()
{
    pa_mainloop *loop = pa_mainloop_new();
    if (!loop) return false;
    pa_context *context = pa_context_new(pa_mainloop_get_api(loop), "Vellumark permission check");
    SourceQuery query;
    bool listed = false;
    // The flag keeps PulseAudio from starting a server just for this question; with none running,
    // the answer is no.
    if (context && pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!query.done && std::chrono::steady_clock::now() < deadline) {
            // The 0 makes this call return at once instead of blocking, so the deadline is checked
            // on each pass. The short sleep below keeps the loop from using a full core.
            if (pa_mainloop_iterate(loop, 0, nullptr) < 0) break;
            const pa_context_state_t state = pa_context_get_state(context);
            if (!PA_CONTEXT_IS_GOOD(state)) break;
            // The context stays ready on later passes, so `listed` makes sure the list is
            // requested only once.
            if (state == PA_CONTEXT_READY && !listed) {
                listed = true;
                if (pa_operation *op = pa_context_get_source_info_list(context, onSourceInfo, &query))
                    pa_operation_unref(op);
            }
            if (!query.done) ::usleep(2000);
        }
        pa_context_disconnect(context);
    }
    // The context uses the loop's API, so it is released before the loop is freed.
    if (context) pa_context_unref(context);
    pa_mainloop_free(loop);
    return query.found;
}

bool SystemPermissionProbe::cameraAvailable()
{
    for (int i = 0; i < 64; ++i) {
        const QByteArray path = "/dev/video" + QByteArray::number(i);
        // Needs both read and write access, so a device this user may not open does not count. A
        // failed open moves on to the next number, since the numbering can have gaps.
        const int fd = ::open(path.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            ::close(fd);
            return true;
        }
    }
    return false;
}
