#pragma once
#include <QString>
#include <variant>

// Failures of the screenshot service. They carry no text: captureErrorMessage
// makes the sentence.
enum class StillCaptureError { noDisplay, windowNotFound, permissionDenied, captureFailed, invalidSelection, saveFailed };

// Failures of the screen recorder.
enum class RecordingError {
    notRecording, alreadyRecording, writerFailed, cancelled, permissionDenied, noDisplay, cameraUnavailable, interrupted
};

// Any other error, in the form every system error has.
struct SystemError {
    QString domain;
    long long code = 0;
    QString localizedDescription;
    QString description;  // the error printed as a value
};

// The error domains whose names the message rules test for.
inline const QString kStreamErrorDomain = QStringLiteral("SCStreamErrorDomain");
inline const QString kMediaErrorDomain = QStringLiteral("AVFoundationErrorDomain");
inline const QString kStatusErrorDomain = QStringLiteral("NSOSStatusErrorDomain");

using AnyCaptureError = std::variant<StillCaptureError, RecordingError, SystemError>;

bool isScreenCapturePermissionError(const SystemError &error);
QString captureErrorMessage(const AnyCaptureError &error);

// True for a failure to write because the disk or the quota is full.
bool isDiskFullError(const AnyCaptureError &error);
// What the user reads when a write met a full disk: "The disk is full — "
// and what became of the work (a recording, an export, captions).
QString diskFullText(const QString &consequence);

QString rawValue(StillCaptureError e);
QString rawValue(RecordingError e);
