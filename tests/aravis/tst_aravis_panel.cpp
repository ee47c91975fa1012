// The panel, made through its Designer plug-in as its clients make it, runs
// live on Aravis's fake camera.

#include "fake_only_main.h"
#include "log_capture.h"
#include "panel_fixture.h"
#include "panel_form.h"

#include <QLabel>
#include <QPushButton>

// Clicks the camera panel's buttons, found by object name, and judges the outcome by the captured
// log, the button states and the picture on the display. A new harness is made before each test
// and destroyed after it, so the tests share none. One test takes its panel from the harness; the
// other takes one from a loaded form, destroys it while it streams and opens the camera again from
// a second panel.
class TstAravisPanel : public QObject
{
    Q_OBJECT

    std::unique_ptr<panel::PanelHarness> rig;

    static QPushButton *button(QWidget *w, const char *name)
    {
        return w->findChild<QPushButton *>(QString::fromLatin1(name));
    }

private slots:
    void init()
    {
        rig = std::make_unique<panel::PanelHarness>(panel::Camera::process_default);
        panel::write_camera_file(panel::CameraFile());
    }
    void cleanup() { rig.reset(); }

    void liveThroughThePlugin()
    {
        LogCapture log;
        QWidget *w = rig->make_widget();
        QVERIFY(w);
        QVERIFY(log.contains("aravis interfaces: Fake"));

        QTest::mouseClick(button(w, "pushButton_cam_open"), Qt::LeftButton);
        QVERIFY(button(w, "pushButton_cam_open")->isChecked());
        QVERIFY(log.contains("camera open"));
        QVERIFY(log.contains("gray,1292,964"));
        // Two frame lines are asked for, so that a single frame does not pass for a running
        // stream.
        QTRY_VERIFY_WITH_TIMEOUT(log.count("w:1292,h:964,c:1") >= 2, 20000);

        auto *display = w->findChild<QLabel *>(QStringLiteral("label_show_image"));
        QVERIFY(display);
        const QPixmap shown = display->pixmap(Qt::ReturnByValue);
        // The frame is shown at half size: 1292 / 2 = 646 and 964 / 2 = 482.
        QCOMPARE(shown.size(), QSize(646, 482));
        const QImage picture = shown.toImage();
        // The fake camera's pattern, not an empty display.
        QVERIFY(picture.pixel(10, 10) != picture.pixel(600, 400));

        QTest::mouseClick(button(w, "pushButton_software_trigger_once"), Qt::LeftButton);
        QVERIFY(log.contains("GX_COMMAND_TRIGGER_SOFTWARE once"));

        QTest::mouseClick(button(w, "pushButton_cam_close"), Qt::LeftButton);
        QVERIFY(!button(w, "pushButton_cam_open")->isChecked());
        QTest::qWait(200);
        // Lines still on their way had 200 ms to arrive; from this count on, 300 ms more must add
        // none.
        const int closed = log.count("w:1292,h:964,c:1");
        QTest::qWait(300);
        QCOMPARE(log.count("w:1292,h:964,c:1"), closed);

        QTest::mouseClick(button(w, "pushButton_cam_open"), Qt::LeftButton);
        // The log still holds the lines of the first run, so the count has to pass the earlier
        // total.
        QTRY_VERIFY_WITH_TIMEOUT(log.count("w:1292,h:964,c:1") > closed, 20000);
        QVERIFY(log.lines().filter("failed").isEmpty());
    }

    // The same from a form that QUiLoader builds with the plug-in.
    void liveOnALoadedForm()
    {
        LogCapture log;
        QScopedPointer<QWidget> form(orv_test::load_panel_form());
        QVERIFY(form);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.data()));
        QWidget *w = form->findChild<QWidget *>(QStringLiteral("panel"));
        QVERIFY(w);

        QTest::mouseClick(button(w, "pushButton_cam_open"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(log.count("w:1292,h:964,c:1") >= 1, 20000);
        // Destroying the form closes the streaming camera: a new panel can
        // open it again (the provider refuses a device that is still open).
        form.reset();
        // Without this, the first panel's lines would satisfy the checks below.
        log.clear();
        QWidget *next = rig->make_widget();
        QVERIFY(next);
        QTest::mouseClick(button(next, "pushButton_cam_open"), Qt::LeftButton);
        QVERIFY2(log.contains("camera open"), qPrintable(log.lines().join('\n')));
        QTRY_VERIFY_WITH_TIMEOUT(log.count("w:1292,h:964,c:1") >= 1, 20000);
    }
};

ORV_ARAVIS_TEST_MAIN(TstAravisPanel, QApplication)
#include "tst_aravis_panel.moc"
