#pragma once
#include <QDialog>
#include <QList>
#include <QString>

// One component Vellumark uses, as the notices file lists it.
struct ThirdPartyNotice {
    QString component;
    QString packages;
    QString license;
    QString copyright;
};

struct ThirdPartyNotices {
    QString preamble;  // the paragraphs before the first component
    QList<ThirdPartyNotice> notices;

    // The notices built into the program: the same file the package
    // installs as share/vellumark/third-party-notices.txt.
    static ThirdPartyNotices builtIn();
    // Paragraphs separated by blank lines; a paragraph that starts with
    // "Component:" is one component's "Field: value" lines.
    static ThirdPartyNotices parse(const QString &text);
};

// The project's licence above a table of each component, its licence and
// its copyright holders. Closes with Enter or Esc.
class ThirdPartyNoticesSheet : public QDialog {
    Q_OBJECT
public:
    explicit ThirdPartyNoticesSheet(QWidget *parent = nullptr);
};
