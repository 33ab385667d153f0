/*
 * Finds the bubble's style for a time, decodes the camera picture for that time and composites it
 * onto the caller's image. The style is copied under its own lock, so setProject() doesn't wait
 * for decoding.
 */
#include "media/CameraBubbleOverlay.h"

#include "media/VideoFrameReader.h"
#include "media/WebcamPiPSegmentation.h"
#include "shared/WebcamPiPCompositor.h"

CameraBubbleOverlay::CameraBubbleOverlay(QString cameraMoviePath, WebcamPiPEditProject project)
    : m_path(std::move(cameraMoviePath)), m_project(std::move(project))
{
}

// Defined here because unique_ptr needs the complete VideoFrameReader to delete it.
CameraBubbleOverlay::~CameraBubbleOverlay() = default;

void CameraBubbleOverlay::setProject(const WebcamPiPEditProject &project)
{
    std::lock_guard lk(m_projectLock);
    m_project = project;
}

void CameraBubbleOverlay::draw(QImage &picture, double seconds)
{
    WebcamPiPCompositor::Style style;
    {
        std::lock_guard lk(m_projectLock);
        style = m_project.styleAt(seconds);
    }
    if (style.hidden || picture.isNull()) return;
    std::lock_guard lk(m_readLock);
    // Opened at the first visible bubble; a failure is remembered, so later draws don't try again.
    if (!m_reader && !m_openFailed) {
        auto reader = VideoFrameReader::open(m_path);
        if (reader) m_reader = std::move(*reader);
        else m_openFailed = true;
    }
    if (!m_reader) return;
    // The reader only moves forward: a step back (a seek) starts again
    // from the key frame before it.
    if (seconds < m_lastTime) {
        m_reader->seek(seconds);
        // Otherwise a picture from a later time could stand in after the seek.
        m_lastCamera = QImage();
    }
    m_lastTime = seconds;
    // When no picture comes back, the previous one is drawn again.
    if (QImage decoded = m_reader->pictureAt(seconds, 0.1); !decoded.isNull()) m_lastCamera = decoded;
    if (m_lastCamera.isNull()) return;
    if (picture.format() != QImage::Format_RGB32 && picture.format() != QImage::Format_ARGB32_Premultiplied &&
        picture.format() != QImage::Format_ARGB32)
        picture = picture.convertToFormat(QImage::Format_RGB32);
    WebcamPiPCompositor::drawBubble(picture, m_lastCamera, style, WebcamPiPCompositor::segmenterFor(style));
}
