/*
 * Puts history entries on disk as real files plus a JSON list, and reaches into a page's widgets
 * by object name to read or press them. The list written is also returned, so a test can match its
 * ids and order against what the program shows. The widget lookups search the whole tree below the
 * root and find hidden widgets too.
 */
#pragma once
#include "app/AppFixture.h"
#include "history/HistoryStore.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QWidget>

// A coordinator over doubles (the real history, folders and hot-key registry)
// with a history written beforehand from real files.
class UiFixture : public AppFixture {
protected:
    struct Entry {
        QString name;
        CaptureKind kind = CaptureKind::screenshot;
        std::optional<int> width, height;
        std::optional<double> duration;
        std::optional<QString> source;
    };

    // Writes a real file per entry and a history file listing them, newest first.
    QList<HistoryItem> writeHistory(const std::vector<Entry> &entries)
    {
        const QString folder = path("Pictures/Vellumark");
        QDir().mkpath(folder);
        HistoryStore store;
        store.retentionDays = 0;
        QDateTime when = QDateTime::currentDateTimeUtc().addSecs(-3600);
        // Drops the milliseconds, so 10:00:05.250 becomes 10:00:05.000.
        when = when.addMSecs(-when.time().msec());
        for (const Entry &e : entries) {
            const QString file = folder + "/" + e.name;
            if (e.kind == CaptureKind::screenshot) {
                QImage image(8, 6, QImage::Format_ARGB32);
                image.fill(Qt::darkCyan);
                image.save(file, "PNG");
            } else {
                QFile f(file);
                f.open(QIODevice::WriteOnly);
                f.write("not really a movie");
            }
            // Width and height come from the entry, not the 8 × 6 picture; left out, they stay
            // empty.
            HistoryItem item{QUuid::createUuid(), e.kind, when, e.name, file, e.width, e.height, e.duration, e.source};
            when = when.addSecs(60);
            // Times rise by a minute per entry, so prepending keeps the newest first: given A then
            // B, the list is B, A.
            store.items.prepend(item);
        }
        QDir().mkpath(path("library"));
        QFile f(path("library/history.json"));
        f.open(QIODevice::WriteOnly);
        f.write(*HistoryStore::encode(store));
        return store.items;
    }

    template <typename T = QWidget>
    static T *find(QWidget *root, const QString &id)
    {
        return root->findChild<T *>(id);
    }

    static QString text(QWidget *root, const QString &id)
    {
        auto *label = root->findChild<QLabel *>(id);
        return label ? label->text() : QStringLiteral("<missing %1>").arg(id);
    }

    static void click(QWidget *root, const QString &id)
    {
        auto *button = root->findChild<QAbstractButton *>(id);
        // A failed assertion leaves only this helper; the calling test runs on.
        ASSERT_NE(button, nullptr) << id.toStdString();
        button->click();
        QCoreApplication::processEvents();
    }
};
