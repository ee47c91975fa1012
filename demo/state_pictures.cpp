// Pictures of the panel in each camera state, for the README:
//   orv_state_pictures <dir> [--camera-process <program> <arguments>...]
// writes <dir>/state_live.png, state_trigger.png, state_frozen.png,
// state_closed.png and state_lost.png, taken on the virtual camera (a lost
// camera is its unplugged switch). With --camera-process, on the camera
// that the environment chooses (ORV_CAMERA ...) instead, which is that
// program, started here and killed for LOST: a network camera's simulator.
// Run under a virtual X server, as scripts/screenshots.sh does.

#include <q_orvctrl.h>
#include <virtual_camera/virtual_camera.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPixmap>
#include <QProcess>
#include <QStringList>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

void wait(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

bool wait_for(const std::function<bool()> &done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

QString state_of(Q_OrvCtrl &panel)
{
    return panel.camera_status().value(QStringLiteral("state")).toString();
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: orv_state_pictures <dir>\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    QStringList process = QApplication::arguments().mid(2);
    const bool own_process = process.value(0) == QLatin1String("--camera-process") && process.size() > 1;
    QProcess camera_process;
    std::shared_ptr<orv_sdk::VirtualCamera> camera;
    std::function<void()> lose_camera;
    if (own_process) {
        process.removeFirst();
        camera_process.setProcessChannelMode(QProcess::ForwardedChannels);
        camera_process.start(process.takeFirst(), process);
        if (!camera_process.waitForStarted(5000)) {
            std::fprintf(stderr, "orv_state_pictures: the camera did not start: %s\n",
                         qPrintable(camera_process.errorString()));
            return 1;
        }
        wait(500); // it answers once it listens
        lose_camera = [&] {
            camera_process.kill();
            camera_process.waitForFinished(5000);
        };
    } else {
        orv_sdk::VirtualCameraConfig config;
        config.fps = 25.0;
        camera = std::make_shared<orv_sdk::VirtualCamera>(config);
        orv_sdk::set_default_sdk(camera);
        lose_camera = [&] { camera->set_lost(true); };
    }
    Q_OrvCtrl panel;
    orv_sdk::set_default_sdk(nullptr);
    panel.show();

    int failed = 0;
    const auto take = [&](const char *state, const char *file) {
        wait(700); // the status line's rates settle
        const bool right = state_of(panel) == QLatin1String(state);
        if (!right || !panel.grab().save(dir.filePath(QLatin1String(file)))) {
            std::fprintf(stderr, "orv_state_pictures: %s not taken (state %s)\n", file, qPrintable(state_of(panel)));
            ++failed;
        }
    };

    panel.open_camera();
    wait_for([&] { return panel.camera_status().value(QStringLiteral("shown")).toInt() > 20; }, 5000);
    take("LIVE", "state_live.png");

    panel.findChild<QCheckBox *>(QStringLiteral("checkBox_cam_trigger_on"))->setChecked(true);
    panel.trigger();
    wait(1500);
    take("TRIGGER", "state_trigger.png");

    const QString frozen = dir.filePath(QStringLiteral("board.png"));
    panel.findChild<QCheckBox *>(QStringLiteral("checkBox_cam_trigger_on"))->setChecked(false);
    wait(500);
    panel.save_picture(frozen);
    panel.open_picture(frozen);
    take("FROZEN", "state_frozen.png");
    QFile::remove(frozen);

    panel.open_camera();
    wait(500);
    panel.close_camera();
    take("CLOSED", "state_closed.png");

    panel.open_camera();
    wait(500);
    lose_camera();
    wait_for([&] { return state_of(panel) == QLatin1String("LOST"); }, 5000);
    take("LOST", "state_lost.png");
    return failed == 0 ? 0 : 1;
}
