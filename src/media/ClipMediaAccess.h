#pragma once
#include <QString>

class ClipMedia;

// The clip interface of the media module, opened the first time it is asked
// for. Opening maps libraries from disk: call it on a worker. Null when the
// module can't be opened; then `why`, when given, gets the sentence the
// user reads for `feature` ("The clip editor", "Captions").
const ClipMedia *clipMedia(const QString &feature, QString *why = nullptr);

// The same sentence for a module that was tried and couldn't be opened,
// without opening anything (so on any thread); empty otherwise.
QString clipMediaUnavailableSentence(const QString &feature);
