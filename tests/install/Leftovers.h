#pragma once
// What installing and removing the package left behind, from the files a
// throw-away root saw changed. The package manager's own records, logs and
// caches change for good, and so do the indexes other packages' triggers
// regenerate when a desktop entry, an icon or a MIME type comes or goes:
// the desktop database (desktop-file-utils), the icon caches, the MIME
// database (shared-mime-info) and /etc/mailcap (mailcap). Anything else is a
// leftover, and so is any file named after us wherever it is.

#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace installtest {

// `changed` holds paths relative to the root, as "./etc/mailcap".
inline QStringList leftovers(const QStringList &changed)
{
    static const QRegularExpression records(QStringLiteral("^\\./var/(lib/dpkg|lib/apt|cache|log)/"));
    static const QRegularExpression regenerated(QStringLiteral(
        "^\\./(etc/mailcap"
        "|usr/share/applications/mimeinfo\\.cache"
        "|usr/share/icons/[^/]+/icon-theme\\.cache"
        "|usr/share/mime/(?!packages/).+)$"));
    QStringList left;
    for (const QString &path : changed) {
        if (records.match(path).hasMatch()) continue;
        const bool ours = path.contains(QStringLiteral("vellumark"), Qt::CaseInsensitive);
        if (!ours && regenerated.match(path).hasMatch()) continue;
        left << path;
    }
    return left;
}

}  // namespace installtest
