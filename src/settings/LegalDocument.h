#pragma once
#include <QString>
#include <array>
#include <optional>

class SettingsStore;

// The three documents the user agrees to before using the app.
enum class LegalDocument { disclaimer, eula, privacy };

inline constexpr std::array<LegalDocument, 3> kAllLegalDocuments = {LegalDocument::disclaimer, LegalDocument::eula,
                                                                    LegalDocument::privacy};

namespace legal {

// The version of the terms this build asks the user to accept.
inline constexpr int kRequiredVersion = 1;
inline const QString kAcceptedVersionKey = QStringLiteral("acceptedLegalVersion");
inline const QString kAcceptedAtKey = QStringLiteral("acceptedLegalAt");

QString rawValue(LegalDocument d);
std::optional<LegalDocument> fromRaw(const QString &raw);
QString title(LegalDocument d);
QString resourceBaseName(LegalDocument d);
QString builtInText(LegalDocument d);
// What the privacy text says of update checks, true of this build: a build
// with update checks configured checks daily, one without never connects.
QString updateCheckSentence();

// The document's text: the Markdown file compiled into the app (top level of
// `resourceRoot`, then its "Legal" folder), else the built-in text. A file
// that isn't valid UTF-8 counts as missing; an empty file gives "". The
// privacy text's sentence on update checks is the one true of this build.
QString text(LegalDocument d, const QString &resourceRoot = QStringLiteral(":/"));

// Accepted means the stored version is at least the one this build asks
// for, so changed terms are asked for again.
bool isAccepted(const SettingsStore &defaults);
void recordAcceptance(SettingsStore &defaults);
void resetAcceptance(SettingsStore &defaults);

}  // namespace legal
