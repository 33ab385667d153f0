/*
 * Supplies the names and texts of the three legal documents and stores the user's acceptance of
 * them. text() looks for a Markdown file under the resource root and falls back to builtInText().
 * Either way the privacy text goes through updateCheckSentence(), so that it matches the update
 * settings. Acceptance is a version number and a time in SettingsStore, and isAccepted() judges by
 * the version alone.
 */
#include "settings/LegalDocument.h"

#include "platform/SettingsStore.h"
#include "updates/UpdateConfiguration.h"

#include <QDateTime>
#include <QFile>
#include <QStringDecoder>

// The documents are compiled into this static library; its resource
// initialiser would be dropped by the linker unless it is called.
static void initLegalResources()
{
    // The static's initialiser runs once, even with several threads calling. The function stands
    // outside namespace legal because Q_INIT_RESOURCE can't be used inside a namespace.
    static const bool done = [] {
        Q_INIT_RESOURCE(legal);
        return true;
    }();
    (void)done;
}

namespace legal {

QString rawValue(LegalDocument d)
{
    switch (d) {
    case LegalDocument::disclaimer: return QStringLiteral("disclaimer");
    case LegalDocument::eula: return QStringLiteral("eula");
    case LegalDocument::privacy: return QStringLiteral("privacy");
    }
    // Reached only by a value outside the enum.
    return {};
}

std::optional<LegalDocument> fromRaw(const QString &raw)
{
    // The match is exact, case included; an unknown or empty string gives nullopt.
    for (auto d : kAllLegalDocuments)
        if (rawValue(d) == raw) return d;
    return std::nullopt;
}

QString title(LegalDocument d)
{
    switch (d) {
    case LegalDocument::disclaimer: return QStringLiteral("Disclaimer");
    case LegalDocument::eula: return QStringLiteral("EULA");
    case LegalDocument::privacy: return QStringLiteral("Privacy Policy");
    }
    return {};
}

QString resourceBaseName(LegalDocument d)
{
    switch (d) {
    case LegalDocument::disclaimer: return QStringLiteral("DISCLAIMER");
    case LegalDocument::eula: return QStringLiteral("EULA");
    case LegalDocument::privacy: return QStringLiteral("PRIVACY");
    }
    return {};
}

QString updateCheckSentence()
{
    // Read anew on each call, so the sentence follows the settings as they are now.
    const SettingsStore defaults;
    if (updates::UpdateConfiguration::current(defaults).isConfigured())
        return QStringLiteral(
            "This build checks for updates once a day by downloading the update feed; no personal data is sent with "
            "that request.");
    return QStringLiteral(
        "This build does not check for updates: none are configured for it, so it never contacts an update server.");
}

QString builtInText(LegalDocument d)
{
    switch (d) {
    case LegalDocument::disclaimer:
        return QStringLiteral(
            "Vellumark can capture your screen, record video and audio, use your camera, and move and close other "
            "apps' windows. Recording laws are strict and vary by place: it is your responsibility to obtain consent "
            "from everyone who may be captured and to comply with all applicable recording, privacy, and data "
            "protection laws. Closing a window can lose unsaved work. Use at your own risk. Corvanta has no liability "
            "to the fullest extent permitted by law. By using Vellumark you agree to the EULA.");
    // There is no built-in EULA: without a readable file its text is empty, and
    // LegalAcceptanceView::canContinue() then stays false.
    case LegalDocument::eula: return QString();
    case LegalDocument::privacy:
        return QStringLiteral(
                   "Vellumark processes screen captures, recordings, camera video, and recognised text locally on your "
            "computer. Nothing you capture is sent to Corvanta. There are no analytics or advertising SDKs. ") +
               updateCheckSentence();
    }
    return {};
}

namespace {
// The privacy text's promise of daily update checks holds only for a build
// that checks: the shipped document's sentence gives way to the one that is
// true of this build.
QString withUpdateCheckSentence(LegalDocument d, QString text)
{
    if (d != LegalDocument::privacy) return text;
    // Must match the shipped privacy document word for word: replace() changes nothing when the
    // sentence isn't found, and the document's own promise would stay.
    static const QString promise = QStringLiteral(
        "Vellumark checks for updates once a day by downloading the update feed; no personal data is sent with that "
        "request.");
    return text.replace(promise, updateCheckSentence());
}

// Nullopt means missing, unopenable or not valid UTF-8, and sends text() to its fallback; an empty
// file gives an empty string, which counts as found.
std::optional<QString> readUtf8(const QString &path)
{
    QFile f(path);
    if (!f.exists() || !f.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = f.readAll();
    auto decoder = QStringDecoder(QStringDecoder::Utf8);
    QString out = decoder.decode(bytes);
    if (decoder.hasError()) return std::nullopt;
    return out;
}
}  // namespace

QString text(LegalDocument d, const QString &resourceRoot)
{
    // Must come before the first look at a ":/" path, or the compiled-in files may not be
    // registered yet.
    initLegalResources();
    QString root = resourceRoot;
    if (!root.endsWith(QLatin1Char('/'))) root += QLatin1Char('/');
    const QString name = resourceBaseName(d) + QStringLiteral(".md");
    // A file at the top level settles the matter: if it can't be read, the built-in text is used
    // and the "Legal" folder isn't tried. With the root ":/" the privacy paths are ":/PRIVACY.md"
    // and then ":/Legal/PRIVACY.md".
    if (QFile::exists(root + name)) {
        if (auto t = readUtf8(root + name)) return withUpdateCheckSentence(d, *t);
        return builtInText(d);
    }
    if (auto t = readUtf8(root + QStringLiteral("Legal/") + name)) return withUpdateCheckSentence(d, *t);
    return builtInText(d);
}

bool isAccepted(const SettingsStore &defaults)
{
    // No stored version counts as not accepted. A stored 1 passes while kRequiredVersion is 1;
    // raising that to 2 makes the same user be asked again.
    const auto stored = defaults.intValue(kAcceptedVersionKey);
    return stored && *stored >= kRequiredVersion;
}

void recordAcceptance(SettingsStore &defaults)
{
    defaults.setInt(kAcceptedVersionKey, kRequiredVersion);
    // Seconds since the epoch, with the milliseconds as the fraction.
    defaults.setDouble(kAcceptedAtKey, static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0);
}

void resetAcceptance(SettingsStore &defaults)
{
    defaults.remove(kAcceptedVersionKey);
    defaults.remove(kAcceptedAtKey);
}

}  // namespace legal
