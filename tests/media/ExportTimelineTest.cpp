// Picture and sound of an export stay together when the source's streams
// start at different times: both are placed on the container's time line.
#include "MediaFixtures.h"
#include "media/ClipExporter.h"
#include "support/MediaProbe.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// A 4 s movie with a white flash and a 1 kHz beep together at 2.0 s, as a
// player shows it, whose sound (or picture) stream starts `offset` seconds
// after the other one.
enum class Late { sound, picture };

bool flashAndBeepMovie(const QString &path, Late late, double offset)
{
    const double beepAt = late == Late::sound ? 2.0 - offset : 2.0;
    const double flashAt = late == Late::picture ? 2.0 - offset : 2.0;
    const QString video = QStringLiteral("color=c=black:s=320x240:r=30:d=%1,"
                                         "drawbox=color=white:t=fill:enable='between(t,%2,%3)'")
                              .arg(late == Late::picture ? 4.0 - offset : 4.0)
                              .arg(flashAt)
                              .arg(flashAt + 0.2);
    const QString audio = QStringLiteral("sine=frequency=1000:sample_rate=48000:duration=%1,"
                                         "volume=volume=0:enable='lt(t,%2)+gt(t,%3)'")
                              .arg(late == Late::sound ? 4.0 - offset : 4.0)
                              .arg(beepAt)
                              .arg(beepAt + 0.2);
    QStringList args;
    if (late == Late::picture) args << QStringLiteral("-itsoffset") << QString::number(offset);
    args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i") << video;
    if (late == Late::sound) args << QStringLiteral("-itsoffset") << QString::number(offset);
    args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i") << audio;
    args << QStringLiteral("-map") << QStringLiteral("0:v") << QStringLiteral("-map") << QStringLiteral("1:a")
         << QStringLiteral("-fps_mode") << QStringLiteral("passthrough") << QStringLiteral("-c:v") << QStringLiteral("libx264")
         << QStringLiteral("-preset") << QStringLiteral("ultrafast") << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p")
         << QStringLiteral("-c:a") << QStringLiteral("aac") << path;
    return fixtures::ffmpeg(args);
}

// The first time the picture turns white and the first time the beep
// sounds (a mono 1/8 sine, lower once spread over two channels), on the
// file's time line as a player decodes it.
struct Event {
    double flash = NAN;
    double beep = NAN;
};

Event eventOf(const QString &path)
{
    const ProbedMedia m = probeMedia(path);
    Event e;
    if (const auto flashes = flashOnsets(m, 128); !flashes.empty()) e.flash = flashes.front();
    if (const auto beeps = toneOnsets(m, 0.05f, 0.5); !beeps.empty()) e.beep = beeps.front();
    return e;
}

double streamStart(const QString &path, const QString &stream)
{
    return fixtures::ffprobe(path, QStringLiteral("stream=start_time"), stream).toDouble();
}

}  // namespace

TEST(ExportTimeline, SoundAndPictureStayTogetherOnEveryRoadAndContainer)
{
    QTemporaryDir dir;
    struct Source {
        Late late;
        QString path;
    };
    std::vector<Source> sources{{Late::sound, dir.filePath(QStringLiteral("late-sound.mp4"))},
                                {Late::picture, dir.filePath(QStringLiteral("late-picture.mp4"))}};
    for (const Source &s : sources) {
        ASSERT_TRUE(flashAndBeepMovie(s.path, s.late, 0.478)) << "ffmpeg could not make the fixture";
        // The streams really start apart, and a player sees the flash and the
        // beep together.
        const double apart = streamStart(s.path, QStringLiteral("a:0")) - streamStart(s.path, QStringLiteral("v:0"));
        EXPECT_GT(std::abs(apart), 0.4) << s.path.toStdString();
        const Event source = eventOf(s.path);
        ASSERT_NEAR(source.flash, 2.0, 0.05) << s.path.toStdString();
        ASSERT_NEAR(source.beep, source.flash, 0.035) << s.path.toStdString();
    }

    struct Case {
        const char *name;
        ClipExportFormat format;
        double trimIn;
        bool cut;       // 0.5 s to 1.0 s cut out: the spliced road
        bool captions;  // burned in: the composited road
    };
    const Case cases[] = {
        {"MP4, whole span", ClipExportFormat::mp4, 0, false, false},
        {"MOV, trimmed start", ClipExportFormat::mov, 1.0, false, false},
        {"M4V, spliced", ClipExportFormat::m4v, 0, true, false},
        {"MP4, composited and trimmed", ClipExportFormat::mp4, 0.3, false, true},
        {"MOV, composited and spliced", ClipExportFormat::mov, 0, true, true},
    };
    for (const Source &s : sources) {
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << (s.late == Late::sound ? "late sound, " : "late picture, ") << c.name);
            ClipExportRequest r;
            r.source = s.path;
            r.destination = dir.filePath(QStringLiteral("out-%1-%2.%3")
                                             .arg(int(s.late))
                                             .arg(int(&c - cases))
                                             .arg(fileExtension(c.format)));
            r.format = c.format;
            r.project = ClipProject::make(s.path, 30, 4);
            r.project.trimIn = c.trimIn;
            r.project.normalize();
            if (c.cut) r.project.addCutout(0.5, 1.0);
            if (c.captions) {
                r.subtitles.cues = {{QUuid::createUuid(), 0, 0.3, QStringLiteral("x")}};
                r.burnInSubtitles = true;
            }
            ASSERT_TRUE(ClipExporter::exportVideo(r));
            const Event out = eventOf(r.destination);
            const double expected = 2.0 - c.trimIn - (c.cut ? 0.5 : 0);
            EXPECT_NEAR(out.flash, expected, 0.05);
            // Within a frame of each other, as in the source.
            EXPECT_NEAR(out.beep, out.flash, 0.035) << "flash " << out.flash << ", beep " << out.beep;
        }
    }
}
