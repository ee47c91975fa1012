// The panel fed damaged inputs as a factory line hands them over: absurd
// display sizes in the settings, a list naming templates that have no
// bitmap or whose bitmap is not one, camera frames of the wrong size, and
// images of formats it cannot show. It starts, keeps showing good frames,
// says what it refused, and leaves every file as it was.

#include "bad_file_contents.h"
#include "panel_fixture.h"

#include <template_files.h>

#include <QtTest>

using namespace orv_test;
using panel::PanelHarness;
using panel::put_setting_file;
using panel::setting_dir;
using panel::setting_file;
using panel::setting_file_bytes;

namespace {

const QString kGoodFrameLine = QStringLiteral("w:1292,h:964,c:1");
const QString kNotConverted = QStringLiteral("ERROR: Mat could not be converted to QImage.");

cv::Mat grey_frame(int value = 90)
{
    return cv::Mat(964, 1292, CV_8UC1, cv::Scalar(value));
}

} // namespace

class PanelInputsTest : public QObject
{
    Q_OBJECT

private slots:
    void display_size_data();
    void display_size();
    void absurd_camera_size_data();
    void absurd_camera_size();
    void templates_without_good_bitmaps();
    void wrong_size_frames();
    void unsupported_image_format_data();
    void unsupported_image_format();
};

void PanelInputsTest::display_size_data()
{
    QTest::addColumn<QByteArray>("w");
    QTest::addColumn<QByteArray>("h");
    QTest::addColumn<QSize>("shown");
    QTest::addColumn<bool>("refused");
    QTest::newRow("half size") << QByteArray("323") << QByteArray("241") << QSize(323, 241) << false;
    QTest::newRow("zero") << QByteArray("0") << QByteArray("0") << QSize(646, 482) << true;
    QTest::newRow("negative width") << QByteArray("-5") << QByteArray("482") << QSize(646, 482) << true;
    QTest::newRow("negative height") << QByteArray("646") << QByteArray("-1") << QSize(646, 482) << true;
    QTest::newRow("enormous") << QByteArray("100000") << QByteArray("100000") << QSize(646, 482) << true;
    // Each frame is scaled to the display size and painted: it is bounded
    // by what a screen shows, not by each side alone.
    QTest::newRow("3000 x 3000") << QByteArray("3000") << QByteArray("3000") << QSize(646, 482) << true;
    QTest::newRow("4096 x 4096") << QByteArray("4096") << QByteArray("4096") << QSize(646, 482) << true;
    QTest::newRow("2048 x 2048, the most pixels") << QByteArray("2048") << QByteArray("2048") << QSize(2048, 2048)
                                                  << false;
    QTest::newRow("2560 x 1600") << QByteArray("2560") << QByteArray("1600") << QSize(2560, 1600) << false;
    QTest::newRow("largest integer width") << QByteArray("2147483647") << QByteArray("482") << QSize(646, 482)
                                           << true;
    QTest::newRow("smallest integer height") << QByteArray("646") << QByteArray("-2147483648")
                                             << QSize(646, 482) << true;
}

// A display size the panel cannot use falls back to 646 x 482 with a line
// that says so; frames keep being shown and the file is not rewritten.
void PanelInputsTest::display_size()
{
    QFETCH(QByteArray, w);
    QFETCH(QByteArray, h);
    QFETCH(QSize, shown);
    QFETCH(bool, refused);
    PanelHarness harness;
    const QByteArray file = settings_with_show_size(w, h);
    QVERIFY(put_setting_file(QStringLiteral("sys_setting.xml"), file));
    LogCapture log;
    QVERIFY(harness.make());

    const QString fallback = QStringLiteral("display size %1 x %2 unusable, using 646 x 482")
                                 .arg(QString::fromLatin1(w), QString::fromLatin1(h));
    QCOMPARE(log.count(fallback), refused ? 1 : 0);
    cv::Mat frame = grey_frame();
    QVERIFY(harness.show(frame));
    QCOMPARE(log.count(kGoodFrameLine), 1);
    QCOMPARE(harness.shown_size(), shown);

    harness.panel.reset();
    QCOMPARE(setting_file_bytes(QStringLiteral("sys_setting.xml")), file);
}

void PanelInputsTest::absurd_camera_size_data()
{
    QTest::addColumn<QByteArray>("sizes");
    QTest::addColumn<bool>("learnt");
    // The frame fixes the scale, so only the display size can spoil it.
    QTest::newRow("largest camera, one-pixel display")
        << QByteArray("<cam_w>2147483647</cam_w>\n<cam_h>2147483647</cam_h>\n"
                      "<cam_show_w>1</cam_show_w>\n<cam_show_h>1</cam_show_h>")
        << false;
    QTest::newRow("negative camera") << QByteArray("<cam_w>-1292</cam_w>\n<cam_h>-964</cam_h>\n"
                                                   "<cam_show_w>646</cam_show_w>\n<cam_show_h>482</cam_show_h>")
                                     << true;
    QTest::newRow("zero camera") << QByteArray("<cam_w>0</cam_w>\n<cam_h>0</cam_h>\n"
                                               "<cam_show_w>646</cam_show_w>\n<cam_show_h>482</cam_show_h>")
                                 << true;
}

// A camera size in the settings that would make the display-to-camera scale
// absurd no longer matters once a frame is shown: the frame's own size
// scales the rectangle. A display size that makes it absurd gives a
// rectangle outside the picture: learning refuses it, writes no bitmap, and
// keeps the list.
void PanelInputsTest::absurd_camera_size()
{
    QFETCH(QByteArray, sizes);
    QFETCH(bool, learnt);
    PanelHarness harness;
    QByteArray file = good_settings_file();
    file.replace("<cam_w>1292</cam_w>\n<cam_h>964</cam_h>\n<cam_show_w>646</cam_show_w>\n<cam_show_h>482</cam_show_h>",
                 sizes);
    QVERIFY(file.contains(sizes));
    QVERIFY(put_setting_file(QStringLiteral("sys_setting.xml"), file));
    QVERIFY(put_setting_file(QStringLiteral("orv_template_setting.xml"), template_list_file("1", 1)));
    QVERIFY(harness.make());
    cv::Mat frame = grey_frame();
    QVERIFY(harness.show(frame));
    LogCapture log;

    QVERIFY(harness.learn(0, QPoint(101, 61), QPoint(133, 81)));

    QCOMPARE(log.count(QStringLiteral("write_template_img fail")), learnt ? 0 : 1);
    QCOMPARE(log.count(QStringLiteral("_rc,200,120,64,40")), learnt ? 1 : 0);
    QCOMPARE(log.count(QStringLiteral("write_template_pro_list ok\n")), 1);
    QCOMPARE(QFile::exists(setting_file(QStringLiteral("0.bmp"))), learnt);
    QList<CTemplateProperty> list;
    QVERIFY(orv::read_template_pro_list(list, setting_file(QStringLiteral("orv_template_setting.xml"))));
    QCOMPARE(list.size(), 1);
}

// Three templates, one good bitmap, one file that is no bitmap, one
// missing: searching or opening either of the last two finds nothing,
// crashes nothing and creates or changes no file.
void PanelInputsTest::templates_without_good_bitmaps()
{
    PanelHarness harness;
    const QByteArray list = template_list_file("3", 3);
    const QByteArray not_bitmap = binary_garbage(700);
    QVERIFY(put_setting_file(QStringLiteral("orv_template_setting.xml"), list));
    QVERIFY(orv::write_template_img(cv::Mat(12, 17, CV_8UC1, cv::Scalar(7)), setting_file(QStringLiteral("0.bmp"))));
    QVERIFY(put_setting_file(QStringLiteral("1.bmp"), not_bitmap));
    const QByteArray good_bitmap = setting_file_bytes(QStringLiteral("0.bmp"));
    QVERIFY(harness.make());
    cv::Mat frame = grey_frame();
    QVERIFY(harness.show(frame));
    LogCapture log;

    harness.select_template(1);
    harness.click("pushButton_temp_search");
    harness.select_template(2);
    harness.click("pushButton_temp_search");
    harness.click("pushButton_temp_open");
    harness.select_template(0);
    harness.click("pushButton_temp_search");

    const QStringList lines = log.lines();
    QCOMPARE(lines.count(QStringLiteral("m_mat_temp,x:0,y:0,c:1")), 2);
    QCOMPARE(lines.count(QStringLiteral("m_mat_temp,x:17,y:12,c:1")), 1);
    QCOMPARE(lines.count(QStringLiteral("m_mat_img,x:1292,y:964,c:1")), 3);
    QVERIFY(lines.count(QStringLiteral("not found")) >= 2);

    harness.panel.reset();
    QCOMPARE(QDir(setting_dir()).entryList(QDir::Files),
             QStringList({QStringLiteral("0.bmp"), QStringLiteral("1.bmp"), QStringLiteral("orv_template_setting.xml")}));
    QCOMPARE(setting_file_bytes(QStringLiteral("orv_template_setting.xml")), list);
    QCOMPARE(setting_file_bytes(QStringLiteral("0.bmp")), good_bitmap);
    QCOMPARE(setting_file_bytes(QStringLiteral("1.bmp")), not_bitmap);
}

// Frames that do not fit the sensor the driver set up are dropped before
// they reach the display; the good ones around them are shown.
void PanelInputsTest::wrong_size_frames()
{
    PanelHarness harness;
    QVERIFY(harness.make());
    harness.click("pushButton_cam_open");
    QVERIFY(harness.sdk->has_callback());
    LogCapture log;

    QVERIFY(harness.sdk->deliver_now(orv_sdk::ScriptedFrame::filled(1292, 964, 10)));
    QVERIFY(harness.wait_for(log, kGoodFrameLine, 1));

    auto short_frame = orv_sdk::ScriptedFrame::filled(1292, 964, 20);
    short_frame.bytes.resize(1292 * 900);
    auto long_frame = orv_sdk::ScriptedFrame::filled(1292, 964, 20);
    long_frame.bytes.resize(1292 * 964 + 4096, 20);
    auto null_frame = orv_sdk::ScriptedFrame::filled(1292, 964, 20);
    null_frame.null_buffer = true;
    for (const orv_sdk::ScriptedFrame &bad :
         {orv_sdk::ScriptedFrame::filled(1000, 964, 20), orv_sdk::ScriptedFrame::filled(1292, 1000, 20),
          orv_sdk::ScriptedFrame::filled(2584, 482, 20), orv_sdk::ScriptedFrame::filled(0, 0, 20),
          orv_sdk::ScriptedFrame::filled(-1292, -964, 20), short_frame, long_frame, null_frame})
        QVERIFY(harness.sdk->deliver_now(bad));
    QTest::qWait(50);
    QCOMPARE(log.lines().filter(QStringLiteral("w:")).size(), 1);

    QVERIFY(harness.sdk->deliver_now(orv_sdk::ScriptedFrame::filled(1292, 964, 30)));
    QVERIFY(harness.wait_for(log, kGoodFrameLine, 2));
    QCOMPARE(log.lines().filter(QStringLiteral("w:")).size(), 2);
    QCOMPARE(harness.shown_size(), QSize(646, 482));
}

void PanelInputsTest::unsupported_image_format_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("line");
    const QString no_resize = QStringLiteral("set_cam_img cannot resize: ");
    QTest::newRow("16-bit grey") << CV_16UC1 << kNotConverted;
    QTest::newRow("float colour") << CV_32FC3 << kNotConverted;
    QTest::newRow("two channels") << CV_8UC2 << kNotConverted;
    QTest::newRow("signed bytes") << CV_8SC1 << no_resize;
    QTest::newRow("64-bit float") << CV_64FC1 << kNotConverted;
}

// An image the panel cannot convert is reported and shown as nothing; the
// next good frame is shown as usual.
void PanelInputsTest::unsupported_image_format()
{
    QFETCH(int, type);
    QFETCH(QString, line);
    PanelHarness harness;
    QVERIFY(harness.make());
    LogCapture log;

    cv::Mat odd(964, 1292, type, cv::Scalar::all(3));
    QVERIFY(harness.show(odd));
    QCOMPARE(log.lines().filter(line).size(), 1);

    log.clear();
    cv::Mat frame = grey_frame();
    QVERIFY(harness.show(frame));
    QCOMPARE(log.lines(), QStringList{kGoodFrameLine});
    QCOMPARE(harness.shown_size(), QSize(646, 482));
}

QTEST_MAIN(PanelInputsTest)
#include "tst_panel_inputs.moc"
