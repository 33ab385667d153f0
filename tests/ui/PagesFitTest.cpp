// Every page of the main window at its default size (1080 × 720), at every
// text size Settings offers and at the largest a stored record may hold:
// nothing reaches past the page's right edge, and no text is cut short.
#include "UiFixture.h"
#include "app/look/ThemeNotifier.h"
#include "app/look/ThemeSettings.h"
#include "app/pages/WindowsPage.h"
#include "app/shell/MainWindow.h"

#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

namespace {

QString describe(QWidget *w)
{
    QString name = w->objectName();
    if (auto *l = qobject_cast<QLabel *>(w)) name += " “" + l->text().left(40) + "”";
    if (auto *b = qobject_cast<QAbstractButton *>(w)) name += " “" + b->text().left(40) + "”";
    return QStringLiteral("%1 %2").arg(QString::fromLatin1(w->metaObject()->className()), name);
}

// Whether the widget and every parent up to `page` is shown.
bool shownWithin(QWidget *w, QWidget *page)
{
    for (; w && w != page; w = w->parentWidget())
        if (!w->isVisible()) return false;
    return w == page;
}

// The room a widget is shown in: the viewport of the nearest scroll area
// around it, or the page; none for a scroll bar's own parts.
QWidget *roomOf(QWidget *w, QWidget *page)
{
    for (QWidget *inside = w; inside && inside != page; inside = inside->parentWidget()) {
        if (qobject_cast<QScrollBar *>(inside) || inside->objectName().startsWith("qt_scrollarea_")) {
            if (inside->objectName() != "qt_scrollarea_viewport") return nullptr;
        }
        if (auto *area = qobject_cast<QAbstractScrollArea *>(inside->parentWidget()); area && area->viewport() == inside)
            return inside;
    }
    return page;
}

// A button's or a label's text needs this much width.
int textWidth(QWidget *w, const QString &text) { return w->fontMetrics().horizontalAdvance(text); }

// What of the page's content lies past its visible width, or is cut.
QStringList overflow(QWidget *page)
{
    QStringList found;
    for (auto *area : page->findChildren<QAbstractScrollArea *>())
        if (shownWithin(area, page) && area->horizontalScrollBar()->isVisible())
            found << describe(area) + QStringLiteral(" scrolls sideways");
    for (QWidget *w : page->findChildren<QWidget *>()) {
        if (!shownWithin(w, page) || w->isWindow() || w->width() <= 0) continue;
        QWidget *room = roomOf(w, page);
        if (!room) continue;
        const int right = room->mapTo(page->window(), QPoint(room->width(), 0)).x();
        const int reach = w->mapTo(page->window(), QPoint(w->width(), 0)).x();
        if (reach > right + 1) found << describe(w) + QStringLiteral(" reaches %1 px past the room it is shown in").arg(reach - right);
        if (auto *l = qobject_cast<QLabel *>(w); l && !l->wordWrap() && l->textFormat() != Qt::RichText &&
                                                 !l->text().isEmpty() && l->pixmap().isNull()) {
            if (l->contentsRect().width() + 1 < textWidth(l, l->text())) found << describe(w) + QStringLiteral(" is cut");
        } else if (auto *c = qobject_cast<QCheckBox *>(w); c && !c->text().isEmpty()) {
            if (c->width() + 1 < c->sizeHint().width()) found << describe(w) + QStringLiteral(" is cut");
        } else if (auto *b = qobject_cast<QAbstractButton *>(w); b && !b->text().isEmpty()) {
            // The text and the icon, without the style's least width of a button.
            const int icon = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
            if (b->width() < textWidth(b, b->text().remove('&')) + icon + 4) found << describe(w) + QStringLiteral(" is cut");
        } else if (auto *box = qobject_cast<QComboBox *>(w)) {
            if (box->width() + 1 < box->minimumSizeHint().width()) found << describe(w) + QStringLiteral(" is cut");
        }
    }
    return found;
}

class PagesFit : public UiFixture {};

TEST_F(PagesFit, EveryPageFitsTheDefaultWindowAtEveryTextSize)
{
    writeHistory({{"Vellumark-2026-01-05-101010.png", CaptureKind::screenshot, 1920, 1080},
                  {"Vellumark-2026-01-05-101011.mp4", CaptureKind::recording, 1280, 720, 12.34}});
    auto state = makeStarted();
    // Every row the pages can show: the camera's panel, "Modifiers only",
    // the note of both sound sources.
    RecordingConfig config = state->recordingConfig();
    config.webcamEnabled = config.showKeystrokes = config.microphoneEnabled = config.systemAudioEnabled = true;
    state->setRecordingConfig(config);
    MainWindow window(*state, true);
    window.resize(1080, 720);
    window.show();
    ASSERT_TRUE(pumpUntil([&] { return window.isVisible() && window.size() == QSize(1080, 720); }));

    for (const double scale : {0.85, 1.0, 1.15, 1.3}) {
        ThemeSettings::save({scale, 1.0}, *defaults);
        ThemeNotifier::shared().post();
        for (AppSection section : kAllAppSections) {
            state->setSection(section);
            auto *content = window.findChild<ContentView *>();
            ASSERT_TRUE(content);
            // The Windows page's three pages, each in turn; one for the others.
            QStringList tabs;
            if (section == AppSection::windows)
                for (WindowsPage page : kAllWindowsPages) tabs << QStringLiteral("windowsTab-") + rawValue(page);
            if (tabs.isEmpty()) tabs << QString();
            for (const QString &tab : tabs) {
                if (!tab.isEmpty()) {
                    auto *button = content->currentPage()->findChild<QAbstractButton *>(tab);
                    ASSERT_TRUE(button) << tab.toStdString();
                    button->click();
                }
                // Rebuilt for the text size and laid out, page and content.
                for (int pass = 0; pass < 3; ++pass) {
                    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                    QCoreApplication::processEvents();
                }
                const QStringList found = overflow(content->currentPage());
                EXPECT_TRUE(found.isEmpty()) << "text size " << scale << ", " << rawValue(section).toStdString() << " "
                                             << tab.toStdString() << ":\n  " << found.join("\n  ").toStdString();
            }
        }
    }
}

}  // namespace
