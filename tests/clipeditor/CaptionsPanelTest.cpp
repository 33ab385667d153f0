// The captions panel of the clip editor: the field at the playhead, SubRip
// in and out, auto captions on real speech, and the row's controls.
#include "../media/SpeechFixtures.h"
#include "clipeditor/CaptionsPanel.h"
#include "clipeditor/ClipEditorModel.h"
#include "common/GuiStallProbe.h"
#include "common/StateWait.h"
#include "media/NarrationExport.h"
#include "platform/OffGuiThread.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

bool pump(const std::function<bool()> &done, int ms = statewait::untilItHolds()) { return GuiStallProbe::runUntil(done, ms); }

SubtitleCue cue(double start, double end, const QString &text) { return {QUuid::createUuid(), start, end, text}; }

// A clip of 20 s in its own folder, with the given captions; no player.
struct Clip {
    QTemporaryDir dir;
    QString source = dir.filePath(QStringLiteral("talk.mov"));
    std::unique_ptr<ClipEditorModel> model;

    explicit Clip(std::vector<SubtitleCue> cues = {}, double duration = 20)
    {
        ClipEditorSession s;
        s.id = QUuid::createUuid();
        s.sourceURL = source;
        s.project = ClipProject::make(source, 30, duration);
        if (!cues.empty()) s.subtitles = SubtitleProject{cues};
        model = std::make_unique<ClipEditorModel>(s, ClipEditorModel::PlayerFactory{});
    }
    ClipEditorModel &m() { return *model; }
    std::vector<SubtitleCue> cues() const
    {
        return model->session().subtitles ? model->session().subtitles->cues : std::vector<SubtitleCue>{};
    }
    // What the captions file beside the movie holds once the writes landed.
    std::optional<SubtitleProject> onDisk()
    {
        offgui::waitForFileWork();
        QFile f(SubtitleProject::sidecarURL(source));
        if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
        return SubtitleProject::fromJsonBytes(f.readAll());
    }
    void commit(double at, const QString &text)
    {
        model->playback().seek(true, at);
        model->captions().setEditingCueText(text);
        model->captions().commitEdit();
    }
};

QStringList texts(const std::vector<SubtitleCue> &cues)
{
    QStringList out;
    for (const auto &c : cues) out << c.text;
    return out;
}

std::optional<QString> status(ClipEditorModel &m) { return m.statusMessage(); }

}  // namespace

// Add, update and remove at the playhead, each written beside the movie at
// once, with the status each deserves.
TEST(CaptionsPanel, AddUpdateRemoveAtThePlayhead)
{
    Clip clip;
    QSignalSpy written(&clip.model->captions(), &ClipCaptionsEditor::captionsWritten);
    clip.commit(2, QStringLiteral("  First line "));
    EXPECT_EQ(status(clip.m()), QStringLiteral("Caption added"));
    ASSERT_EQ(clip.cues().size(), 1u);
    EXPECT_DOUBLE_EQ(clip.cues()[0].start, 2);
    EXPECT_DOUBLE_EQ(clip.cues()[0].end, 5);
    EXPECT_EQ(clip.m().captions().editingCueText(), QStringLiteral("First line"));
    ASSERT_TRUE(pump([&] { return written.size() == 1; }));
    EXPECT_EQ(texts(clip.onDisk().value().cues), QStringList{QStringLiteral("First line")});

    clip.commit(3, QStringLiteral("Changed"));
    EXPECT_EQ(status(clip.m()), QStringLiteral("Caption updated"));
    EXPECT_EQ(texts(clip.cues()), QStringList{QStringLiteral("Changed")});

    clip.commit(3, QString());
    EXPECT_EQ(status(clip.m()), QStringLiteral("Caption removed"));
    EXPECT_TRUE(clip.cues().empty());
    EXPECT_FALSE(clip.m().session().subtitles.has_value());
    ASSERT_TRUE(pump([&] { return written.size() == 3; }));
    EXPECT_FALSE(QFile::exists(SubtitleProject::sidecarURL(clip.source)));

    // An empty field off every cue: nothing changes and the status clears.
    clip.m().setStatusMessage(QStringLiteral("earlier"));
    clip.commit(8, QString());
    EXPECT_FALSE(status(clip.m()).has_value());
    EXPECT_TRUE(clip.m().captions().isCommitDisabled());
}

// A cue starting 0.05 s or less after the playhead leaves no room: no cue is
// made, and the status says so instead of "Caption added".
TEST(CaptionsPanel, NoRoomIsSaidAndNothingIsAdded)
{
    Clip clip({cue(5.03, 8, QStringLiteral("Later"))});
    clip.commit(5.0, QStringLiteral("Squeezed"));
    EXPECT_EQ(texts(clip.cues()), QStringList{QStringLiteral("Later")});
    ASSERT_TRUE(status(clip.m()).has_value());
    EXPECT_NE(*status(clip.m()), QStringLiteral("Caption added"));
    EXPECT_TRUE(status(clip.m())->contains(QStringLiteral("No room")));
}

// With overlapping cues the field, the label and the button follow the cue
// listed last, and Update and remove act on that same cue.
TEST(CaptionsPanel, OverlappingCuesActOnTheCueShown)
{
    const SubtitleCue wide = cue(1, 6, QStringLiteral("Wide"));
    const SubtitleCue inner = cue(2, 4, QStringLiteral("Inner"));
    Clip clip({wide, inner});
    clip.m().playback().seek(true, 3);
    ASSERT_EQ(clip.m().captions().cueAtPlayhead()->id, inner.id);
    EXPECT_EQ(clip.m().captions().editingCueText(), QStringLiteral("Inner"));
    EXPECT_EQ(clip.m().captions().timeLabel(), QStringLiteral("0:02.0–0:04.0"));
    clip.m().captions().setEditingCueText(QStringLiteral("Inner edited"));
    clip.m().captions().commitEdit();
    EXPECT_EQ(texts(clip.cues()), (QStringList{QStringLiteral("Wide"), QStringLiteral("Inner edited")}));
    clip.m().captions().setEditingCueText(QString());
    clip.m().captions().commitEdit();
    EXPECT_EQ(texts(clip.cues()), QStringList{QStringLiteral("Wide")});
    EXPECT_EQ(status(clip.m()), QStringLiteral("Caption removed"));
}

// The field follows the playhead from cue to cue, keeps typed text while the
// playhead stays on the same cue, and the label previews a new cue's span.
TEST(CaptionsPanel, FieldAndLabelFollowThePlayhead)
{
    Clip clip({cue(2, 4, QStringLiteral("A")), cue(10, 12, QStringLiteral("B"))});
    clip.m().playback().seek(true, 2.5);
    clip.m().captions().setEditingCueText(QStringLiteral("typing"));
    clip.m().playback().seek(true, 3.5);
    EXPECT_EQ(clip.m().captions().editingCueText(), QStringLiteral("typing"));
    clip.m().playback().seek(true, 11);
    EXPECT_EQ(clip.m().captions().editingCueText(), QStringLiteral("B"));
    clip.m().playback().seek(true, 6);
    EXPECT_EQ(clip.m().captions().editingCueText(), QString());

    struct Case {
        double playhead;
        QString label;
    };
    for (const Case &c : {Case{5, QStringLiteral("0:05.0–0:08.0")},      // three seconds
                          Case{9, QStringLiteral("0:09.0–0:10.0")},      // up to the next cue
                          Case{9.9, QStringLiteral("0:09.9–0:10.3")},    // never below 0.4 s
                          Case{18.5, QStringLiteral("0:18.5–0:20.0")}})  // up to the clip's end
    {
        clip.m().playback().seek(true, c.playhead);
        EXPECT_EQ(clip.m().captions().timeLabel(), c.label) << c.playhead;
    }
}

// SubRip import: UTF-16 reads, a file of neither encoding and one without a
// cue are refused and leave the captions as they were; export proposes the
// movie's name and reads back equal.
TEST(CaptionsPanel, SubRipImportAndExport)
{
    Clip clip({cue(1, 2, QStringLiteral("Old"))});
    const QString srt = QStringLiteral("1\r\n00:00:01,000 --> 00:00:02,500\r\nFirst line\r\n\r\n"
                                       "2\r\n00:00:03,000 --> 00:00:04,000\r\nSecond\r\n");
    const auto writeFile = [&](const QString &name, const QByteArray &bytes) {
        const QString path = clip.dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    };
    struct Refused {
        const char *name;
        QByteArray bytes;
        QString status;
    };
    for (const Refused &r : {Refused{"latin.srt", QByteArray("1\n\xc3\x28\x41", 5), QStringLiteral("Couldn’t read that SRT file")},
                             Refused{"empty.srt", QByteArray("1\n00:00:01,000 --> 00:00:02,000\n\n"),
                                     QStringLiteral("No caption cues found in that SRT")}}) {
        SCOPED_TRACE(r.name);
        clip.m().setStatusMessage(std::nullopt);
        clip.m().captions().importSRT(writeFile(QString::fromLatin1(r.name), r.bytes));
        ASSERT_TRUE(pump([&] { return status(clip.m()).has_value(); }));
        EXPECT_EQ(status(clip.m()), r.status);
        EXPECT_EQ(texts(clip.cues()), QStringList{QStringLiteral("Old")});
    }

    QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    clip.m().captions().importSRT(writeFile(QStringLiteral("wide.srt"), utf16.encode(srt)));
    ASSERT_TRUE(pump([&] { return clip.cues().size() == 2; }));
    EXPECT_EQ(status(clip.m()), QStringLiteral("Imported 2 caption cues"));
    EXPECT_EQ(texts(clip.cues()), (QStringList{QStringLiteral("First line"), QStringLiteral("Second")}));
    EXPECT_EQ(clip.m().captions().editingCueText(), QString()) << "the playhead at 0 is on no cue";

    EXPECT_EQ(ClipCaptionsEditor::proposedFileName(clip.source, QStringLiteral("srt")), QStringLiteral("talk.srt"));
    EXPECT_EQ(ClipCaptionsEditor::proposedFileName(clip.source, QStringLiteral("m4a")), QStringLiteral("talk.m4a"));
    const QString out = clip.dir.filePath(QStringLiteral("talk.srt"));
    clip.m().captions().exportSRT(out);
    ASSERT_TRUE(pump([&] { return status(clip.m()) == QStringLiteral("Exported talk.srt"); }));
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const auto back = SubtitleProject::parseSRT(QString::fromUtf8(f.readAll()));
    ASSERT_EQ(back.size(), clip.cues().size());
    for (size_t i = 0; i < back.size(); ++i) {
        EXPECT_EQ(back[i].text, clip.cues()[i].text);
        EXPECT_NEAR(back[i].start, clip.cues()[i].start, 0.0005);
        EXPECT_NEAR(back[i].end, clip.cues()[i].end, 0.0005);
    }

    // Clear: no cue, the file beside the movie gone.
    clip.m().captions().clear();
    EXPECT_EQ(status(clip.m()), QStringLiteral("Captions cleared"));
    EXPECT_TRUE(pump([&] { return !QFile::exists(SubtitleProject::sidecarURL(clip.source)); }));
}

// A SubRip file of 16 MB (about 270,000 cues) is read, parsed and
// normalised on a worker: the result is the file's cues, and the GUI thread
// keeps answering all the while (its longest stall is a small part of the
// import; the bound in milliseconds is bench_subtitles' to check).
TEST(CaptionsPanel, ALargeSubRipImportLeavesTheGuiThreadAnswering)
{
    Clip clip({}, 1e6);
    QByteArray text;
    int n = 0;
    while (text.size() < 16'000'000) {
        const double start = n * 2.0;
        text += QStringLiteral("%1\r\n%2 --> %3\r\nCaption number %1 of the long file\r\n\r\n")
                    .arg(n + 1)
                    .arg(formatSRTTimestamp(start), formatSRTTimestamp(start + 1.5))
                    .toUtf8();
        ++n;
    }
    const QString path = clip.dir.filePath(QStringLiteral("long.srt"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(text), text.size());
    f.close();
    text.clear();

    GuiStallProbe probe;
    clip.m().captions().importSRT(path);
    ASSERT_TRUE(pump([&] { return status(clip.m()).has_value(); }));
    probe.stop();
    probe.print("16 MB SubRip import");

    EXPECT_EQ(status(clip.m()), QStringLiteral("Imported %1 caption cues").arg(n));
    const auto cues = clip.cues();
    ASSERT_EQ(int(cues.size()), n);
    EXPECT_EQ(cues.front().start, 0.0);
    EXPECT_EQ(cues.back().text, QStringLiteral("Caption number %1 of the long file").arg(n));
    EXPECT_NEAR(cues.back().end, (n - 1) * 2.0 + 1.5, 1e-9);
    // The GUI thread answered while the file was read; how long it waited
    // at most is the subtitles benchmark's figure, not this test's.
    EXPECT_GT(probe.answered(), 0);
    EXPECT_TRUE(pump([&] {
        const auto disk = clip.onDisk();
        return disk && int(disk->cues.size()) == n;
    })) << "the captions file beside the movie holds the import";
}

// The import dialog says what to choose in words on the dialog itself, not
// in a tooltip only a resting pointer finds.
TEST(CaptionsPanel, TheImportDialogShowsItsMessage)
{
    Clip clip;
    QWidget window;
    auto *panel = new CaptionsPanel(clip.m(), {}, clip.dir.path(), &window);
    window.resize(900, 300);
    panel->resize(900, 40);
    window.show();
    panel->importSRT();
    QFileDialog *dialog = nullptr;
    ASSERT_TRUE(pump([&] {
        dialog = window.findChild<QFileDialog *>(QStringLiteral("clipCaptionsFileDialog"));
        return dialog && dialog->isVisible();
    })) << "Import SRT… opened no dialog";
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Import SubRip captions"));
    auto *message = dialog->findChild<QLabel *>(QStringLiteral("clipCaptionsDialogMessage"));
    ASSERT_TRUE(message);
    EXPECT_TRUE(message->isVisible());
    EXPECT_EQ(message->text(), QStringLiteral("Choose an .srt file. Cue times should match this recording’s timeline."));
    EXPECT_GT(message->height(), 0);
    dialog->reject();
}

// The row's controls follow the captions: without cues the count is "—",
// Burn in and Export SRT are off and Clear is absent; the button reads Add
// or Update; Burn in drives the export flag.
TEST(CaptionsPanel, RowControlsFollowTheCaptions)
{
    Clip clip;
    CaptionsPanel panel(clip.m(), {}, QString());
    auto *count = panel.findChild<QLabel *>(QStringLiteral("clipCaptionsCount"));
    auto *burnIn = panel.findChild<QCheckBox *>(QStringLiteral("clipBurnInCaptions"));
    auto *commit = panel.findChild<QPushButton *>(QStringLiteral("clipCaptionUpdate"));
    auto *field = panel.findChild<QLineEdit *>(QStringLiteral("clipCaptionTextField"));
    auto *exportSRT = panel.findChild<QAction *>(QStringLiteral("clipExportSRT"));
    auto *clear = panel.findChild<QAction *>(QStringLiteral("clipClearCaptions"));
    ASSERT_TRUE(count && burnIn && commit && field && exportSRT && clear);
    EXPECT_EQ(count->text(), QStringLiteral("—"));
    EXPECT_FALSE(burnIn->isEnabled());
    EXPECT_TRUE(burnIn->isChecked());
    EXPECT_FALSE(exportSRT->isEnabled());
    EXPECT_FALSE(clear->isVisible());
    EXPECT_EQ(commit->text(), QStringLiteral("Add"));
    EXPECT_FALSE(commit->isEnabled());
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Caption at playhead"));

    clip.m().playback().seek(true, 4);
    field->setText(QStringLiteral("Hello"));
    emit field->textEdited(field->text());
    EXPECT_TRUE(commit->isEnabled());
    emit field->returnPressed();
    EXPECT_EQ(count->text(), QStringLiteral("1"));
    EXPECT_EQ(commit->text(), QStringLiteral("Update"));
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Caption text"));
    EXPECT_TRUE(burnIn->isEnabled());
    EXPECT_TRUE(exportSRT->isEnabled());
    EXPECT_TRUE(clear->isVisible());
    burnIn->click();
    EXPECT_FALSE(clip.m().captions().burnIn());

    // The file dialogs propose the movie's name.
    std::vector<std::pair<CaptionsPanel::FileRequest, QString>> asked;
    panel.setFileChooser([&](CaptionsPanel::FileRequest r, const QString &name, std::function<void(QString)>) {
        asked.emplace_back(r, name);
    });
    exportSRT->trigger();
    panel.findChild<QAction *>(QStringLiteral("clipExportAudio"))->trigger();
    EXPECT_EQ(asked, (std::vector<std::pair<CaptionsPanel::FileRequest, QString>>{
                         {CaptionsPanel::FileRequest::exportSRT, QStringLiteral("talk.srt")},
                         {CaptionsPanel::FileRequest::exportAudio, QStringLiteral("talk.m4a")}}));
}

// Auto captions on real speech through the editor: the busy row, then
// "Added N caption cues"; with the playhead on no new cue the field stays
// empty, so Return adds nothing.
TEST(CaptionsPanel, AutoCaptionsReplaceTheCaptions)
{
    QTemporaryDir cache;
    qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
    Clip clip({cue(0.5, 1, QStringLiteral("Stale"))}, 9);
    ASSERT_TRUE(speechfixtures::speechMovie(clip.source, 9, {{3, QStringLiteral("hello world this is a test")}}));
    CaptionsPanel panel(clip.m(), {}, QString());
    panel.resize(900, 40);
    clip.m().playback().seek(true, 0.2);
    // Something typed: only the run keeps the button from being pressed.
    clip.m().captions().setEditingCueText(QStringLiteral("typed"));
    clip.m().captions().runAutoCaptions(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_TRUE(clip.m().captions().isGenerating());
    EXPECT_EQ(status(clip.m()), QStringLiteral("Creating captions…"));
    EXPECT_FALSE(panel.findChild<QToolButton *>(QStringLiteral("clipCaptionsTools"))->isEnabled());
    EXPECT_FALSE(panel.findChild<QLineEdit *>(QStringLiteral("clipCaptionTextField"))->isEnabled());
    auto *commit = panel.findChild<QPushButton *>(QStringLiteral("clipCaptionUpdate"));
    ASSERT_TRUE(commit);
    EXPECT_FALSE(commit->isEnabled());
    // How blue the button is drawn: the accent while it can be pressed, not
    // while it can't.
    const auto blueness = [](QWidget *w) {
        const QImage image = w->grab().toImage();
        double sum = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                sum += c.blue() - c.red();
            }
        return image.isNull() ? 0.0 : sum / (double(image.width()) * image.height());
    };
    EXPECT_LT(blueness(commit), 25) << "the disabled Add button is drawn as if it could be pressed";
    ASSERT_TRUE(pump([&] { return !clip.m().captions().isGenerating(); }));
    clip.m().playback().seek(true, 0.2);
    clip.m().captions().setEditingCueText(QStringLiteral("typed"));
    ASSERT_TRUE(commit->isEnabled());
    EXPECT_GT(blueness(commit), 60) << "the enabled Add button shows the accent";
    clip.m().captions().setEditingCueText(QString());
    const auto cues = clip.cues();
    ASSERT_FALSE(cues.empty()) << status(clip.m()).value_or(QString()).toStdString();
    EXPECT_EQ(status(clip.m()), QStringLiteral("Added %1 caption cue%2").arg(cues.size()).arg(cues.size() == 1 ? "" : "s"));
    EXPECT_FALSE(texts(cues).contains(QStringLiteral("Stale"))) << "the captions are replaced, not merged";
    EXPECT_GT(cues.front().start, 2.5);
    EXPECT_EQ(clip.m().captions().editingCueText(), QString());
    clip.m().captions().commitEdit();
    EXPECT_EQ(clip.cues().size(), cues.size());
    EXPECT_TRUE(QDir(ClipAudioExporter::speechAudioFolder()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(pump([&] { return clip.onDisk().has_value(); }));
}
