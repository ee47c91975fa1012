// The number and address fields take only what their command can use: typed
// keys the validator refuses do not arrive, and a text that is not yet
// acceptable (too short, out of range, or put there by a program) makes the
// save commands refuse, name the field, and leave the files as they were.

#include "learn_steps.h"
#include "log_capture.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>

// Drives the panel's line edits in two ways and checks what gets through. The typing test sends
// key clicks, so the field's validator judges the strokes as they come; the two refusal tests put
// the text in with setText, which goes round the validator, and then press save. A refused save is
// checked from three sides: the message label, the captured log and the bytes of the settings
// file. init runs before each data row and cleanup after it, so every row starts from freshly
// written files and a new widget.
class TestInputs : public QObject
{
    Q_OBJECT

    std::unique_ptr<panel::PanelHarness> rig;
    // Set anew by init for each data row and nulled before the harness goes, so no stale pointer
    // is left between rows.
    QWidget *w = nullptr;

    QLineEdit *edit(const QString &name) const { return w->findChild<QLineEdit *>(name); }
    QString info_line() const { return w->findChild<QLabel *>(QStringLiteral("label_test_info"))->text(); }
    // Empties the field, then sends the keys one at a time, so a refused key is dropped and those
    // after it are still tried. A failed QVERIFY returns from this helper only; the calling test
    // carries on, already marked as failed.
    void type(const QString &name, const QString &keys)
    {
        QLineEdit *e = edit(name);
        QVERIFY(e);
        e->clear();
        QTest::keyClicks(e, keys);
    }

private slots:
    void init()
    {
        rig = std::make_unique<panel::PanelHarness>(panel::Camera::process_default);
        // Both files are on disk before the widget is made, so anything it loads while being built
        // is this known content.
        panel::write_camera_file(panel::CameraFile());
        panel::write_template_file(panel::three_templates());
        w = rig->make_widget();
        QVERIFY(w);
    }
    void cleanup()
    {
        w = nullptr;
        rig.reset();
    }

    void typing_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("acceptable");
        QTest::newRow("exposure, letters") << "lineEdit_cam_exp" << "abc" << "" << false;
        QTest::newRow("exposure, digits among letters") << "lineEdit_cam_exp" << "12a5" << "125" << true;
        QTest::newRow("exposure, 10 or less") << "lineEdit_cam_exp" << "5" << "5" << false;
        // The ninth digit is refused, and the eight left, 12345678, are above the upper limit of
        // 10000000: length stops the typing, range decides acceptance.
        QTest::newRow("exposure, too many digits") << "lineEdit_cam_exp" << "123456789" << "12345678" << false;
        QTest::newRow("filter, above 255") << "lineEdit_cam_filter_para" << "300" << "300" << false;
        QTest::newRow("filter, negative") << "lineEdit_cam_filter_para" << "-3" << "3" << true;
        QTest::newRow("address") << "lineEdit_cam_ip" << "192.168.0.50" << "192.168.0.50" << true;
        QTest::newRow("address, octet above 255") << "lineEdit_cam_ip" << "10.0.0.256" << "10.0.0.25" << true;
        QTest::newRow("address, three octets") << "lineEdit_cam_ip" << "10.0.0" << "10.0.0" << false;
        QTest::newRow("address, a name") << "lineEdit_cam_ip" << "camera" << "" << false;
        QTest::newRow("threshold, largest integer") << "lineEdit_learn_thresh" << "2147483647" << "2147" << false;
        QTest::newRow("threshold, 0 is automatic") << "lineEdit_learn_thresh" << "0" << "0" << true;
        // The minus sign is refused and the third digit is the last to fit, leaving 214, above the
        // limit of 180.
        QTest::newRow("freedom, smallest integer") << "lineEdit_learn_free" << "-2147483648" << "214" << false;
        QTest::newRow("freedom, a full turn") << "lineEdit_learn_free" << "180" << "180" << true;
        // Only two digits fit because the limit is 99, so the last 0 is lost and 10 stands as an
        // acceptable value.
        QTest::newRow("scale, 100 %") << "lineEdit_learn_scale" << "100" << "10" << true;
        QTest::newRow("test action") << "lineEdit_test_num" << "7x" << "7" << true;
    }
    void typing()
    {
        QFETCH(QString, field);
        QFETCH(QString, keys);
        QFETCH(QString, text);
        QFETCH(bool, acceptable);
        // The learning page takes keys only once it is open.
        if (field.startsWith(QLatin1String("lineEdit_learn")))
            QVERIFY(panel::open_learning_page(w, 0));
        type(field, keys);
        QCOMPARE(edit(field)->text(), text);
        QCOMPARE(edit(field)->hasAcceptableInput(), acceptable);
    }

    void camera_save_refused_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("info");
        QTest::newRow("exposure not a number") << "lineEdit_cam_exp" << "abc"
                                               << QString::fromUtf8("曝光时间无效（11–10000000）");
        QTest::newRow("exposure empty") << "lineEdit_cam_exp" << "" << QString::fromUtf8("曝光时间无效（11–10000000）");
        QTest::newRow("filter parameter") << "lineEdit_cam_filter_para" << "x" << QString::fromUtf8("滤波参数无效（0–255）");
        QTest::newRow("address") << "lineEdit_cam_ip" << "10.0.0" << QString::fromUtf8("IP无效");
    }
    void camera_save_refused()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, info);
        const QByteArray before = panel::setting_file_bytes(QStringLiteral("sys_setting.xml"));
        // Without this check two failed reads, both empty, would count as an unchanged file.
        QVERIFY(!before.isEmpty());
        edit(field)->setText(text);
        // Capturing starts after setText, so the one line expected below has to come from the save
        // itself.
        LogCapture log;
        panel::click(w, "pushButton_cam_save");
        QCOMPARE(info_line(), info);
        QCOMPARE(log.lines(), QStringList{QStringLiteral("%1 not acceptable: \"%2\"").arg(field, text)});
        QCOMPARE(panel::setting_file_bytes(QStringLiteral("sys_setting.xml")), before);
        // Mended, the same save goes through.
        type(field, field == QLatin1String("lineEdit_cam_ip") ? QStringLiteral("10.0.0.1") : QStringLiteral("20"));
        panel::click(w, "pushButton_cam_save");
        // Holds only while the mended value differs from the one init wrote; with equal values the
        // bytes could match although the save went through.
        QVERIFY(panel::setting_file_bytes(QStringLiteral("sys_setting.xml")) != before);
    }

    void learning_save_refused_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("info");
        QTest::newRow("threshold") << "lineEdit_learn_thresh" << "abc" << QString::fromUtf8("阈值无效（0–1500）");
        QTest::newRow("freedom above a turn") << "lineEdit_learn_free" << "181" << QString::fromUtf8("自由度无效（0–180）");
        QTest::newRow("scale down to 0 %") << "lineEdit_learn_scale" << "100" << QString::fromUtf8("尺度无效（0–99）");
        // setText cuts a text at the field's maxLength, yet all ten digits are expected in the
        // log, so the digit limit met when typing has to come from the validator.
        QTest::newRow("largest integer") << "lineEdit_learn_free" << "2147483647" << QString::fromUtf8("自由度无效（0–180）");
    }
    void learning_save_refused()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, info);
        cv::Mat frame = panel::pattern(964, 1292);
        QVERIFY(panel::show_frame(w, &frame));
        const QByteArray before = panel::setting_file_bytes(QStringLiteral("orv_template_setting.xml"));
        QVERIFY(panel::open_learning_page(w, 1));
        // A region is selected first, so that the refusal expected below is about the field and
        // not about a missing selection.
        panel::click(w, "pushButton_learn_select");
        panel::drag(w, QPoint(101, 61), QPoint(133, 81));
        edit(field)->setText(text);
        LogCapture log;
        panel::click(w, "pushButton_learn_save");
        QCOMPARE(info_line(), info);
        QCOMPARE(log.lines(), QStringList{QStringLiteral("%1 not acceptable: \"%2\"").arg(field, text)});
        QCOMPARE(panel::setting_file_bytes(QStringLiteral("orv_template_setting.xml")), before);
        // The refusal has to come before any output: neither the settings file nor 1.bmp may be
        // written.
        QVERIFY(!QFile::exists(panel::SettingDir::file(QStringLiteral("1.bmp"))));
    }
};

QTEST_MAIN(TestInputs)
#include "tst_inputs.moc"
