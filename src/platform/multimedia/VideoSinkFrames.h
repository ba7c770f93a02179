#pragma once

#include <QObject>
#include <QVideoFrame>

#include <functional>

class QImage;
class QVideoSink;

// Hands a video sink's frames on as pictures on a later turn of the main loop, the newest one
// only when several came meanwhile.
//
// Qt 6.4's GStreamer renderer gives a frame to the sink on the main thread and waits 300 ms for
// that call to return; a call still running then is taken for a failed frame, which ends the
// stream with an error. The first conversion of a process on X11 makes an OpenGL context and
// its shaders, which takes longer than that on a busy machine, and whatever is drawn from the
// picture would count too. So the sink's call only keeps the frame.
class VideoSinkFrames : public QObject {
public:
    // A child of the sink.
    VideoSinkFrames(QVideoSink* sink, std::function<void(const QImage&)> handler);

private:
    void deliver();

    std::function<void(const QImage&)> m_handler;
    QVideoFrame m_waiting; // invalid when no delivery is queued
};
