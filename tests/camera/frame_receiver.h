#pragma once
// A receiver of CameraDH::sig_image on the GUI thread, as the widget is one:
// it records each call's pointer and copies the newest frame under the
// driver's lock.

#include <qcamerainterface.h>

#include <QObject>
#include <QPointer>
#include <QThread>

#include <opencv2/core.hpp>

#include <cstdint>
#include <vector>

namespace orv_test {

class FrameReceiver : public QObject
{
    Q_OBJECT

public:
    explicit FrameReceiver(CameraDH *cam)
        : m_cam(cam)
    {
        // By the signal and slot texts, with the automatic connection, as the
        // widget connects.
        connect(cam, SIGNAL(sig_image(cv::Mat *)), this, SLOT(on_image(cv::Mat *)));
    }

    std::vector<cv::Mat *> pointers; // one per slot call, in order
    std::vector<cv::Mat> copies;     // the frame copied at each call that saw a new one
    std::uint64_t seen = 0;
    bool off_thread = false;         // a call ran on another thread than the receiver's
    bool foreign_pointer = false;    // a call carried a pointer that isn't the frame matrix

public slots:
    void on_image(cv::Mat *img)
    {
        pointers.push_back(img);
        if (QThread::currentThread() != thread())
            off_thread = true;
        if (!m_cam)
            return;
        if (!m_cam->is_frame_matrix(img))
            foreign_pointer = true;
        cv::Mat copy;
        if (m_cam->copy_frame_if_new(copy, seen))
            copies.push_back(copy);
    }

private:
    QPointer<CameraDH> m_cam;
};

} // namespace orv_test
