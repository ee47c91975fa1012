#pragma once
// A panel made through the plug-in on a virtual camera of its own, read as
// a host and an operator read it.

#include "panel_camera.h"
#include "panel_fixture.h"

#include <virtual_camera/virtual_camera.h>

#include <QScopedPointer>
#include <QtTest>

#include <memory>

namespace {

orv_sdk::VirtualCameraConfig camera_config(double fps)
{
    orv_sdk::VirtualCameraConfig config;
    config.fps = fps;
    config.drift = false;
    config.noise = 0.0;
    return config;
}

// A panel made through the plug-in on a virtual camera of its own.
struct PanelOnCamera {
    explicit PanelOnCamera(double fps = 25.0)
        : PanelOnCamera(std::make_shared<orv_sdk::VirtualCamera>(camera_config(fps)))
    {
    }
    explicit PanelOnCamera(std::shared_ptr<orv_sdk::VirtualCamera> own)
        : camera(std::move(own))
    {
        orv_sdk::set_default_sdk(camera);
        panel.reset(panel::create());
        orv_sdk::set_default_sdk(nullptr);
    }
    QWidget *w() const { return panel.data(); }
    QString info() const { return panel::info_text(w()); }
    bool open_down() const { return panel::open_button_down(w()); }
    QVariantMap status() const { return panel::camera_status(w()); }
    QString state() const { return panel::camera_state(w()); }
    // `count` more of the camera's frames put on the display (a redraw of
    // the status line alone does not count).
    bool frames_shown(qulonglong count) const
    {
        const qulonglong before = status().value(QStringLiteral("shown")).toULongLong();
        return QTest::qWaitFor([&] { return status().value(QStringLiteral("shown")).toULongLong() >= before + count; },
                               20000);
    }
    // 打开 and `frames` of the camera's frames on the display.
    bool open_streaming(qulonglong frames = 3) const
    {
        panel::click(w(), "pushButton_cam_open");
        return frames_shown(frames);
    }
    // Streaming, then unplugged until the panel says LOST.
    bool streaming_then_lost() const
    {
        if (!open_streaming())
            return false;
        camera->set_lost(true);
        return QTest::qWaitFor([&] { return state() == QLatin1String("LOST"); }, 20000);
    }
    // The automatic reconnection's attempts, -1 when it does not run.
    int reconnect_attempts() const { return status().value(QStringLiteral("reconnect_attempts"), -1).toInt(); }
    QString call(const char *slot) const
    {
        QString refusal;
        QMetaObject::invokeMethod(w(), slot, Qt::DirectConnection, Q_RETURN_ARG(QString, refusal));
        return refusal;
    }
    std::shared_ptr<orv_sdk::VirtualCamera> camera;
    QScopedPointer<QWidget> panel;
};

} // namespace
