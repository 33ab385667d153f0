#include "imageeditor/ImageEditorSheetHost.h"

#include "imageeditor/ImageEditorView.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>

ImageEditorSheetHost::Frame ImageEditorSheetHost::frameFor(const QSize &visible, bool expanded)
{
    const int W = std::max(visible.width() - (expanded ? 40 : 80), 900);
    const int H = std::max(visible.height() - (expanded ? 24 : 48), 640);
    Frame f;
    f.minimum = expanded ? QSize(std::min(W, 1100), std::min(H, 720)) : QSize(900, 640);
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
    const QScreen *screen = QGuiApplication::primaryScreen();
    m_visible = screen ? screen->availableGeometry().size() : QSize(1280, 800);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new ImageEditorView(std::move(session), host, this);
    layout->addWidget(m_view);
    connect(m_view, &ImageEditorView::expandedChanged, this, &ImageEditorSheetHost::applyFrame);
    applyFrame();
}

void ImageEditorSheetHost::applyFrame()
{
    const Frame f = frameFor(m_visible, m_view->isExpanded());
    setMinimumSize(f.minimum.boundedTo(f.maximum));
    setMaximumSize(f.maximum);
    resize(f.ideal.boundedTo(f.maximum).expandedTo(minimumSize()));
}

void ImageEditorSheetHost::keyPressEvent(QKeyEvent *event)
{
    // Escape is not the editor's: only Done closes it.
    if (event->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(event);
}
