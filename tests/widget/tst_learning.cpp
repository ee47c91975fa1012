// Template learning: the learn button, the learning page in both directions,
// the cut of the template from the camera image by the scaled ROI, its
// bounds, and the files the save writes.

#include "log_capture.h"
#include "panel_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTabWidget>

#include <opencv2/imgcodecs.hpp>

namespace {

template <class T>
T *child(QWidget *w, const char *name)
{
    // The search goes through the whole widget tree below w and needs both the object name and the
    // type T to match. A widget that is renamed in the panel or changes its class comes back as
    // null, and the tests use the result directly, so names here must follow the panel's.
    return w->findChild<T *>(QLatin1String(name));
}

// A camera picture whose every region differs from every other.
cv::Mat pattern(int rows, int cols)
{
    // The product term makes the step between neighbours depend on the place, so a cut that is off
    // by one pixel shows. At row 120, column 200 the sum is 840 + 2600 + 4800 = 8240, stored as
    // 48; one column further it is 37 more, stored as 85.
    cv::Mat m(rows, cols, CV_8UC1);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            m.at<std::uint8_t>(r, c) = static_cast<std::uint8_t>((r * 7 + c * 13 + (r * c) / 5) & 0xff);
    return m;
}

QString bitmap(int row)
{
    // Images are named by the row's position in the list, not by the template's name: row 2 is
    // 2.bmp.
    return panel::SettingDir::file(QStringLiteral("%1.bmp").arg(row));
}

cv::FileStorage list_file()
{
    // Reads the list from disk, past the panel, so a check on it proves what was written and not
    // what the widgets still hold.
    return cv::FileStorage(panel::SettingDir::file(QStringLiteral("orv_template_setting.xml")).toStdString(),
                           cv::FileStorage::READ);
}

} // namespace

// Each test, and each data row, gets a fresh harness from init(), works the real widgets with
// clicks and drags, and then judges the save by its traces: the log lines, the info label, and the
// bitmap and list file on disk. Tests that need a list and a picture begin with start(); those
// about a missing picture or list build the panel themselves.
class TestLearning : public QObject
{
    Q_OBJECT

    std::unique_ptr<panel::PanelHarness> rig;
    // Belongs to the harness; cleanup() clears it before rig goes, and a second make_widget()
    // replaces it.
    QWidget *w = nullptr;
    // Kept beyond start() because the tests cut their expected region out of it after the save.
    cv::Mat frame;

    void start(int rows = 964, int cols = 1292)
    {
        // The list must be on disk before the widget is made, because the panel takes its rows
        // from the file when it is created. The picture comes last, as it needs a widget to be
        // shown on.
        panel::write_template_file(panel::three_templates());
        w = rig->make_widget();
        QVERIFY(w);
        frame = pattern(rows, cols);
        QVERIFY(panel::show_frame(w, &frame));
    }
    // The event is delivered synchronously: when this returns, the save has run, and log, label
    // and files can be checked without waiting.
    void click(const char *name) { QTest::mouseClick(child<QPushButton>(w, name), Qt::LeftButton); }
    void select_roi(QPoint from, QPoint to)
    {
        // The button has to come first, since it starts the selection that the drag then draws.
        // The points lie one pixel beyond the display coordinates the panel logs: a drag from
        // 101,61 to 133,81 gives the display rectangle 100,60 with size 32 x 20.
        click("pushButton_learn_select");
        panel::drag(w, from, to);
    }

private slots:
    void init() { rig = std::make_unique<panel::PanelHarness>(panel::Camera::process_default); }
    void cleanup()
    {
        w = nullptr;
        rig.reset();
    }

    void default_scale_cut()
    {
        start();
        QVERIFY(panel::open_learning_page(w, 0));
        select_roi(QPoint(101, 61), QPoint(133, 81));
        // Capturing begins after the drag, so the lines found below come from the save alone.
        LogCapture log;
        click("pushButton_learn_save");
        // The rectangle is logged twice, first in display pixels and then in camera pixels. 1292
        // camera columns on 646 display columns make a factor of 2, so 100,60,32,20 becomes
        // 200,120,64,40.
        const int display = log.indexOf(QStringLiteral("_rci,100,60,32,20"));
        const int camera = log.indexOf(QStringLiteral("_rc,200,120,64,40"));
        QVERIFY(display >= 0);
        QCOMPARE(camera, display + 1);
        QVERIFY(log.contains(QStringLiteral("write_template_pro_list ok\n")));
        QCOMPARE(child<QLabel>(w, "label_test_info")->text(), QString::fromUtf8("模板已保存"));
        // Read unchanged on purpose: a greyscale read would turn a colour file into one channel
        // and make the channel check below pass regardless.
        const cv::Mat saved = cv::imread(bitmap(0).toStdString(), cv::IMREAD_UNCHANGED);
        QCOMPARE(saved.cols, 64);
        QCOMPARE(saved.rows, 40);
        QCOMPARE(saved.channels(), 1);
        // The infinity norm is the largest difference of a single pixel, so 0 means the file
        // equals the region exactly.
        QCOMPARE(cv::norm(saved, frame(cv::Rect(200, 120, 64, 40)), cv::NORM_INF), 0.0);
    }

    // The settings say 1292 x 964; the picture shown decides the scale.
    void camera_of_another_size_data()
    {
        QTest::addColumn<int>("cols");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<QRect>("expected");
        // All expected numbers in this table are multiples of four. The drag spans 543 display
        // columns, which times 2 would be 1086, while the row expects 1088.
        QTest::newRow("as the settings say") << 1292 << 964 << QPoint(101, 61) << QPoint(644, 480)
                                             << QRect(200, 120, 1088, 840);
        // The Aravis Fake camera.
        // The Aravis Fake camera, between bars: 0.94 display pixels per
        // camera pixel from display column 82 on.
        QTest::newRow("512 x 512") << 512 << 512 << QPoint(100, 100) << QPoint(200, 200) << QRect(16, 104, 108, 108);
        // The height still decides the fit: 964 rows on 482 give 0.5, while 646 / 1291 would allow
        // slightly more. The scale is therefore the same as for 1292 columns, and so is the
        // rectangle.
        QTest::newRow("one column less") << 1291 << 964 << QPoint(101, 61) << QPoint(644, 480)
                                         << QRect(200, 120, 1088, 840);
        // Twice the usual size each way, so one display pixel covers four camera pixels. The right
        // edge is 4 + 2572 = 2576 and the bottom 4 + 1916 = 1920, both inside the picture.
        QTest::newRow("larger, to the far corner") << 2584 << 1928 << QPoint(1, 1) << QPoint(644, 480)
                                                   << QRect(4, 4, 2572, 1916);
    }
    void camera_of_another_size()
    {
        QFETCH(int, cols);
        QFETCH(int, rows);
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        QFETCH(QRect, expected);
        // The table lists columns first, while start() takes rows first; both are int, so the
        // compiler would not notice a swap.
        start(rows, cols);
        QVERIFY(panel::open_learning_page(w, 1));
        select_roi(from, to);
        LogCapture log;
        click("pushButton_learn_save");
        QVERIFY2(log.contains(QStringLiteral("_rc,%1,%2,%3,%4")
                                  .arg(expected.x()).arg(expected.y()).arg(expected.width()).arg(expected.height())),
                 qPrintable(log.lines().join(QLatin1Char('\n'))));
        const cv::Mat saved = cv::imread(bitmap(1).toStdString(), cv::IMREAD_GRAYSCALE);
        const cv::Rect rc(expected.x(), expected.y(), expected.width(), expected.height());
        // Checked before the norm, which throws on matrices of unequal size. A missing bitmap is
        // read as an empty matrix and also stops here.
        QCOMPARE(saved.size(), rc.size());
        QCOMPARE(cv::norm(saved, frame(rc), cv::NORM_INF), 0.0);
    }

    // Before the first frame there is no picture to cut from.
    void save_before_any_frame()
    {
        // start() is not used because it would show a picture. The rectangle is still scaled by 2
        // and logged; the save then fails at the image and leaves no bitmap.
        panel::write_template_file(panel::three_templates());
        w = rig->make_widget();
        QVERIFY(w);
        QVERIFY(panel::open_learning_page(w, 1));
        select_roi(QPoint(101, 61), QPoint(133, 81));
        LogCapture log;
        click("pushButton_learn_save");
        QVERIFY(log.contains(QStringLiteral("_rc,200,120,64,40")));
        QVERIFY(log.contains(QStringLiteral("write_template_img fail")));
        QVERIFY(!QFileInfo::exists(bitmap(1)));
    }

    void row_two_writes_its_bitmap_and_the_whole_list()
    {
        start();
        QVERIFY(panel::open_learning_page(w, 2));
        // The direction from list to page: opening row 2 fills in its stored name. The edits that
        // follow test the way back.
        QCOMPARE(child<QLineEdit>(w, "lineEdit_learn_name")->text(), QStringLiteral("gamma"));
        // A name outside ASCII has to survive the way through the XML file and back.
        child<QLineEdit>(w, "lineEdit_learn_name")->setText(QString::fromUtf8("定位孔"));
        // 质量: a mode that asks the cut for no feature (those of 2..5 are
        // tested with marks that have them, tst_positioning_modes.cpp).
        child<QComboBox>(w, "comboBox_learn_pos_mode")->setCurrentIndex(1);
        child<QLineEdit>(w, "lineEdit_learn_thresh")->setText(QStringLiteral("0"));
        child<QLineEdit>(w, "lineEdit_learn_free")->setText(QStringLiteral("15"));
        child<QLineEdit>(w, "lineEdit_learn_scale")->setText(QStringLiteral("8"));
        child<QCheckBox>(w, "checkBox_learn_positive")->setChecked(false);
        select_roi(QPoint(201, 101), QPoint(265, 141));
        click("pushButton_learn_save");
        QVERIFY(QFileInfo::exists(bitmap(2)));
        QVERIFY(!QFileInfo::exists(bitmap(0)));
        QVERIFY(!QFileInfo::exists(bitmap(1)));

        // The save rewrites the whole list, so the count and the names of the two untouched rows
        // are checked along with the edited one.
        cv::FileStorage fs = list_file();
        QVERIFY(fs.isOpened());
        QCOMPARE(static_cast<int>(fs["TemplateCount"]), 3);
        QCOMPARE(static_cast<std::string>(fs["t0"]["name"]), std::string("alpha"));
        QCOMPARE(static_cast<std::string>(fs["t1"]["name"]), std::string("beta"));
        const cv::FileNode t2 = fs["t2"];
        QCOMPARE(QString::fromStdString(static_cast<std::string>(t2["name"])), QString::fromUtf8("定位孔"));
        QCOMPARE(static_cast<int>(t2["cen_type"]), 1);
        QCOMPARE(static_cast<int>(t2["grad_th"]), 0);
        QCOMPARE(static_cast<int>(t2["positive"]), 0);
        // The page has one field for the angle and one for the scale, and each is stored as both
        // ends of its range: 15 goes to degree_start and degree_end, 8 to scale_start and
        // scale_end.
        QCOMPARE(static_cast<int>(t2["degree_start"]), 15);
        QCOMPARE(static_cast<int>(t2["degree_end"]), 15);
        QCOMPARE(static_cast<int>(t2["scale_start"]), 8);
        QCOMPARE(static_cast<int>(t2["scale_end"]), 8);
        // The nodes read above point into this storage, so it is closed only after the last of
        // them has been used, and before the panel opens the list again.
        fs.release();

        // Back to page 0 and in again, then after a restart: the same numbers.
        child<QTabWidget>(w, "tabWidget_ctrl")->setCurrentIndex(0);
        QVERIFY(panel::open_learning_page(w, 2));
        QCOMPARE(child<QLineEdit>(w, "lineEdit_learn_free")->text(), QStringLiteral("15"));
        // A new widget has nothing from the old one's memory, so the values checked from here on
        // must come from the file.
        w = rig->make_widget();
        QVERIFY(w);
        QVERIFY(panel::open_learning_page(w, 2));
        QCOMPARE(child<QLineEdit>(w, "lineEdit_learn_name")->text(), QString::fromUtf8("定位孔"));
        QCOMPARE(child<QComboBox>(w, "comboBox_learn_pos_mode")->currentIndex(), 1);
        QCOMPARE(child<QLineEdit>(w, "lineEdit_learn_thresh")->text(), QStringLiteral("0"));
        QCOMPARE(child<QLineEdit>(w, "lineEdit_learn_free")->text(), QStringLiteral("15"));
        QCOMPARE(child<QLineEdit>(w, "lineEdit_learn_scale")->text(), QStringLiteral("8"));
        QVERIFY(!child<QCheckBox>(w, "checkBox_learn_positive")->isChecked());
    }

    void save_without_a_rectangle()
    {
        start();
        QVERIFY(panel::open_learning_page(w, 0));
        child<QLineEdit>(w, "lineEdit_learn_name")->setText(QStringLiteral("renamed"));
        LogCapture log;
        click("pushButton_learn_save");
        const int cut = log.indexOf(QStringLiteral("get_temp_img_from_learn_tab fail"));
        QVERIFY(cut >= 0);
        // The search starts at the failed cut, so the failed image write must be logged after it.
        // The list is saved all the same: the new name is in the file although there is no bitmap.
        QVERIFY(log.indexOf(QStringLiteral("write_template_img fail"), cut) > cut);
        QVERIFY(!QFileInfo::exists(bitmap(0)));
        QCOMPARE(child<QLabel>(w, "label_test_info")->text(), QString::fromUtf8("模板参数已保存，无选区，图像未更新"));
        cv::FileStorage fs = list_file();
        QCOMPARE(static_cast<std::string>(fs["t0"]["name"]), std::string("renamed"));
    }

    // The list file is not a file the reader takes: nothing is saved, and
    // the info line names the file rather than saying nothing.
    void list_that_cannot_be_saved_is_said()
    {
        start();
        QVERIFY(panel::open_learning_page(w, 0));
        const QString list = panel::SettingDir::file(QStringLiteral("orv_template_setting.xml"));
        QVERIFY(QFile::remove(list));
        // A directory with something in it takes the list's name. It cannot be read as a list, and
        // because it is not empty it cannot be removed like an empty one either.
        QVERIFY(QDir().mkpath(list + QStringLiteral("/blocked")));
        select_roi(QPoint(101, 61), QPoint(133, 81));
        LogCapture log;
        click("pushButton_learn_save");
        QVERIFY(!log.contains(QStringLiteral("write_template_pro_list ok\n")));
        QCOMPARE(child<QLabel>(w, "label_test_info")->text(),
                 QString::fromUtf8("模板列表文件 %1 无法读取，模板未修改；请修复或删除该文件").arg(list));
        // A refused save must leave no temporary image behind.
        QVERIFY(!QFileInfo::exists(bitmap(0) + QStringLiteral(".new")));
    }

    void save_without_a_selected_row()
    {
        start();
        QVERIFY(panel::open_learning_page(w, 1));
        select_roi(QPoint(101, 61), QPoint(133, 81));
        // The row is cleared after the page was opened for it, so the page still shows a template
        // but the save has no row to store into. The rectangle is still worked out and logged;
        // neither bitmap nor list may change.
        child<QListView>(w, "listView_temp")->setCurrentIndex(QModelIndex());
        child<QLineEdit>(w, "lineEdit_learn_name")->setText(QStringLiteral("lost"));
        LogCapture log;
        click("pushButton_learn_save");
        QVERIFY(log.contains(QStringLiteral("_rc,200,120,64,40")));
        QVERIFY(!log.contains(QStringLiteral("write_template_pro_list ok\n")));
        QVERIFY(!QFileInfo::exists(bitmap(1)));
        QCOMPARE(child<QLabel>(w, "label_test_info")->text(), QString::fromUtf8("未选择模板，未保存"));
        cv::FileStorage fs = list_file();
        QCOMPARE(static_cast<std::string>(fs["t1"]["name"]), std::string("beta"));
    }

    void same_roi_twice_cuts_each_picture()
    {
        start();
        QVERIFY(panel::open_learning_page(w, 0));
        select_roi(QPoint(101, 61), QPoint(133, 81));
        click("pushButton_learn_save");
        // Inverting changes each pixel, since no whole number equals 255 minus itself: 48 becomes
        // 207. A cut kept from the first save would therefore differ. The rectangle is not drawn
        // again, so it must also outlast the new picture.
        cv::Mat second = 255 - frame;
        QVERIFY(panel::show_frame(w, &second));
        click("pushButton_learn_save");
        const cv::Mat saved = cv::imread(bitmap(0).toStdString(), cv::IMREAD_GRAYSCALE);
        QCOMPARE(cv::norm(saved, second(cv::Rect(200, 120, 64, 40)), cv::NORM_INF), 0.0);
    }

    void learn_needs_a_selected_template_data()
    {
        QTest::addColumn<bool>("with_list");
        QTest::newRow("empty list") << false;
        QTest::newRow("no row selected") << true;
    }
    void learn_needs_a_selected_template()
    {
        QFETCH(bool, with_list);
        if (with_list)
            panel::write_template_file(panel::three_templates());
        w = rig->make_widget();
        QVERIFY(w);
        // Without a list file the view has no model at all; with one it has a model but no current
        // row. Both cases must end in the same message.
        QCOMPARE(child<QListView>(w, "listView_temp")->model() != nullptr, with_list);
        // Has to exist before the click, because the box opens while the click is being handled.
        panel::MessageBoxAnswerer answerer;
        click("pushButton_temp_learn");
        QCOMPARE(answerer.seen().size(), 1);
        const auto &box = answerer.seen().first();
        QCOMPARE(box.title, QString::fromUtf8("提示"));
        QCOMPARE(box.text, QString::fromUtf8("请选择对象"));
        QCOMPARE(box.icon, QMessageBox::Information);
        QVERIFY(!box.has_parent);
        QVERIFY(box.default_is_ok);
        QCOMPARE(box.buttons, 1);
        // The refused click must not open the way to the learning page.
        QVERIFY(!child<QTabWidget>(w, "tabWidget_ctrl")->isTabEnabled(1));
    }
};

// The moc include below belongs to it: the Q_OBJECT class is defined in a .cpp, so its meta-object
// code has to be compiled in here.
QTEST_MAIN(TestLearning)
#include "tst_learning.moc"
