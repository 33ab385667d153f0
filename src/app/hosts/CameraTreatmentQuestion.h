#pragma once
#include <QString>
#include <functional>

// Asks, before a recording starts, whether to record the camera as it is
// because the background treatment chosen for it can't be drawn (`why`).
// A window of its own, raised and given the keyboard; "Don’t Record" is the
// default, so Enter or Esc record nothing. `answer` gets true for "Record
// Camera As-Is".
void askRecordCameraAsIs(const QString &treatment, const QString &why, std::function<void(bool)> answer);
