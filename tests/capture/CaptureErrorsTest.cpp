/*
 * Checks the wording a user sees when a capture or a recording fails, and the text rules that tell
 * a refused screen permission from other system errors. Each test walks a table of inputs and
 * expected results. captureErrorMessage takes the error enums and SystemError values alike, so the
 * first two tests cover one function from two sides. The last test calls
 * isScreenCapturePermissionError directly, with the domain and code held fixed.
 */
#include "shared/CaptureErrors.h"

#include "common/QtPrinters.h"
#include <gtest/gtest.h>

namespace {

// Shared by both enums' permissionDenied and by the system errors that count as a refusal, so all
// of these must lead to this same sentence.
const QString kPermission = QStringLiteral(
    "Vellumark can’t read the screen: no X11 display answers. Log in to an X11 session (Wayland alone isn’t "
    "supported), then quit Vellumark (Ctrl+Q) and open it again.");

TEST(CaptureErrorMessage, FixedTextsForEveryCase)
{
    // One column holds values of both enums. The type matters as well as the enumerator's name:
    // noDisplay ends in "to capture" for a still and in "to record" for a recording.
    struct Row { AnyCaptureError error; QString text; };
    const std::vector<Row> rows = {
        {StillCaptureError::permissionDenied, kPermission},
        {RecordingError::permissionDenied, kPermission},
        {StillCaptureError::captureFailed, "Capture failed. If the X11 display is still running, quit Vellumark (Ctrl+Q), reopen it and try again."},
        {StillCaptureError::noDisplay, "No display available to capture."},
        {StillCaptureError::invalidSelection, "That selection is too small to capture. Drag a larger area."},
        {StillCaptureError::saveFailed, "Couldn’t save the capture. Check that the save folder still exists and has free space."},
        {RecordingError::notRecording, "No recording is running."},
        {RecordingError::alreadyRecording, "A recording is already running. Stop it before starting another."},
        {RecordingError::cancelled, "Recording cancelled."},
        {RecordingError::interrupted, "Recording stopped because the X server ended screen capture — the display may have gone to sleep."},
        {StillCaptureError::windowNotFound, "That window closed before Vellumark could capture it. Pick another window and try again."},
        {RecordingError::noDisplay, "No display available to record."},
        {RecordingError::cameraUnavailable, "No camera available for Webcam PiP. Connect a camera or turn PiP off."},
        {RecordingError::writerFailed, "Could not write the recording file. Try turning off Microphone / System audio and record again."},
    };
    // The match is exact, down to the curly apostrophes and the long dashes; a straight apostrophe
    // in a message fails the row.
    for (const auto &r : rows) EXPECT_EQ(captureErrorMessage(r.error), r.text);
}

TEST(CaptureErrorMessage, SystemErrors)
{
    // The initialisers give domain, code, localized text and printed description, in that order.
    // Code -3801 appears twice to show that the domain counts: in kStreamErrorDomain it gives the
    // permission text, under "Other" the error's own words come through.
    struct Row { SystemError error; QString text; const char *what; };
    const std::vector<Row> rows = {
        {{"Any", 1, "The user declined access", ""}, kPermission, "user declined, any domain"},
        {{kStreamErrorDomain, -3801, "Stream stopped", ""}, kPermission, "declined code in the stream domain"},
        {{kMediaErrorDomain, -11800, "Disk full", ""},
         "Could not finish the recording file (Disk full). If Microphone or System audio is on, try again with one of them off — video-only should still work.",
         "media domain"},
        {{kMediaErrorDomain, -13, "Could not open the output file: Permission denied", ""},
         "Could not finish the recording file (Could not open the output file: Permission denied). If Microphone or System audio is on, try again with one of them off — video-only should still work.",
         "a folder the writer may not write to is no screen permission"},
        {{"Other", 5, "The Writer broke", ""},
         "Could not finish the recording file (The Writer broke). If Microphone or System audio is on, try again with one of them off — video-only should still work.",
         "writer in the description, any case"},
        {{kStreamErrorDomain, -3805, "The connection to the X server was lost.", ""},
         "Screen capture failed: The connection to the X server was lost.",
         "stream error: the cause in words, no domain or code"},
        {{"PulseAudio", 3, "The microphone could not be recorded: Connection refused", ""},
         "The microphone could not be recorded: Connection refused", "sound server: its own words"},
        {{"Other", -3801, "Something odd", ""}, "Something odd", "declined code elsewhere is not permission by itself"},
        {{"Other", 1, "", "Other(code: 1)"}, "Other(code: 1)", "empty description: the printed error"},
    };
    for (const auto &r : rows) {
        const QString text = captureErrorMessage(r.error);
        // EXPECT lets the loop go on after a mismatch, so one run reports every failing row, each
        // named by its `what`.
        EXPECT_EQ(text, r.text) << r.what;
        // Error domains are for the log, never for the user.
        EXPECT_FALSE(text.contains("Domain") || text.contains("com.apple")) << r.what;
    }
}

TEST(PermissionClassifier, TextRules)
{
    // Both strings count together: "not authorized" with "to capture screen" is a refusal, though
    // the words are split between the fields. The word "permission" needs company, such as
    // "screen", "denied" or "tcc"; "permission of the file" isn't enough. A mention of
    // get_task_allow cancels the "not authorized" match but not "user declined".
    struct Row { const char *localized; const char *description; bool want; };
    const Row rows[] = {
        {"declined TCC", "", true},
        {"", "User Declined the request", true},
        {"Not authorized to capture", "", true},
        {"get_task_allow missing; not authorized for capture", "", false},
        {"get_task_allow", "user declined", true},
        {"not authorized", "to capture screen", true},
        {"permission missing", "for screen", true},
        {"permission denied", "", true},
        {"tcc permission", "", true},
        {"permission of the file", "", false},
        {"nothing here", "", false},
    };
    // Domain "X" and code 1 stay the same for all rows, so the text alone decides the outcome.
    for (const auto &r : rows)
        EXPECT_EQ(isScreenCapturePermissionError(SystemError{"X", 1, r.localized, r.description}), r.want)
            << r.localized << " / " << r.description;
}

}  // namespace
