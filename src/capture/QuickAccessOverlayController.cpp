/*
 * Shows a small panel for a still capture, with a preview and a row of actions, and carries those
 * actions out. show stores the capture and the caller's callbacks, closes an earlier panel and
 * builds a new one whose buttons call back into the controller. The preview is read on a pool
 * thread and a copy is prepared off the GUI thread, so a result can arrive after its panel was
 * replaced; weak pointers catch that. Every action except copying and showing in the folder clears
 * the current capture and closes the panel.
 */
#include "capture/QuickAccessOverlayController.h"

#include "capture/CaptureThumbnail.h"
#include "capture/OverlayButton.h"
#include "capture/OverlaySupport.h"
#include "platform/Clipboard.h"
#include "shared/FileOps.h"
#include "platform/FileManager.h"
#include "platform/Log.h"
#include "platform/OffGuiThread.h"
#include "platform/PictureFile.h"

#include <QBuffer>
#include <QCursor>
#include <QFile>
#include <QFontDatabase>
#include <QtMath>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

// The width is fixed; the height is that of the capture fitted into 360 × 240, at least 120, plus
// 80. For 1920 × 1080 the factor is min(0.222, 0.1875), so the panel is 460 × 282.5. The height
// therefore stays between 200 and 320.
QSizeF quickAccessPanelSize(const StillCaptureResult &r)
{
    // An unknown size counts as 1 × 1, which keeps the divisions defined and gives the tallest
    // panel, 460 × 320.
    const double w = std::max(r.pixelWidth, 1), h = std::max(r.pixelHeight, 1);
    const double s = std::min(240.0 / h, 360.0 / w);
    return QSizeF(460.0, std::max(h * s, 120.0) + 80.0);
}

QSize quickAccessPreviewPixelBox(const StillCaptureResult &r, double devicePixelRatio)
{
    // The picture is painted inside the preview, which lies within the
    // panel less its hairline and the preview's own 6-point inset on every
    // side; whatever aspect the capture has, it is never drawn larger.
    const QSizeF panel = quickAccessPanelSize(r);
    const double k = std::max(devicePixelRatio, 1.0);
    // The 14 is 1 + 6 on both sides. A 1920 × 1080 capture at ratio 1 gets a box of 446 × 269,
    // rounded up so that the picture isn't read too small.
    return QSize(qCeil((panel.width() - 14) * k), qCeil((panel.height() - 14) * k));
}

QString quickAccessSizeText(const StillCaptureResult &r)
{
    if (r.pixelWidth > 0 && r.pixelHeight > 0) return QStringLiteral("%1×%2").arg(r.pixelWidth).arg(r.pixelHeight);
    return QStringLiteral("—");
}

QString captureFilePath(const QString &fileURL)
{
    // Accepts a file: URL, whose percent escapes are decoded, as well as a plain path, which comes
    // back unchanged.
    if (fileURL.startsWith(QStringLiteral("file:"))) return QUrl(fileURL).toLocalFile();
    return fileURL;
}

namespace {

// The capture as PNG bytes for the clipboard: a PNG file as it is on disk
// (no decoding and encoding again of a 4K picture), anything else (an
// imported HEIC photo, a JPEG) read as the editor reads it and written as
// PNG. Empty when the file can't be read.
QByteArray pngOfCapture(const QString &path)
{
    // Only a regular file: a pipe under the capture's name would hold the
    // worker, and quitting, for good.
    const auto file = fileops::openRegularFileDevice(path);
    if (!file) return {};
    QIODevice *device = file->get();
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    // peek leaves the read position at the start, so readAll here and the decoder below both get
    // the whole file.
    if (device->peek(8) == signature) return device->readAll();
    const auto image = picturefile::decode(*device);
    if (!image) return {};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // A write that fails midway can leave bytes in the array, so they are handed out only after
    // write reports success.
    return QImageWriter(&buffer, "png").write(*image) ? png : QByteArray();
}

// Reads the capture reduced to at most `maxSide` pixels on its longer side
// off the GUI thread, the way the History page's thumbnails are read, and
// hands the picture (null when there is none) to `done` on the thread of
// `context`.
void readPreviewAsync(const QString &path, int maxSide, QObject *context, std::function<void(QImage)> done)
{
    QPointer<QObject> guard(context);
    // The lambda is mutable because moving out of `done` further in would otherwise make a copy.
    QThreadPool::globalInstance()->start([path, maxSide, guard, done = std::move(done)]() mutable {
        // A missing thumbnail becomes a null image, which the view takes as "Preview unavailable".
        QImage image = CaptureThumbnail::makeImageThumbnail(path, maxSide).value_or(QImage());
        if (!guard) return;
        QMetaObject::invokeMethod(
            guard.data(), [guard, done = std::move(done), image = std::move(image)]() mutable {
                if (guard) done(std::move(image));
            },
            Qt::QueuedConnection);
    });
}

}  // namespace

// The preview area: the image fitted, "Preview unavailable", or a spinner,
// with the size badge in the top-right corner.
class QuickAccessPreview : public QWidget {
public:
    // Holds no picture of its own: each paint reads the owner's image and failure flag. The owner
    // is also the parent and so outlives this widget.
    QuickAccessPreview(QuickAccessOverlayView *owner, QString badge) : QWidget(owner), m_owner(owner), m_badge(std::move(badge))
    {
        setObjectName(QStringLiteral("quickAccessPreview"));
        setAccessibleName(QStringLiteral("quickAccessPreview"));
        // A step of 30 degrees every 80 ms makes twelve steps, just under a second, for one turn.
        m_spin.setInterval(80);
        connect(&m_spin, &QTimer::timeout, this, [this] {
            m_angle = (m_angle + 30) % 360;
            update();
        });
        m_spin.start();
    }
    // Called after the owner has set its image or failure flag, since the repaint reads them.
    // Stopping the timer also ends the periodic repaints.
    void loaded() { m_spin.stop(); update(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), QColor::fromRgbF(0.94f, 0.94f, 0.94f));
        const QRectF inner = QRectF(rect()).adjusted(6, 6, -6, -6);
        if (!m_owner->m_previewImage.isNull()) {
            const QSizeF fitted = QSizeF(m_owner->m_previewImage.size()).scaled(inner.size(), Qt::KeepAspectRatio);
            const QRectF target(inner.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(target, m_owner->m_previewImage);
        } else {
            p.fillRect(inner, overlay::surfaceAlt());
            if (m_owner->m_previewFailed) {
                QFont f = font();
                f.setPixelSize(12);
                p.setFont(f);
                p.setPen(overlay::inkMuted());
                p.drawText(inner, Qt::AlignCenter, QStringLiteral("Preview unavailable"));
            } else {
                p.setPen(QPen(overlay::inkMuted(), 2));
                const QRectF ring(inner.center() - QPointF(8, 8), QSizeF(16, 16));
                // drawArc counts in sixteenths of a degree. The arc covers three quarters of the
                // circle, and the open quarter makes the turning visible.
                p.drawArc(ring, m_angle * 16, 270 * 16);
            }
        }
        // Size badge, 12 points in from the top-right corner.
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        mono.setPixelSize(10);
        mono.setWeight(QFont::DemiBold);
        p.setFont(mono);
        const QFontMetricsF fm(mono);
        const QSizeF badge(fm.horizontalAdvance(m_badge) + 14, fm.height() + 6);
        const QRectF box(width() - 12 - badge.width(), 12, badge.width(), badge.height());
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, qRound(0.55 * 255)));
        // Painted after the picture so that the badge lies on top of it.
        p.drawRoundedRect(box, 4, 4);
        p.setPen(Qt::white);
        p.drawText(box, Qt::AlignCenter, m_badge);
    }

private:
    QuickAccessOverlayView *m_owner;
    QString m_badge;
    QTimer m_spin;
    int m_angle = 0;
};

QuickAccessOverlayPanel::QuickAccessOverlayPanel(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("quickAccessPanel"));
    setWindowTitle(QString());
}

void QuickAccessOverlayPanel::mousePressEvent(QMouseEvent *e)
{
    // Presses on the preview and on free space climb up to the panel because plain widgets ignore
    // them, while a button keeps its own. Dragging therefore works anywhere but on the buttons.
    if (e->button() == Qt::LeftButton) m_dragOffset = e->globalPosition().toPoint() - frameGeometry().topLeft();
}

void QuickAccessOverlayPanel::mouseMoveEvent(QMouseEvent *e)
{
    if (m_dragOffset && (e->buttons() & Qt::LeftButton)) move(e->globalPosition().toPoint() - *m_dragOffset);
}

void QuickAccessOverlayPanel::mouseReleaseEvent(QMouseEvent *) { m_dragOffset.reset(); }

QuickAccessOverlayView::QuickAccessOverlayView(const StillCaptureResult &result, Actions actions, QWidget *parent)
    : QWidget(parent), m_result(result), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("quickAccessOverlay"));
    setAccessibleName(QStringLiteral("quickAccessOverlay"));
    setFocusPolicy(Qt::StrongFocus);
    // Fixed light colours, to go with the light surface painted below whatever the desktop theme
    // is.
    QPalette light = palette();
    light.setColor(QPalette::Window, overlay::surface());
    light.setColor(QPalette::WindowText, overlay::ink());
    setPalette(light);

    auto *column = new QVBoxLayout(this);
    // One point on each side stays free for the outline that paintEvent draws.
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    m_preview = new QuickAccessPreview(this, quickAccessSizeText(result));
    column->addWidget(m_preview, 1);
    auto *previewColumn = new QVBoxLayout(m_preview);
    previewColumn->setContentsMargins(12, 12, 12, 12);
    previewColumn->addStretch(1);
    m_notice = new QLabel(m_preview);
    m_notice->setObjectName(QStringLiteral("quickAccessNotice"));
    // The text can be built from a file path, which must not be read as markup.
    m_notice->setTextFormat(Qt::PlainText);
    m_notice->setWordWrap(true);
    m_notice->setContentsMargins(8, 5, 8, 5);
    m_notice->setStyleSheet(QStringLiteral("QLabel { color: white; background: rgba(0, 0, 0, 150); border-radius: 6px; }"));
    QFont noticeFont = m_notice->font();
    noticeFont.setPixelSize(12);
    m_notice->setFont(noticeFont);
    m_notice->hide();
    previewColumn->addWidget(m_notice);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(10, 11, 10, 10);  // the extra point is the hairline above the row
    row->setSpacing(8);
    using S = OverlayButton::Symbol;
    auto make = [&](OverlayButton::Style style, S symbol, const QString &text, const char *id, const QString &help,
                    const QString &accessible, const std::function<void()> &action) {
        auto *b = new OverlayButton(style, symbol, text, this);
        b->setObjectName(QString::fromLatin1(id));
        if (!help.isEmpty()) b->setToolTip(help);
        // The explicit name comes first, then the text, then the tooltip. The printer button has
        // only a tooltip and is announced as "Print".
        b->setAccessibleName(accessible.isEmpty() ? (text.isEmpty() ? help : text) : accessible);
        // Captures a copy, as `action` refers to an argument that is gone by the time of the
        // click.
        connect(b, &QAbstractButton::clicked, this, [action] { if (action) action(); });
        row->addWidget(b);
        return b;
    };
    using St = OverlayButton::Style;
    m_copy = make(St::primary, S::copy, QStringLiteral("Copy"), "quickAccessCopy", {}, {}, [this] {
        if (m_actions.onCopy) m_actions.onCopy();
    });
    make(St::ghost, S::pencil, QStringLiteral("Edit"), "quickAccessAnnotate", QStringLiteral("Edit"), {}, m_actions.onAnnotate);
    make(St::ghost, S::pin, {}, "quickAccessPin", QStringLiteral("Pin to Screen — keep it floating above other windows"),
         QStringLiteral("Pin"), m_actions.onPin);
    make(St::ghost, S::printer, {}, "quickAccessPrint", QStringLiteral("Print"), {}, m_actions.onPrint);
    make(St::ghost, S::folder, {}, "quickAccessSave", QStringLiteral("Show in Folder"), {}, m_actions.onShowInFinder);
    auto *del = make(St::ghost, S::trash, {}, "quickAccessDelete", QStringLiteral("Delete"), {}, m_actions.onDelete);
    del->setDestructive(true);
    auto *close = make(St::ghost, S::xmark, {}, "quickAccessDismiss", {}, QStringLiteral("Close"), m_actions.onDismiss);
    Q_UNUSED(close);
    row->addStretch(1);
    column->addLayout(row);
    // The result is queued to this thread, so the callback can't run before the constructor has
    // returned.
    loadPreview();
}

void QuickAccessOverlayView::loadPreview()
{
    // The longer side the capture is painted at, from its recorded size;
    // with none, the shorter side of the room, which any picture fits.
    const QSize box = quickAccessPreviewPixelBox(m_result, overlay::devicePixelRatio());
    const QSize recorded(m_result.pixelWidth, m_result.pixelHeight);
    const int shorter = std::min(box.width(), box.height());
    // A 1920 × 1080 capture in a box of 446 × 269 is limited by the width, so 446 pixels are asked
    // for. Without a recorded size the box is 446 × 306 at ratio 1, and 306 is used.
    const QSize painted = recorded.isEmpty() ? QSize(shorter, shorter) : recorded.scaled(box, Qt::KeepAspectRatio);
    readPreviewAsync(captureFilePath(m_result.fileURL), std::max(painted.width(), painted.height()), this, [this](QImage image) {
        m_previewImage = std::move(image);
        m_previewFailed = m_previewImage.isNull();
        // The constructor makes m_preview a QuickAccessPreview, which is what allows this cast.
        static_cast<QuickAccessPreview *>(m_preview)->loaded();
        emit previewLoaded();
    });
}

void QuickAccessOverlayView::flashCopyResult(bool ok)
{
    m_copiedFlash = ok;
    m_copy->setText(ok ? QStringLiteral("Copied") : QStringLiteral("Couldn’t copy"));
    m_copy->setSymbol(ok ? OverlayButton::Symbol::checkmark : OverlayButton::Symbol::warning);
    m_copy->setFill(ok ? overlay::accent() : overlay::danger());
    m_copy->updateGeometry();
    // Numbers each flash so that an older timer can't cut a newer one short. With copies finishing
    // at 0 and 1000 ms, the first timer fires at 1200, finds number 2 instead of 1 and leaves; the
    // second restores the button at 2200.
    const int generation = ++m_flashGeneration;
    QTimer::singleShot(1200, this, [this, generation] {
        if (generation != m_flashGeneration) return;
        m_copiedFlash = false;
        m_copy->setText(QStringLiteral("Copy"));
        m_copy->setSymbol(OverlayButton::Symbol::copy);
        m_copy->setFill(overlay::accent());
    });
}

void QuickAccessOverlayView::showNotice(const QString &text)
{
    m_notice->setText(text);
    m_notice->show();
}

// isVisible also needs the panel to be on screen, so a notice set in a hidden view reads as empty.
QString QuickAccessOverlayView::notice() const { return m_notice->isVisible() ? m_notice->text() : QString(); }

void QuickAccessOverlayView::keyPressEvent(QKeyEvent *e)
{
    // "e" alone opens the editor; Shift+E or Super+E do not.
    const auto mods = e->modifiers() & ~Qt::KeypadModifier;
    // The text is compared too because Caps Lock sets no modifier: it yields "E", which goes on to
    // the default handling.
    if (e->key() == Qt::Key_E && mods == Qt::NoModifier && e->text() == QStringLiteral("e")) {
        if (m_actions.onAnnotate) m_actions.onAnnotate();
        return;
    }
    QWidget::keyPressEvent(e);
}

void QuickAccessOverlayView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), overlay::surface());
    // The hairline across the top of the action row.
    const int rowTop = m_preview->geometry().bottom() + 1;
    // bottom() of a QRect is its last row, hence the + 1 above. A preview from y = 1 with a height
    // of 200 ends at 200, and the line lies at 201.
    p.fillRect(QRect(0, rowTop, width(), 1), overlay::hairline());
    p.setPen(QPen(overlay::hairline(), 1));
    p.setBrush(Qt::NoBrush);
    // The radius matches the mask that show puts on the panel; with another value the corners of
    // the outline would be cut or stand clear of the edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

QuickAccessOverlayController::QuickAccessOverlayController(QObject *parent) : QObject(parent) {}

QuickAccessOverlayController::~QuickAccessOverlayController() { closePanel(); }

QuickAccessOverlayView *QuickAccessOverlayController::view() const
{
    // Looked up on each call instead of stored, so it yields null as soon as closePanel has
    // cleared m_panel.
    return m_panel ? m_panel->findChild<QuickAccessOverlayView *>() : nullptr;
}

void QuickAccessOverlayController::setCurrent(std::optional<StillCaptureResult> value)
{
    // The value is stored before the signal, so listeners that ask for the current capture get the
    // new one.
    m_current = std::move(value);
    emit currentChanged();
}

void QuickAccessOverlayController::closePanel()
{
    if (!m_panel) return;
    m_panel->hide();
    // Deleted later because the call often comes from a button inside this panel, whose click
    // handler and captured values are still in use. Clearing m_panel makes a second call do
    // nothing.
    m_panel->deleteLater();
    m_panel = nullptr;
}

// Replaces whatever was shown before. The new capture becomes current before the old panel closes,
// so a replacement doesn't pass through a state without a current capture.
void QuickAccessOverlayController::show(const StillCaptureResult &result, Callback annotate, Callback print,
                                        Callback pin, Callback onDelete)
{
    setCurrent(result);
    m_onDeleteExtra = std::move(onDelete);
    m_onAnnotateExtra = std::move(annotate);
    m_onPrintExtra = std::move(print);
    m_onPinExtra = std::move(pin);
    closePanel();

    const QSizeF size = quickAccessPanelSize(result);
    const QSize logical(qCeil(size.width()), qCeil(size.height()));
    QPointer<QuickAccessOverlayController> self(this);
    // Copy, show and delete work on this copy, which ties them to the capture the panel was built
    // for and not to the current one.
    const QString fileURL = result.fileURL;
    QuickAccessOverlayView::Actions actions;
    actions.onCopy = [self, fileURL] { if (self) self->copyImage(fileURL); };
    actions.onAnnotate = [self] { if (self) self->annotate(); };
    actions.onPrint = [self] { if (self) self->runExtraAndDismiss(Extra::print); };
    actions.onPin = [self] { if (self) self->runExtraAndDismiss(Extra::pin); };
    actions.onShowInFinder = [self, fileURL] { if (self) self->showInFinder(fileURL); };
    actions.onDelete = [self, fileURL] { if (self) self->deleteCapture(fileURL); };
    actions.onDismiss = [self] { if (self) self->dismiss(); };

    auto *panel = new QuickAccessOverlayPanel;
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *view = new QuickAccessOverlayView(result, std::move(actions), panel);
    layout->addWidget(view);
    panel->setFixedSize(logical);
    // Rounded corners: translucency where a compositor blends, a shape mask where none does.
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(0, 0, logical.width(), logical.height()), 12, 12);
    panel->setMask(QRegion(rounded.toFillPolygon().toPolygon()));

    // Bottom-right of the usable area of the monitor with the pointer.
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect v = screen->availableGeometry();
        // Keeps 24 points to both edges. With a usable area of 1920 × 1040 at the origin and a
        // panel of 460 × 283, the panel lands at (1436, 733).
        panel->move(v.x() + v.width() - logical.width() - 24, v.y() + v.height() - logical.height() - 24);
    } else {
        panel->move(0, 0);
    }
    overlay::showOnAllDesktops(panel);
    panel->show();
    panel->raise();
    panel->activateWindow();
    // The view, not the panel, handles the "e" key, so it needs the focus.
    view->setFocus();
    m_panel = panel;
}

void QuickAccessOverlayController::dismiss()
{
    setCurrent(std::nullopt);
    closePanel();
}

void QuickAccessOverlayController::copyImage(const QString &fileURL)
{
    // Remembers the view that asked. If it is gone when the bytes arrive, the flash is skipped,
    // but copyFinished is still emitted.
    QPointer<QuickAccessOverlayView> forView(view());
    const QString path = captureFilePath(fileURL);
    // The first function runs off the GUI thread and so captures only the path, not the controller
    // or its members.
    runOffGuiThread(this, [path] { return pngOfCapture(path); }, [this, forView, fileURL](const QByteArray &png) {
        const bool ok = clipboard::copyPNG(png);
        if (!ok) qCCritical(lcApp, "Could not copy the capture %s", qUtf8Printable(fileURL));
        if (forView) forView->flashCopyResult(ok);
        emit copyFinished(ok);
    });
}

void QuickAccessOverlayController::annotate()
{
    // Taken out of the member, so a second call for the same capture has nothing left to start and
    // only clears and closes.
    Callback taken = std::move(m_onAnnotateExtra);
    m_onAnnotateExtra = nullptr;
    setCurrent(std::nullopt);
    closePanel();
    // The editor opens on a later turn, after the panel is gone.
    if (taken) QTimer::singleShot(0, this, [taken] { taken(); });
}

void QuickAccessOverlayController::runExtraAndDismiss(Extra which)
{
    Callback &extra = which == Extra::print ? m_onPrintExtra : m_onPinExtra;
    // Runs at once, while the capture is still current and the panel still open, unlike the editor
    // callback, which waits for a later turn.
    if (extra) extra();
    setCurrent(std::nullopt);
    closePanel();
}

void QuickAccessOverlayController::showInFinder(const QString &fileURL)
{
    const QString path = captureFilePath(fileURL);
    QPointer<QuickAccessOverlayView> forView(view());
    // The answer may come after the panel has closed, so only the weak view is used. The panel
    // stays open either way, which leaves room for the notice.
    filemanager::reveal(path, [forView, path](bool shown) {
        if (forView && !shown) forView->showNotice(filemanager::fileNotShownText(path));
    });
}

void QuickAccessOverlayController::deleteCapture(const QString &fileURL)
{
    // A callback from the caller takes over the deletion completely; the file isn't touched here
    // then.
    if (m_onDeleteExtra) {
        m_onDeleteExtra();
    } else {
        // Into the Trash only: a file that can't go there stays where it is.
        const QString path = captureFilePath(fileURL);
        // A file that no longer exists counts as deleted and raises no failure.
        if (QFileInfo::exists(path) && !QFile::moveToTrash(path)) {
            qCCritical(lcApp, "Could not move %s to the Trash", qUtf8Printable(path));
            emit deleteFailed(path);
        }
    }
    // Reached after a failed move as well: the panel closes and deleteFailed is what carries the
    // news.
    m_onDeleteExtra = nullptr;
    setCurrent(std::nullopt);
    closePanel();
}
