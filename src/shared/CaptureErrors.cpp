/*
 * Turns a capture failure into the sentence the user reads. captureErrorMessage branches on the
 * type held in the variant: the two enums have fixed texts, while a SystemError is first tested
 * for a screen permission problem and only then worded from its domain and description.
 * isDiskFullError is a separate question that captureErrorMessage does not ask, so a caller that
 * wants the disk wording has to check for it. The functions keep no state between calls.
 */
#include "shared/CaptureErrors.h"

#include <cerrno>


namespace {

// Shared by the permissionDenied case of both enums and by system errors recognised as permission
// problems, so all three read the same.
const QString kPermissionText = QStringLiteral(
    "Vellumark can’t read the screen: no X11 display answers. Log in to an X11 session (Wayland alone isn’t "
    "supported), then quit Vellumark (Ctrl+Q) and open it again.");

QString fixedText(StillCaptureError e)
{
    switch (e) {
    case StillCaptureError::captureFailed:
        return QStringLiteral("Capture failed. If the X11 display is still running, quit Vellumark (Ctrl+Q), reopen it and try again.");
    case StillCaptureError::noDisplay: return QStringLiteral("No display available to capture.");
    case StillCaptureError::invalidSelection: return QStringLiteral("That selection is too small to capture. Drag a larger area.");
    case StillCaptureError::saveFailed:
        return QStringLiteral("Couldn’t save the capture. Check that the save folder still exists and has free space.");
    case StillCaptureError::windowNotFound:
        return QStringLiteral("That window closed before Vellumark could capture it. Pick another window and try again.");
    case StillCaptureError::permissionDenied: return kPermissionText;
    }
    // Reached only by a value that is none of the enumerators; the message is then empty.
    return {};
}

QString fixedText(RecordingError e)
{
    switch (e) {
    case RecordingError::notRecording: return QStringLiteral("No recording is running.");
    case RecordingError::alreadyRecording: return QStringLiteral("A recording is already running. Stop it before starting another.");
    case RecordingError::cancelled: return QStringLiteral("Recording cancelled.");
    case RecordingError::interrupted:
        return QStringLiteral("Recording stopped because the X server ended screen capture — the display may have gone to sleep.");
    case RecordingError::noDisplay: return QStringLiteral("No display available to record.");
    case RecordingError::cameraUnavailable: return QStringLiteral("No camera available for Webcam PiP. Connect a camera or turn PiP off.");
    case RecordingError::writerFailed:
        return QStringLiteral("Could not write the recording file. Try turning off Microphone / System audio and record again.");
    case RecordingError::permissionDenied: return kPermissionText;
    }
    return {};
}

QString systemErrorText(const SystemError &e)
{
    // Without a localized text the printed form is returned as it stands, and none of the rules
    // below apply, whatever the domain.
    if (e.localizedDescription.isEmpty()) return e.description;
    const QString lower = e.localizedDescription.toLower();
    // The text is matched in lower case, so "Writer" counts too. This test comes before the
    // stream's, so a stream error that mentions a writer gets the recording file sentence.
    if (e.domain == kMediaErrorDomain || e.domain == kStatusErrorDomain || lower.contains(QLatin1String("writer")) ||
        lower.contains(QLatin1String("operation could not be completed"))) {
        return QStringLiteral("Could not finish the recording file (") + e.localizedDescription +
               QStringLiteral("). If Microphone or System audio is on, try again with one of them off — video-only should still work.");
    }
    // The stream's errors carry the X server's cause in plain words; the
    // domain and code are for the log, not for the user.
    if (e.domain.contains(QLatin1String("ScreenCaptureKit")) || e.domain.contains(QLatin1String("SCStream")))
        return QStringLiteral("Screen capture failed: ") + e.localizedDescription;
    return e.localizedDescription;
}

}  // namespace

bool isScreenCapturePermissionError(const SystemError &error)
{
    // The writer's errors are about the file ("Permission denied" on a folder
    // the user may not write), never about reading the screen.
    if (error.domain == kMediaErrorDomain) return false;
    // The code counts only together with the stream's domain; the same number from another domain
    // is judged by its text below.
    if (error.code == -3801 && error.domain == kStreamErrorDomain) return true;
    // Both texts are searched as one, since either may hold the telling words. The phrases tested
    // below must be in lower case to match.
    const QString probe = (error.localizedDescription + QLatin1Char(' ') + error.description).toLower();
    if (probe.contains(QLatin1String("declined tcc"))) return true;
    if (probe.contains(QLatin1String("user declined"))) return true;
    if (probe.contains(QLatin1String("not authorized to capture"))) return true;
    // The order matters: the explicit phrases above win even when this word is present, while the
    // looser tests below never see such an error. "Not authorized: capture needs get_task_allow"
    // therefore gives false.
    if (probe.contains(QLatin1String("get_task_allow"))) return false;
    if (probe.contains(QLatin1String("not authorized")) && probe.contains(QLatin1String("capture"))) return true;
    if (!probe.contains(QLatin1String("permission"))) return false;
    // "Permission" alone is not enough, but "permission denied" is, even with no mention of the
    // screen. That is why the writer's domain has to be ruled out at the top.
    return probe.contains(QLatin1String("screen")) || probe.contains(QLatin1String("tcc")) || probe.contains(QLatin1String("denied"));
}

QString captureErrorMessage(const AnyCaptureError &error)
{
    if (auto *s = std::get_if<StillCaptureError>(&error)) return fixedText(*s);
    if (auto *r = std::get_if<RecordingError>(&error)) return fixedText(*r);
    // With both enums ruled out, SystemError is the alternative left to fetch.
    const auto &sys = std::get<SystemError>(error);
    // Must come before systemErrorText, which would show the system's own wording instead of the
    // advice on what to do.
    if (isScreenCapturePermissionError(sys)) return kPermissionText;
    return systemErrorText(sys);
}

bool isDiskFullError(const AnyCaptureError &error)
{
    // Only a SystemError can qualify; StillCaptureError::saveFailed gives false, as it carries no
    // cause. On Linux ENOSPC is 28, so a media error with code -28 gives true and one with 28
    // gives false.
    const auto *s = std::get_if<SystemError>(&error);
    // The media libraries report a system error as its negated errno.
    return s && s->domain == kMediaErrorDomain && (s->code == -ENOSPC || s->code == -EDQUOT);
}

// The consequence is appended unchanged, so the caller supplies the closing punctuation.
QString diskFullText(const QString &consequence) { return QStringLiteral("The disk is full — ") + consequence; }

QString rawValue(StillCaptureError e)
{
    switch (e) {
    case StillCaptureError::noDisplay: return QStringLiteral("noDisplay");
    case StillCaptureError::windowNotFound: return QStringLiteral("windowNotFound");
    case StillCaptureError::permissionDenied: return QStringLiteral("permissionDenied");
    case StillCaptureError::captureFailed: return QStringLiteral("captureFailed");
    case StillCaptureError::invalidSelection: return QStringLiteral("invalidSelection");
    case StillCaptureError::saveFailed: return QStringLiteral("saveFailed");
    }
    return {};
}

QString rawValue(RecordingError e)
{
    switch (e) {
    case RecordingError::notRecording: return QStringLiteral("notRecording");
    case RecordingError::alreadyRecording: return QStringLiteral("alreadyRecording");
    case RecordingError::writerFailed: return QStringLiteral("writerFailed");
    case RecordingError::cancelled: return QStringLiteral("cancelled");
    case RecordingError::permissionDenied: return QStringLiteral("permissionDenied");
    case RecordingError::noDisplay: return QStringLiteral("noDisplay");
    case RecordingError::cameraUnavailable: return QStringLiteral("cameraUnavailable");
    case RecordingError::interrupted: return QStringLiteral("interrupted");
    }
    return {};
}
