#pragma once
// The text the user sees on part of the screen, as Tesseract reads it: how
// the real-process tests read what the program says.
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QScreen>
#include <QString>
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

} // namespace realprocess
