#pragma once
#include <QString>

// The acoustic model, the language model and the dictionary of the US
// English recogniser are all in `folder`.
bool isCompleteSpeechModel(const QString &folder);
