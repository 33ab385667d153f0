#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>

// The file a new recording is written to: the recording template expanded
// for `moment`, made safe as a file name and always ending in ".mp4" (the
// template may carry another extension or none), at the first free name in
// `folder`.
QString recordingFileName(const QString &pattern, const QDateTime &moment);
// The first free name is one whose stem no file in the folder has, with any
// extension: a recording's sidecars are named by stem alone.
bool stemTaken(const QString &folder, const QString &path);
// `taken`: paths of recordings that are named but don't exist yet.
QString recordingOutputPath(const QString &folder, const QString &pattern, const QDateTime &moment,
                            const QStringList &taken = {});
