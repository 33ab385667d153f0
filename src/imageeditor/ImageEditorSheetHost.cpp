#include "imageeditor/ImageEditorSheetHost.h"

#include "imageeditor/ImageEditorController.h"
#include "imageeditor/ImageEditorView.h"
#include "settings/WindowFit.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>

ImageEditorSheetHost::Frame ImageEditorSheetHost::frameFor(const QSize &visible, bool expanded)
{
    // The editor's smallest useful size, unless the screen has less room
    // (a small monitor at 200 %): then the room, frame included, so the
    // whole sheet with its status line stays on screen.
    const QSize room = (visible - windowfit::kFrameAllowance).expandedTo(QSize(1, 1));
    const QSize floor = QSize(900, 640).boundedTo(room);
    const int W = std::max(visible.width() - (expanded ? 40 : 80), floor.width());
    const int H = std::max(visible.height() - (expanded ? 24 : 48), floor.height());
    Frame f;
    f.minimum = expanded ? QSize(std::min(W, 1100), std::min(H, 720)) : floor;
    f.ideal = expanded ? QSize(W, H) : QSize(1000, 720);
    f.maximum = QSize(W, H);
    return f;
}

ImageEditorSheetHost::ImageEditorSheetHost(ImageEditorSession session, ImageEditorHost *host, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("imageEditorSheetHost"));
    setAccessibleName(QStringLiteral("imageEditorSheetHost"));
    setWindowTitle(session.fileName);
    setWindowModality(Qt::WindowModal);
    // The room of the monitor the editor opens on: its main window's.
    const QScreen *screen = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
    m_visible = screen ? screen->availableGeometry().size() : QSize(1280, 800);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new ImageEditorView(std::move(session), host, this);
    layout->addWidget(m_view);
    connect(m_view, &ImageEditorView::expandedChanged, this, &ImageEditorSheetHost::applyFrame);
    // Save a Copy goes on editing the copy: the title names the file edited.
    connect(&m_view->controller(), &ImageEditorController::changed, this,
            [this] { setWindowTitle(m_view->controller().session().fileName); });
    applyFrame();
}

void ImageEditorSheetHost::applyFrame()
{
    const Frame f = frameFor(m_visible, m_view->isExpanded());
    setMinimumSize(f.minimum.boundedTo(f.maximum));
    setMaximumSize(f.maximum);
    resize(f.ideal.boundedTo(f.maximum).expandedTo(minimumSize()));
}

void ImageEditorSheetHost::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Centred over its main window it may still reach past the monitor's
    // edge; once framed it moves back inside.
    windowfit::keepOnScreenOnceShown(this);
}

void ImageEditorSheetHost::keyPressEvent(QKeyEvent *event)
{
    // Escape is not the editor's: only Done closes it.
    if (event->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(event);
}
