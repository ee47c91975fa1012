// Two panels in one process, each on a camera of its own behind one camera
// library: one panel going away, or closing its camera, leaves the other's
// camera streaming and the library running until the last panel is gone.

#include "learn_steps.h"
#include "log_capture.h"

#include <virtual_camera/virtual_rig.h>

#include <QLabel>
#include <QLineEdit>

#include <memory>

namespace {

bool any_failure(const LogCapture &log)
{
    for (const QString &line : log.lines())
        if (line.contains(QLatin1String(" fail")))
            return true;
    return false;
}

} // namespace

class TestTwoPanels : public QObject
{
    Q_OBJECT

    std::unique_ptr<panel::PanelHarness> harness;
    std::shared_ptr<orv_sdk::VirtualRig> rig;

private slots:
    void init()
    {
        harness = std::make_unique<panel::PanelHarness>(panel::Camera::process_default);
        orv_sdk::VirtualCameraConfig config;
        config.devices = 2;
        config.fps = 30.0;
        rig = std::make_shared<orv_sdk::VirtualRig>(config);
        orv_sdk::set_default_sdk(rig);
    }
    void cleanup()
    {
        orv_sdk::set_default_sdk(nullptr);
        rig.reset();
        harness.reset();
    }

    void one_goes_the_other_streams_data()
    {
        QTest::addColumn<bool>("first_opens");
        QTest::addColumn<bool>("delete_first");
        QTest::newRow("streaming panel deleted") << true << true;
        QTest::newRow("streaming panel closes its camera") << true << false;
        // Designer deletes a panel of a form that never opened its camera.
        QTest::newRow("idle panel deleted") << false << true;
    }
    void one_goes_the_other_streams()
    {
        QFETCH(bool, first_opens);
        QFETCH(bool, delete_first);
        std::unique_ptr<QWidget> first = harness->make_another();
        std::unique_ptr<QWidget> second = harness->make_another();
        QVERIFY(first && second);
        if (first_opens)
            panel::click(first.get(), "pushButton_cam_open");
        panel::click(second.get(), "pushButton_cam_open");
        QVERIFY(panel::wait_for_pictures(second.get(), 3));
        if (first_opens)
            QVERIFY(panel::wait_for_pictures(first.get(), 3));

        LogCapture log;
        if (delete_first)
            first.reset();
        else
            panel::click(first.get(), "pushButton_cam_close");
        QVERIFY(panel::wait_for_pictures(second.get(), 3));
        // Its driver still holds its camera: the exposure goes through.
        second->findChild<QLineEdit *>(QStringLiteral("lineEdit_cam_exp"))->setText(QStringLiteral("50"));
        panel::click(second.get(), "pushButton_cam_set");
        QCOMPARE(second->findChild<QLabel *>(QStringLiteral("label_test_info"))->text(),
                 QString::fromUtf8("相机曝光50us，保存值100us"));
        QVERIFY2(!any_failure(log), qPrintable(log.lines().join(QLatin1Char('\n'))));

        // The last panel closes the library.
        first.reset();
        second.reset();
        QVERIFY2(!any_failure(log), qPrintable(log.lines().join(QLatin1Char('\n'))));
        std::uint32_t count = 0;
        QCOMPARE(rig->update_device_list(&count, 1000), orv_sdk::ErrorNotInitialised);
    }

    // Each open takes a free camera: a third panel finds none left.
    void more_panels_than_cameras()
    {
        std::unique_ptr<QWidget> panels[3];
        for (auto &p : panels) {
            p = harness->make_another();
            QVERIFY(p);
            panel::click(p.get(), "pushButton_cam_open");
        }
        const auto *third_open = panels[2]->findChild<QPushButton *>(QStringLiteral("pushButton_cam_open"));
        QVERIFY(!third_open->isChecked());
        QCOMPARE(panels[2]->findChild<QLabel *>(QStringLiteral("label_test_info"))->text(),
                 QString::fromUtf8("相机打开失败"));
        // Once the first closes, the third gets its camera.
        panel::click(panels[0].get(), "pushButton_cam_close");
        panel::click(panels[2].get(), "pushButton_cam_open");
        QVERIFY(third_open->isChecked());
        QVERIFY(panel::wait_for_pictures(panels[2].get(), 3));
        QVERIFY(panel::wait_for_pictures(panels[1].get(), 3));
    }
};

QTEST_MAIN(TestTwoPanels)
#include "tst_two_panels.moc"
