/*
 * Turns the embedded notices text into a licence preamble and a list of components, and shows both
 * in a window-modal dialog. The dialog's constructor loads the text through builtIn(), which hands
 * it to parse(), and copies the result into its widgets once. Nothing is kept or read again while
 * the dialog is open.
 */
#include "app/pages/settings/ThirdPartyNotices.h"

#include "app/look/PageStyle.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeWidget>
#include <QVBoxLayout>

ThirdPartyNotices ThirdPartyNotices::builtIn()
{
    // If the resource can't be opened, parse() gets an empty string and returns no preamble and no
    // notices, so the dialog still opens, with an empty table.
    QFile file(QStringLiteral(":/THIRD-PARTY-NOTICES.txt"));
    return parse(file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString());
}

ThirdPartyNotices ThirdPartyNotices::parse(const QString &text)
{
    ThirdPartyNotices parsed;
    QStringList preamble;
    for (const QString &paragraph : text.split(QRegularExpression(QStringLiteral("\\n\\s*\\n")), Qt::SkipEmptyParts)) {
        if (!paragraph.startsWith(QLatin1String("Component:"))) {
            // Only paragraphs before the first component count as preamble; later ones without a
            // "Component:" start are dropped.
            if (parsed.notices.isEmpty()) preamble << paragraph.trimmed();
            continue;
        }
        ThirdPartyNotice notice;
        for (const QString &line : paragraph.split(QLatin1Char('\n'))) {
            // Takes everything after the first colon, so "License: A: B" gives "A: B". Lines with
            // no known field name, wrapped continuations included, are ignored, and a repeated
            // field keeps its last value.
            const QString value = line.section(QLatin1Char(':'), 1).trimmed();
            if (line.startsWith(QLatin1String("Component:"))) notice.component = value;
            else if (line.startsWith(QLatin1String("Packages:"))) notice.packages = value;
            else if (line.startsWith(QLatin1String("License:"))) notice.license = value;
            else if (line.startsWith(QLatin1String("Copyright:"))) notice.copyright = value;
        }
        parsed.notices << notice;
    }
    parsed.preamble = preamble.join(QStringLiteral("\n\n"));
    return parsed;
}

ThirdPartyNoticesSheet::ThirdPartyNoticesSheet(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("thirdPartyNoticesSheet"));
    setWindowTitle(QStringLiteral("Third-party notices"));
    setWindowModality(Qt::WindowModal);
    resize(720, 520);
    const ThirdPartyNotices notices = ThirdPartyNotices::builtIn();
    auto *column = new QVBoxLayout(this);
    auto *preamble = new QLabel(notices.preamble);
    pagestyle::identify(preamble, QStringLiteral("thirdPartyNoticesLicence"));
    // Plain text keeps angle brackets in the licence from being read as markup.
    preamble->setTextFormat(Qt::PlainText);
    preamble->setWordWrap(true);
    preamble->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(preamble);

    auto *table = new QTreeWidget;
    pagestyle::identify(table, QStringLiteral("thirdPartyNoticesList"));
    table->setColumnCount(3);
    table->setHeaderLabels({QStringLiteral("Component"), QStringLiteral("Licence"), QStringLiteral("Copyright")});
    table->setRootIsDecorated(false);
    table->setWordWrap(true);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    for (const ThirdPartyNotice &notice : notices.notices) {
        // Passing the table as parent appends the row and gives the table ownership.
        auto *row = new QTreeWidgetItem(table, {notice.component, notice.license, notice.copyright});
        for (int c = 0; c < 3; ++c) row->setToolTip(c, row->text(c));
        // Replaces the first column's tooltip set just above, since packages have no column.
        if (!notice.packages.isEmpty())
            row->setToolTip(0, notice.component + QStringLiteral("\nDebian packages: ") + notice.packages);
    }
    table->header()->setSectionResizeMode(0, QHeaderView::Interactive);
    table->setColumnWidth(0, 240);
    table->setColumnWidth(1, 150);
    column->addWidget(table, 1);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    QPushButton *close = buttons->button(QDialogButtonBox::Close);
    close->setObjectName(QStringLiteral("thirdPartyNoticesClose"));
    close->setDefault(true);
    // Close has the reject role, so its click arrives as rejected, not accepted.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttons);
}
