// How the captions panel reads a SubRip file's bytes: UTF-8, else UTF-16.
#include "shared/SubtitleProject.h"

#include <QStringEncoder>
#include <gtest/gtest.h>

namespace {

// With `mark` false the encoder writes no byte-order mark, so the reader has to recognise UTF-16
// from the bytes alone.
QByteArray encoded(QStringConverter::Encoding encoding, const QString &text, bool mark)
{
    QStringEncoder encoder(encoding, mark ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
    return encoder.encode(text);
}

}  // namespace

TEST(SubRipBytes, ReadsUtf8AndUtf16AndRefusesTheRest)
{
    // The Ç matters for the case without a mark: in UTF-16 little-endian it is C7 00, which is not
    // valid UTF-8. With plain ASCII text the same bytes would also pass as UTF-8 full of NULs.
    const QString text = QStringLiteral("1\n00:00:01,000 --> 00:00:02,500\nÇa va, 世界\n");
    struct Case {
        const char *name;
        QByteArray bytes;
        std::optional<QString> expected;
    };
    const std::vector<Case> cases{
        {"UTF-8", text.toUtf8(), text},
        {"UTF-8 with a mark", encoded(QStringConverter::Utf8, text, true), text},
        {"UTF-16 little-endian with a mark", encoded(QStringConverter::Utf16LE, text, true), text},
        {"UTF-16 big-endian with a mark", encoded(QStringConverter::Utf16BE, text, true), text},
        {"UTF-16 little-endian without a mark", encoded(QStringConverter::Utf16LE, text, false), text},
        // Invalid UTF-8 of odd length can't be UTF-16 either.
        {"neither", QByteArray("1\n\xc3\x28\x41", 5), std::nullopt},
        // An unpaired surrogate is no UTF-16.
        {"broken UTF-16", QByteArray("\xff\xfe\x00\xd8\x41\x00", 6), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = SubtitleProject::readSRTBytes(c.bytes);
        // Compares the optionals, so a refusal must be nullopt and not an empty string. The
        // expected text holds no mark, so one left at its start would fail here.
        EXPECT_EQ(read, c.expected);
        if (read) {
            const auto cues = SubtitleProject::parseSRT(*read);
            ASSERT_EQ(cues.size(), 1u);
            EXPECT_EQ(cues[0].text, QStringLiteral("Ça va, 世界"));
            EXPECT_DOUBLE_EQ(cues[0].end, 2.5);
        }
    }
}
