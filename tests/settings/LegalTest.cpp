/*
 * Tests the legal documents from lookup to consent: where a text is read from, how acceptance is
 * stored, and how the acceptance gate and the document sheet show it. Some tests write Markdown
 * files into a temporary folder and pass it as the lookup root; with no root given, the app's own
 * documents are used. The settings stores live in temporary folders as well, so no test sees an
 * acceptance recorded by another.
 */
#include "common/QtPrinters.h"
#include "platform/SettingsStore.h"
#include "settings/LegalAcceptanceView.h"
#include "settings/LegalDocument.h"
#include "settings/LegalDocumentSheet.h"
#include "settings/LegalDocumentView.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Creates missing folders first, so Legal/EULA.md can be written into an empty root. A failed open
// ends only this helper: the test is marked as failed, but its caller goes on. The content is raw
// bytes, which lets a test store invalid UTF-8.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(LegalDocument, CasesTitlesAndRawValues)
{
    EXPECT_EQ(legal::fromRaw("disclaimer"), LegalDocument::disclaimer);
    EXPECT_EQ(legal::fromRaw("eula"), LegalDocument::eula);
    EXPECT_EQ(legal::fromRaw("privacy"), LegalDocument::privacy);
    // Raw values are case sensitive, and an unknown spelling gives no document instead of a
    // default.
    EXPECT_FALSE(legal::fromRaw("EULA").has_value());
    EXPECT_EQ(legal::title(LegalDocument::privacy), "Privacy Policy");
}

TEST(LegalDocument, TextLookupOrderAndFallbacks)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    // Nothing there: built-in texts.
    EXPECT_EQ(legal::text(LegalDocument::disclaimer, root), legal::builtInText(LegalDocument::disclaimer));
    EXPECT_EQ(legal::text(LegalDocument::eula, root), "");

    writeFile(root + "/Legal/EULA.md", "# From Legal\n");
    EXPECT_EQ(legal::text(LegalDocument::eula, root), "# From Legal\n") << "markup stays literal";
    // Both files exist now, and the one directly in the root wins over the one in Legal.
    writeFile(root + "/EULA.md", "top *level*");
    EXPECT_EQ(legal::text(LegalDocument::eula, root), "top *level*");

    // Bytes that are not valid UTF-8 count as no file, so the built-in text is used. The empty
    // file written next is valid and counts as found, so its empty text stands.
    writeFile(root + "/PRIVACY.md", QByteArray("bad \xff\xfe utf8"));
    EXPECT_EQ(legal::text(LegalDocument::privacy, root), legal::builtInText(LegalDocument::privacy));
    writeFile(root + "/DISCLAIMER.md", "");
    EXPECT_EQ(legal::text(LegalDocument::disclaimer, root), "");

    // The app's own documents are compiled in and never empty.
    for (auto d : kAllLegalDocuments) EXPECT_FALSE(legal::text(d).trimmed().isEmpty()) << legal::rawValue(d).toStdString();
}

TEST(LegalDocument, AcceptanceNeedsTheRequiredVersion)
{
    QTemporaryDir dir;
    SettingsStore defaults(dir.filePath("s.conf"));
    EXPECT_FALSE(legal::isAccepted(defaults));
    defaults.setInt(legal::kAcceptedVersionKey, 0);
    EXPECT_FALSE(legal::isAccepted(defaults));
    const double before = QDateTime::currentMSecsSinceEpoch() / 1000.0;
    legal::recordAcceptance(defaults);
    EXPECT_TRUE(legal::isAccepted(defaults));
    EXPECT_EQ(defaults.intValue(legal::kAcceptedVersionKey), 1);
    // The time is stored in seconds, and the comparison leaves one second of slack.
    EXPECT_GE(*defaults.doubleValue(legal::kAcceptedAtKey), before - 1);
    // A stored version above the required one still counts, so the check is for at least that
    // version, not for an equal one.
    defaults.setInt(legal::kAcceptedVersionKey, legal::kRequiredVersion + 4);
    EXPECT_TRUE(legal::isAccepted(defaults));
    legal::resetAcceptance(defaults);
    EXPECT_FALSE(legal::isAccepted(defaults));
}

TEST(LegalAcceptanceView, ContinueFollowsTheAgreeBox)
{
    QTemporaryDir dir;
    SettingsStore defaults(dir.filePath("s.conf"));
    int accepted = 0;
    LegalAcceptanceView view(defaults, [&] { ++accepted; });
    auto *button = view.findChild<QPushButton *>("legalAcceptButton");
    ASSERT_TRUE(button);
    // The disclaimer counts as opened from the start, so ticking the box is the only step left
    // before Continue.
    EXPECT_TRUE(view.didOpenDisclaimer());
    EXPECT_FALSE(button->isEnabled());
    view.setAgreed(true);
    EXPECT_TRUE(button->isEnabled());
    view.setSelectedDoc(LegalDocument::eula);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(view.shownText(), legal::text(LegalDocument::eula));
    view.setAgreed(false);
    EXPECT_FALSE(button->isEnabled());
    view.setAgreed(true);
    button->click();
    EXPECT_EQ(accepted, 1);
    EXPECT_TRUE(legal::isAccepted(defaults));
}

TEST(LegalAcceptanceView, AnEmptyDocumentKeepsContinueDisabled)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("DISCLAIMER.md"), "Read me.");
    writeFile(dir.filePath("PRIVACY.md"), "Private.");
    // Whitespace alone counts as empty, and one such document blocks Continue although the other
    // two have text and the box is ticked.
    writeFile(dir.filePath("EULA.md"), "  \n");
    SettingsStore defaults(dir.filePath("s.conf"));
    int accepted = 0;
    LegalAcceptanceView view(defaults, [&] { ++accepted; }, nullptr, {}, dir.path());
    view.setAgreed(true);
    EXPECT_FALSE(view.canContinue());
    // Qt ignores click() on a disabled button, so neither the callback nor the recording may
    // happen.
    view.findChild<QPushButton *>("legalAcceptButton")->click();
    EXPECT_EQ(accepted, 0);
    EXPECT_FALSE(legal::isAccepted(defaults));
}

// The documents read as formatted text in the gate and in the sheet: no
// heading or emphasis marks left, the heading set bold and larger.
TEST(LegalDocumentView, MarkdownIsShownFormattedInTheGateAndTheSheet)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("DISCLAIMER.md"), "# Disclaimer\n\nUse **at your own risk**.\n\n- one\n- two\n");
    writeFile(dir.filePath("EULA.md"), "## Licence\n\nYou *may* use it.\n\n<b>raw html</b>\n");
    writeFile(dir.filePath("PRIVACY.md"), "# Privacy\n\nNothing leaves this computer.\n");
    SettingsStore defaults(dir.filePath("s.conf"));
    LegalAcceptanceView gate(defaults, [] {}, nullptr, {}, dir.path() + "/");
    // Matches a hash at the start of a line, a double asterisk anywhere, and a single asterisk
    // that opens a word: the one before "may" in the licence text would be caught, while one with
    // a space after it, as in a product of numbers, is not.
    const QRegularExpression marks(QStringLiteral("(^|\\n)#|\\*\\*|(^|\\s)\\*\\w"));
    for (LegalDocument d : kAllLegalDocuments) {
        SCOPED_TRACE(legal::title(d).toStdString());
        gate.setSelectedDoc(d);
        LegalDocumentSheet sheet(d, nullptr, dir.path() + "/");
        for (const QString &rendered : {gate.renderedText(), sheet.renderedText()}) {
            EXPECT_FALSE(rendered.contains(marks)) << rendered.toStdString();
            EXPECT_FALSE(rendered.trimmed().isEmpty());
        }
        EXPECT_EQ(gate.shownText(), legal::text(d, dir.path() + "/")) << "the document shown is the one read";
        EXPECT_EQ(sheet.shownText(), gate.shownText());
    }
    gate.setSelectedDoc(LegalDocument::disclaimer);
    // Blank lines and list dashes are gone from the rendered text, and each block has a line of
    // its own.
    EXPECT_EQ(gate.renderedText(), QStringLiteral("Disclaimer\nUse at your own risk.\none\ntwo"));
    auto *view = gate.findChild<LegalDocumentView *>("legalDocumentText");
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->isReadOnly());
    const QTextBlock heading = view->document()->firstBlock();
    EXPECT_EQ(heading.blockFormat().headingLevel(), 1);
    EXPECT_GE(heading.begin().fragment().charFormat().fontWeight(), QFont::Bold);
    // Raw HTML is shown as text, never interpreted.
    gate.setSelectedDoc(LegalDocument::eula);
    EXPECT_TRUE(gate.renderedText().contains(QStringLiteral("<b>raw html</b>"))) << gate.renderedText().toStdString();

    // The documents the app ships render without marks too.
    for (LegalDocument d : kAllLegalDocuments) {
        LegalAcceptanceView shipped(defaults, [] {});
        shipped.setSelectedDoc(d);
        EXPECT_FALSE(shipped.renderedText().contains(marks)) << shipped.renderedText().toStdString();
        // Wider than the pattern, which sees a hash only at the start of a line.
        EXPECT_FALSE(shipped.renderedText().contains(QStringLiteral("# "))) << shipped.renderedText().toStdString();
    }
}

}  // namespace
