// Opening a movie in the real program's clip editor as a user does: Ctrl+O,
// the movie's name typed into the open panel (which starts in the pictures
// folder), Enter.
#pragma once

#include "app_desktop/RealProcessDriver.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QStandardPaths>

namespace realprocess {

inline constexpr auto kOpenPanelTitle = "Choose an image or video to edit in Vellumark";
inline constexpr auto kClipEditorTitle = "Edit recording";

// A movie of `seconds` at `size` ("320x240"): a moving test picture and a
// tone, as a recording has pictures and sound.
inline bool makeMovie(const QString &path, const QString &size, int seconds)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                  QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("testsrc2=s=%1:r=30:d=%2").arg(size).arg(seconds), QStringLiteral("-f"),
                  QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("sine=frequency=440:duration=%1").arg(seconds), QStringLiteral("-c:v"),
                  QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"),
                  QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-c:a"), QStringLiteral("aac"), path});
    return ffmpeg.waitForFinished(-1) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

// Where a movie the open panel is to find by its name goes: the panel starts
// in the pictures folder, where captures are kept.
inline QString inOpenPanelFolder(const QString &name)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    QDir().mkpath(folder);
    return QDir(folder).filePath(name);
}

inline void typeText(Input &input, const QString &text)
{
    // Lower-case letters, digits, '.' and '-': their keysyms are their codes.
    for (QChar c : text) input.chord({xkb_keysym_t(c.unicode())});
}

// The open panel, after one Ctrl+O pressed once the main window is the
// active window with the keyboard. Each failure says what the test saw.
inline std::optional<WindowInfo> openPanel(RealVellumark &app, Input &input)
{
    const QString mainTitle = QString::fromLatin1(RealVellumark::kMainTitle);
    if (!app.settledMainWindow()) {
        ADD_FAILURE() << "the main window never became active: " << app.describe(mainTitle);
        return std::nullopt;
    }
    input.chord({XKB_KEY_Control_L, XKB_KEY_o});
    const QString title = QString::fromLatin1(kOpenPanelTitle);
    const auto panel = app.settledWindow(title);
    if (!panel) ADD_FAILURE() << "Ctrl+O opened no open panel with the keyboard: " << app.describe(title);
    return panel;
}

// The clip editor's window with the movie open and the keyboard, or nothing.
inline std::optional<WindowInfo> openInClipEditor(RealVellumark &app, Input &input, const QString &fileName)
{
    const auto panel = openPanel(app, input);
    if (!panel) return std::nullopt;
    // The pointer away from where the name's completion comes up, as a
    // typing hand leaves it.
    input.moveTo(panel->pixelFrame.topLeft() - QPoint(0, 1));
    typeText(input, fileName);
    // The panel offers the name it completes in a list under the field; the
    // name is taken as typed once that list is up, with one Enter.
    if (!waitFor([&] { return app.popupMenuOpen(); })) {
        ADD_FAILURE() << "the open panel offered no completion of " << fileName.toStdString();
        return std::nullopt;
    }
    input.chord({XKB_KEY_Return});
    if (!waitFor([&] { return !app.windowExists(panel->id); })) {
        ADD_FAILURE() << "Enter left the open panel up: " << app.describe(QString::fromLatin1(kOpenPanelTitle));
        return std::nullopt;
    }
    const QString title = QString::fromLatin1(kClipEditorTitle);
    const auto editor = app.settledWindow(title);
    if (!editor) ADD_FAILURE() << "the clip editor never came up with the keyboard: " << app.describe(title);
    return editor;
}

}  // namespace realprocess
