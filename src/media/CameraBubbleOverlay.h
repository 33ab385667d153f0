#pragma once
#include "shared/WebcamPiPEditProject.h"

#include <QImage>
#include <QString>
#include <memory>
#include <mutex>

class VideoFrameReader;

// Draws the camera bubble of a recording whose camera was kept in its own
// movie onto pictures of that recording, in the project's style at each
// picture's time: the clip editor's preview shows the bubble as it will be
// exported. Reads the camera movie, so draw() runs on a decoding thread,
// never the GUI thread; the project may be replaced from any thread.
class CameraBubbleOverlay {
public:
    CameraBubbleOverlay(QString cameraMoviePath, WebcamPiPEditProject project);
    ~CameraBubbleOverlay();

    void setProject(const WebcamPiPEditProject &project);
    // `seconds` on the recording's timeline.
    void draw(QImage &picture, double seconds);

private:
    QString m_path;
    std::mutex m_projectLock;
    WebcamPiPEditProject m_project;
    std::mutex m_readLock;  // one draw at a time: the reader moves forward
    std::unique_ptr<VideoFrameReader> m_reader;
    bool m_openFailed = false;
    double m_lastTime = -1;
    QImage m_lastCamera;
};
