// Two panels, made through the Designer plug-in, on two GigE Vision cameras:
// two of Aravis's simulators, on the two loopback addresses, each panel's
// camera named by the address in its camera settings. What happens to one
// camera must not reach the other's panel.

#include "gige_main.h"
#include "gv_simulator.h"
#include "log_capture.h"
#include "panel_camera.h"
#include "panel_fixture.h"

#include <QSignalSpy>

#include <array>
#include <memory>

namespace {

using panel::camera_state;
using panel::camera_status;
using panel::info_text;
using panel::open_button_down;

// An absent key reads as 0, so a key whose count is expected to be 0 must be spelt exactly as the
// panel spells it.
qulonglong count_of(QWidget *w, const char *key)
{
    return camera_status(w).value(QLatin1String(key)).toULongLong();
}

// A panel whose saved camera address is `address`; the settings are read
// when the panel is made, so each panel keeps its own.
QWidget *panel_on(const QString &address)
{
    // Each call writes the camera file anew, so the panel must be made before the next call writes
    // another address. The caller owns the returned widget.
    panel::CameraFile file;
    file.ip_str = address.toStdString();
    panel::write_camera_file(file);
    return panel::create();
}

// Looks for the simulator's serial in the camera name that the panel reports, which is how the
// tests tell that a panel has its own camera and not the other one.
bool camera_is(QWidget *w, const gige::Simulator &sim)
{
    return camera_status(w).value(QStringLiteral("camera")).toString().contains(sim.serial());
}

} // namespace

// Both tests run two simulators and two panels at once in one process, and check each panel
// against its own simulator. The simulators are declared before the panels, so the panels are
// destroyed first.
class TstGigeTwoPanels : public QObject
{
    Q_OBJECT

    QScopedPointer<panel::SettingDir> settings;

private slots:
    // No camera file is written here: panel_on() writes one for each panel.
    void init() { settings.reset(new panel::SettingDir); }
    void cleanup() { settings.reset(); }

    // Both stream, each its own camera, whichever is opened first. One
    // camera killed: its panel says so and is LOST, while the other goes on
    // streaming, LIVE throughout. Restarted, one 打开 opens it again.
    void oneLostLeavesTheOtherStreaming_data()
    {
        // An index into both sims and panels. The rows kill either camera and also swap the
        // opening order, so that a panel which simply took the first camera found would be caught.
        QTest::addColumn<int>("killed");
        QTest::addColumn<bool>("second_opened_first");
        QTest::newRow("first killed") << 0 << false;
        QTest::newRow("second killed") << 1 << false;
        QTest::newRow("second killed, opened first") << 1 << true;
    }
    void oneLostLeavesTheOtherStreaming()
    {
        QFETCH(int, killed);
        QFETCH(bool, second_opened_first);
        gige::Simulator first(QStringLiteral("GT-FIRST"), 0, QString::fromLatin1(gige::kFirstAddress));
        gige::Simulator second(QStringLiteral("GT-SECOND"), 0, QString::fromLatin1(gige::kSecondAddress));
        GIGE_REQUIRE_SIMULATOR(first);
        GIGE_REQUIRE_SIMULATOR(second);
        // The same index means the same camera in both arrays. With killed = 1 the lost panel is
        // panels[1], and 1 - killed = 0 gives the survivor.
        const std::array<gige::Simulator *, 2> sims{&first, &second};
        // A braced list is evaluated from left to right, so the first panel has read its address
        // before the second call writes the other one.
        const std::array<std::unique_ptr<QWidget>, 2> panels{std::unique_ptr<QWidget>(panel_on(first.address())),
                                                             std::unique_ptr<QWidget>(panel_on(second.address()))};
        QVERIFY(panels[0] && panels[1]);
        for (int i : second_opened_first ? std::array<int, 2>{1, 0} : std::array<int, 2>{0, 1}) {
            panel::click(panels[i].get(), "pushButton_cam_open");
            // On failure the panel's own message is printed, which tells why the camera did not
            // open.
            QVERIFY2(open_button_down(panels[i].get()), qPrintable(info_text(panels[i].get())));
        }
        for (int i : {0, 1}) {
            QVERIFY(panel::wait_for_pictures(panels[i].get(), 5));
            QCOMPARE(camera_state(panels[i].get()), QStringLiteral("LIVE"));
            QVERIFY2(camera_is(panels[i].get(), *sims[i]), qPrintable(camera_status(panels[i].get()).value("camera").toString()));
        }

        QWidget *lost = panels[killed].get();
        QWidget *survivor = panels[1 - killed].get();
        // Made only now, after both panels are LIVE, so that the log and the spy hold nothing from
        // the opening.
        LogCapture log;
        // Connected by the signal's text, because the panel is known here only as a QWidget.
        QSignalSpy survivor_states(survivor, SIGNAL(sig_camera_state(QString)));
        const qulonglong shown_before = count_of(survivor, "shown");
        sims[killed]->kill();
        QTRY_COMPARE_WITH_TIMEOUT(info_text(lost), QString::fromUtf8("相机连接中断"), 20000);
        QCOMPARE(camera_state(lost), QStringLiteral("LOST"));
        QVERIFY(!open_button_down(lost));
        const QStringList said = log.lines().filter(QStringLiteral("camera lost: "));
        // Exactly one line, naming the killed camera: the survivor's driver must not report a loss
        // as well.
        QCOMPARE(said.size(), 1);
        QVERIFY2(said.front().contains(sims[killed]->serial()), qPrintable(said.front()));

        // The survivor streamed while the other went, and streams after.
        QVERIFY(count_of(survivor, "shown") > shown_before);
        const qulonglong shown_at_loss = count_of(survivor, "shown");
        // Ten more pictures from the moment of the loss: with 40 shown by then, it must reach 50.
        QTRY_VERIFY_WITH_TIMEOUT(count_of(survivor, "shown") >= shown_at_loss + 10, 20000);
        QCOMPARE(camera_state(survivor), QStringLiteral("LIVE"));
        QVERIFY(open_button_down(survivor));
        QCOMPARE(count_of(survivor, "lost"), qulonglong(0));
        // No state signal at all: a brief drop out of LIVE and back would leave the state right
        // but be counted here.
        QCOMPARE(survivor_states.count(), 0);

        QVERIFY(sims[killed]->start());
        panel::click(lost, "pushButton_cam_open");
        // One click and no retry: the button must be down when it returns.
        QVERIFY2(open_button_down(lost), qPrintable(info_text(lost)));
        QCOMPARE(camera_state(lost), QStringLiteral("LIVE"));
        QVERIFY(panel::wait_for_pictures(lost, 5));
        QVERIFY(camera_is(lost, *sims[killed]));
        QCOMPARE(camera_state(survivor), QStringLiteral("LIVE"));
        // The spy has listened since before the kill, so 0 covers the loss and the reopening of
        // the other camera alike.
        QCOMPARE(survivor_states.count(), 0);
        QVERIFY(camera_is(survivor, *sims[1 - killed]));
    }

    // One camera losing packets, the other none: each panel's counts are
    // its own camera's, every frame number counted once.
    void countsExactForEach()
    {
        // Only this simulator is given a loss figure; the other has 0, so losses on its panel
        // could only come from mixed-up counts or a real fault in the stream.
        gige::Simulator lossy(QStringLiteral("GT-LOSSY"), 5, QString::fromLatin1(gige::kFirstAddress));
        gige::Simulator clean(QStringLiteral("GT-CLEAN"), 0, QString::fromLatin1(gige::kSecondAddress));
        GIGE_REQUIRE_SIMULATOR(lossy);
        GIGE_REQUIRE_SIMULATOR(clean);
        std::unique_ptr<QWidget> on_lossy(panel_on(lossy.address()));
        std::unique_ptr<QWidget> on_clean(panel_on(clean.address()));
        panel::click(on_lossy.get(), "pushButton_cam_open");
        panel::click(on_clean.get(), "pushButton_cam_open");
        QVERIFY(open_button_down(on_lossy.get()) && open_button_down(on_clean.get()));
        QVERIFY(camera_is(on_lossy.get(), lossy) && camera_is(on_clean.get(), clean));

        // One condition for both panels, sharing the 20 s. It makes sure there are enough complete
        // and lost frames that the sums below are not checked on empty counts.
        QTRY_VERIFY_WITH_TIMEOUT(count_of(on_lossy.get(), "completed") >= 20 && count_of(on_lossy.get(), "lost") >= 20
                                     && count_of(on_clean.get(), "completed") >= 60,
                                 20000);
        // The packet counts are read while both cameras are open, the frame counts only after
        // closing, when they no longer move.
        const qulonglong lossy_packets = count_of(on_lossy.get(), "missing_packets");
        const qulonglong clean_packets = count_of(on_clean.get(), "missing_packets");
        panel::click(on_lossy.get(), "pushButton_cam_close");
        panel::click(on_clean.get(), "pushButton_cam_close");

        // One snapshot per panel, so that all terms of a sum come from the same moment.
        const QVariantMap l = camera_status(on_lossy.get());
        const QVariantMap c = camera_status(on_clean.get());
        QVERIFY(lossy_packets > 0);
        // Each frame number falls in exactly one of the three: 40 completed, 18 incomplete and 7
        // missing must give 65 frame numbers, and by the next check 25 lost.
        QCOMPARE(l.value("completed").toULongLong() + l.value("incomplete").toULongLong()
                     + l.value("missing").toULongLong(),
                 l.value("frame_numbers").toULongLong());
        QCOMPARE(l.value("lost").toULongLong(), l.value("incomplete").toULongLong() + l.value("missing").toULongLong());
        // Complete frames are all handed on and incomplete ones are not: in the same example 40
        // are delivered.
        QCOMPARE(l.value("delivered").toULongLong(), l.value("completed").toULongLong());

        QCOMPARE(clean_packets, qulonglong(0));
        QCOMPARE(c.value("incomplete").toULongLong(), qulonglong(0));
        QCOMPARE(c.value("missing").toULongLong(), qulonglong(0));
        // With nothing incomplete or missing, the completed frames alone must account for every
        // frame number.
        QCOMPARE(c.value("completed").toULongLong(), c.value("frame_numbers").toULongLong());
        QCOMPARE(c.value("delivered").toULongLong(), c.value("completed").toULongLong());
        // The counts above were read from closed panels, so closing must not clear them.
        QCOMPARE(l.value("state").toString(), QStringLiteral("CLOSED"));
        QCOMPARE(c.value("state").toString(), QStringLiteral("CLOSED"));
    }
};

ORV_GIGE_TEST_MAIN(TstGigeTwoPanels, QApplication)
#include "tst_gige_two_panels.moc"
