#pragma once
// The text the user sees on part of the screen: how the real-process tests
// read what the program says. Two readers: Tesseract's command line, and the
// OCR module of the build (the test program has its libraries).
#include "modules/ocr/api/OcrModuleApi.h"
#include "platform/x11/X11ScreenGrabber.h"

#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QScreen>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace realprocess
{
// Reads the area (root pixels), enlarged `scale` times first: small
// interface text is small for Tesseract.
inline QString readScreenText(const QRect &area, int scale = 2)
{
    const QImage shot =
        QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("screen.png"));
    shot.scaled(shot.size() * scale, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).save(file);
    QProcess ocr;
    // One thread: its thread team spins and crawls on a busy machine.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    ocr.setProcessEnvironment(env);
    ocr.start(QStringLiteral("tesseract"),
              {file, QStringLiteral("stdout"), QStringLiteral("--psm"), QStringLiteral("6")});
    if (!ocr.waitForFinished(120000)) return QStringLiteral("(tesseract did not finish: %1)").arg(ocr.errorString());
    if (ocr.exitCode() != 0)
        return QStringLiteral("(tesseract: %1)").arg(QString::fromUtf8(ocr.readAllStandardError()));
    return QString::fromUtf8(ocr.readAllStandardOutput());
}

// The text with every run of white space made one space: lines wrap where
// the window's width puts them.
inline QString oneLine(const QString &text)
{
    return text.simplified();
}

// Read by the OCR module, enlarged as small interface text needs.
inline QString textOnScreen(const QRect &area)
{
    const auto image = X11ScreenGrabber().grabRoot(area);
    const OcrModuleApi *ocr = ocrModule.api();
    if (!image || !ocr) return {};
    const QImage large = image->scaled(image->size() * 3, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const auto lines = ocr->recognize(large, {QStringLiteral("eng")});
    QStringList texts;
    if (lines)
        for (const RecognizedLine &line : *lines) texts << line.text;
    return texts.join(QLatin1Char(' '));
}

} // namespace realprocess
