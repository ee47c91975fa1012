// The developer test command: the number in the test field picks one of
// seven actions; any other number does nothing.

#include "bad_pictures.h"
#include "learn_steps.h"
#include "log_capture.h"

#include <q_orvprocess.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include <opencv2/imgcodecs.hpp>

namespace {

// Types a number into the test field, presses the test button and judges the action by the info
// label, the shown picture and the lines logged. The picture and the second template list are
// files beside the test program, named to the panel through two environment variables that
// initTestCase() sets for the whole run. run() is the common path: it returns only what the click
// itself logged. After an action on the picture, several tests start a template search as well,
// because its log line gives the size and channel count of the picture the panel really holds,
// which the scaled display cannot show.
QString inputs_dir()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/inputs");
}

} // namespace

class TestTestActions : public QObject
{
    Q_OBJECT

    std::unique_ptr<panel::PanelHarness> rig;
    QWidget *w = nullptr;
    QLabel *info = nullptr;

    // The capture starts after the text is set and ends on return, so the lines belong to the
    // click alone. A test that also searches opens a capture of its own.
    QStringList run(const QString &number)
    {
        w->findChild<QLineEdit *>(QStringLiteral("lineEdit_test_num"))->setText(number);
        LogCapture log;
        panel::click(w, "pushButton_test");
        return log.lines();
    }
    void set_grey(bool on) { w->findChild<QCheckBox *>(QStringLiteral("checkBox_cam_2_gray"))->setChecked(on); }

private slots:
    void initTestCase()
    {
        // Clears what an interrupted earlier run may have left.
        QDir(inputs_dir()).removeRecursively();
        QVERIFY(QDir().mkpath(inputs_dir()));
        // Mat takes rows first and OpenCV orders colours blue, green, red: this is 200 wide and
        // 150 high, and its pixel is red 200, green 20, blue 10.
        cv::Mat picture(150, 200, CV_8UC3, cv::Scalar(10, 20, 200));
        QVERIFY(cv::imwrite((inputs_dir() + QStringLiteral("/picture.png")).toStdString(), picture));
        qputenv("ORV_TEST_IMAGE", (inputs_dir() + QStringLiteral("/picture.png")).toUtf8());
        qputenv("ORV_TEST_TEMPLATE_LIST", (inputs_dir() + QStringLiteral("/list.xml")).toUtf8());
    }
    void cleanupTestCase() { QDir(inputs_dir()).removeRecursively(); }
    void init()
    {
        rig = std::make_unique<panel::PanelHarness>(panel::Camera::process_default);
        panel::write_template_file(panel::three_templates());
        w = rig->make_widget();
        QVERIFY(w);
        info = w->findChild<QLabel *>(QStringLiteral("label_test_info"));
    }
    void cleanup()
    {
        w = nullptr;
        rig.reset();
        // Removed after each data row, so that the "missing" row of second_template_list() finds
        // no file from another row.
        QFile::remove(inputs_dir() + QStringLiteral("/list.xml"));
    }

    void image_from_file_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("grey");
        QTest::addColumn<QRgb>("pixel");
        // 0.299 x 200 + 0.587 x 20 + 0.114 x 10 = 72.68, which rounds to 73.
        QTest::newRow("0, grey") << "0" << true << qRgb(73, 73, 73); // OpenCV's weights
        QTest::newRow("0, colour") << "0" << false << qRgb(200, 20, 10);
        // Text that is no number, the empty text included, reads as 0 and so loads the picture as
        // well.
        QTest::newRow("empty text") << "" << false << qRgb(200, 20, 10);
        QTest::newRow("not a number") << "abc" << false << qRgb(200, 20, 10);
    }
    void image_from_file()
    {
        QFETCH(QString, number);
        QFETCH(bool, grey);
        QFETCH(QRgb, pixel);
        // Set before the action runs, because the loaded picture is converted to grey or kept in
        // colour according to this box.
        set_grey(grey);
        run(number);
        // Laid out as every picture is, so that drags over it cut its pixels.
        const QImage img = panel::shown_image(w);
        QCOMPARE(img.size(), QSize(646, 482));
        const QPoint mid(323, 241);
        // Tells grey from colour without the exact value: for 200, 20, 10 qGray gives 80 and not
        // 200, while a grey pixel has both equal.
        QCOMPARE(qGray(img.pixel(mid)) == qRed(img.pixel(mid)), grey);
        // Grey comes from a rounded weighted sum, so one step of difference is allowed; colours
        // must match exactly.
        if (grey)
            QVERIFY(qAbs(qRed(img.pixel(mid)) - qRed(pixel)) <= 1);
        else
            QCOMPARE(img.pixel(mid), pixel);
        // The search now works on the loaded picture.
        panel::select_row(w, 0);
        LogCapture log;
        panel::click(w, "pushButton_temp_search");
        // The size is that of the file, 200 by 150, and not of the 646 by 482 display; one channel
        // when grey was on, else three.
        QVERIFY(log.contains(QStringLiteral("m_mat_img,x:200,y:150,c:%1").arg(grey ? 1 : 3)));
    }

    void image_file_unusable_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");
        // Empty content means that no file is written, and an empty reason that the message is the
        // one for a missing file.
        QTest::newRow("missing") << QByteArray() << QString();
        // The length is given because the data holds zero bytes; without it the array would end
        // after seven bytes.
        QTest::newRow("GIF") << QByteArray("GIF89a\x01\0\x01\0", 10)
                             << QStringLiteral("not a picture file of a known format");
        // Rows that start with BM are refused for the size they declare, 30000 against a limit of
        // 8192 a side; the others for their format.
        for (const auto &row : orv_test::hostile_pictures())
            QTest::newRow(row.first) << row.second
                                     << (row.second.startsWith("BM")
                                             ? QStringLiteral("declares 30000 x 30000 pixels, above 8192 x 8192 or empty")
                                             : QStringLiteral("not a picture file of a known format"));
    }
    // A missing picture and one the picture reader refuses leave the picture
    // there was, and the info line says why (the log names the reason of a
    // refused one). Nothing aborts.
    void image_file_unusable()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        const QString path = inputs_dir() + QStringLiteral("/unusable.jpg");
        // The path is the same for each row, so an old file would spoil the row that needs none.
        QFile::remove(path);
        if (!content.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(content), qint64(content.size()));
        }
        // Set after init() has created the widget, so this also relies on the variable being read
        // when the action runs.
        qputenv("ORV_TEST_IMAGE", path.toUtf8());
        cv::Mat frame(964, 1292, CV_8UC1, cv::Scalar(3));
        QVERIFY(panel::show_frame(w, &frame));
        const QImage before = panel::shown_image(w);
        const QStringList log = run(QStringLiteral("0"));
        // Put back before the first comparison, because a failing QCOMPARE leaves the function at
        // once and later tests would keep the wrong path.
        qputenv("ORV_TEST_IMAGE", (inputs_dir() + QStringLiteral("/picture.png")).toUtf8());
        QFile::remove(path);
        QCOMPARE(panel::shown_image(w), before);
        QCOMPARE(info->text(), reason.isEmpty() ? QString::fromUtf8("测试图像不存在：%1").arg(path)
                                                : QString::fromUtf8("测试图像无法读取：%1（%2）").arg(path, reason));
        panel::select_row(w, 0);
        LogCapture search_log;
        panel::click(w, "pushButton_temp_search");
        // The search still reports the 1292 by 964 grey frame, so the panel kept the picture
        // itself and not just its display.
        QVERIFY(search_log.contains(QStringLiteral("m_mat_img,x:1292,y:964,c:1")));
        const QStringList expected = reason.isEmpty()
            ? QStringList()
            : QStringList{QStringLiteral("test image %1 refused: %2").arg(path, reason)};
        // A missing file logs no such line; a refused one logs exactly one, with the reason.
        QCOMPARE(log.filter(QStringLiteral("test image")), expected);
    }

    void roi_of_the_picture()
    {
        cv::Mat frame = panel::pattern(964, 1292);
        QVERIFY(panel::show_frame(w, &frame));
        QVERIFY(panel::open_learning_page(w, 0));
        panel::click(w, "pushButton_learn_select");
        panel::drag(w, QPoint(101, 61), QPoint(133, 81));
        const QStringList log = run(QStringLiteral("1"));
        // The first line is in display pixels, the second in picture pixels, twice as large: 100,
        // 60, 32, 20 becomes 200, 120, 64, 40. The drag from 101, 61 starts at 100, 60.
        QCOMPARE(log, QStringList({QStringLiteral("_rci,100,60,32,20"), QStringLiteral("_rc,200,120,64,40")}));
        const QImage img = panel::shown_image(w);
        QCOMPARE(img.size(), QSize(64, 40));
        // Mat::at takes the row first, so this is the pixel at x 200, y 120, the upper left corner
        // of the cut.
        const int v = frame.at<std::uint8_t>(120, 200);
        QCOMPARE(img.pixel(0, 0), qRgb(v, v, v));
    }

    void roi_outside_the_picture()
    {
        const QStringList log = run(QStringLiteral("1"));
        // No region has been drawn on this new widget, so both rectangles are empty, and the
        // action must cope with that without a picture.
        QCOMPARE(log, QStringList({QStringLiteral("_rci,0,0,0,0"), QStringLiteral("_rc,0,0,0,0")}));
        QVERIFY(panel::shown_image(w).isNull() || panel::shown_image(w).size() == QSize(646, 482));
    }

    void engine_self_test()
    {
        run(QStringLiteral("2"));
        // The expected number comes from an engine object made here, so the test holds no result
        // of its own to keep up to date.
        Q_OrvProcess process;
        QCOMPARE(info->text(), QStringLiteral("roi(%1)").arg(process.test()));
    }

    void application_directory()
    {
        run(QStringLiteral("3"));
        QCOMPARE(info->text(), QCoreApplication::applicationDirPath());
    }

    void second_template_list_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("missing") << QByteArray() << QStringList();
        QTest::newRow("two records") << QByteArray("<?xml version=\"1.0\"?>\n<opencv_storage>\n<TemplateCount>2</TemplateCount>\n"
                                                   "<t0><name>a</name></t0><t1><name>b</name></t1>\n</opencv_storage>\n")
                                     << QStringList();
        QTest::newRow("damaged") << QByteArray("<?xml version=\"1.0\"?>\n<opencv_storage><TemplateCount>2")
                                 << QStringList();
        // Of the four files only this one leaves a log line: the count is checked against 10000
        // and refused.
        QTest::newRow("over-large count")
            << QByteArray("<?xml version=\"1.0\"?>\n<opencv_storage>\n<TemplateCount>2000000000</TemplateCount>\n</opencv_storage>\n")
            << QStringList{QStringLiteral("test_template_list TemplateCount 2000000000 above 10000 refused\n")};
    }
    void second_template_list()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, expected);
        if (!content.isEmpty()) {
            QFile file(inputs_dir() + QStringLiteral("/list.xml"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        const QString before = info->text();
        QCOMPARE(run(QStringLiteral("4")), expected);
        // This action reports through the log alone; the info label keeps its text.
        QCOMPARE(info->text(), before);
    }

    void selected_record_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("line");
        // With no row selected the index is negative, and the action says so instead of reading a
        // record.
        QTest::newRow("none") << -1 << "get_temp_property_index ind<0\n";
        QTest::newRow("row 2") << 2 << "get_temp_property_index ok\n";
    }
    void selected_record()
    {
        QFETCH(int, row);
        QFETCH(QString, line);
        panel::select_row(w, row);
        QCOMPARE(run(QStringLiteral("5")), QStringList{line});
    }

    void driver_image()
    {
        cv::Mat frame(964, 1292, CV_8UC1, cv::Scalar(3));
        QVERIFY(panel::show_frame(w, &frame));
        const QImage before = panel::shown_image(w);
        // The driver holds no picture to take: the one there was stays.
        run(QStringLiteral("6"));
        QCOMPARE(panel::shown_image(w), before);
        QCOMPARE(info->text(), QString::fromUtf8("相机没有可取的图像，图像未改变"));
        panel::select_row(w, 0);
        LogCapture log;
        panel::click(w, "pushButton_temp_search");
        // The search confirms that the frame set above is still the working picture.
        QVERIFY(log.contains(QStringLiteral("m_mat_img,x:1292,y:964,c:1")));
    }

    void other_numbers_do_nothing_data()
    {
        QTest::addColumn<QString>("number");
        // The actions are 0 to 6, so 7 and -1 are the nearest numbers outside on either side.
        QTest::newRow("7") << "7";
        QTest::newRow("-1") << "-1";
        QTest::newRow("100") << "100";
    }
    void other_numbers_do_nothing()
    {
        QFETCH(QString, number);
        cv::Mat frame(964, 1292, CV_8UC1, cv::Scalar(3));
        QVERIFY(panel::show_frame(w, &frame));
        // A known text in the label, so that clearing it would show up as well as writing to it.
        info->setText(QStringLiteral("unchanged"));
        QCOMPARE(run(number), QStringList());
        QCOMPARE(info->text(), QStringLiteral("unchanged"));
        QCOMPARE(panel::shown_image(w).size(), QSize(646, 482));
        QCOMPARE(panel::shown_image(w).pixel(0, 0), qRgb(3, 3, 3));
    }
};

// The test class is declared in this source file, so the moc output has to be included after it
// for its slots to be found.
QTEST_MAIN(TestTestActions)
#include "tst_test_actions.moc"
