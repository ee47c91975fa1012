// Learning saves that must not lose or mix up a template: a bitmap that
// cannot be saved, a name the list file could not keep, and numbers at the
// ends of the 32-bit range, typed or loaded. Whatever fails leaves the list
// file, the bitmap and the record as they were, and says so.

#include "bad_file_contents.h"
#include "panel_fixture.h"
#include "save_faults.h"

#include <storage_document.h>
#include <template_files.h>

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QtTest>

#include <limits>

using namespace orv_test;
using panel::PanelHarness;
using panel::put_setting_file;
using panel::setting_dir;
using panel::setting_file;
using panel::setting_file_bytes;

namespace {

const QPoint kFrom(101, 61);
const QPoint kTo(133, 81);
const QString kListOk = QStringLiteral("write_template_pro_list ok\n");

cv::Mat grey_frame(int value)
{
    cv::Mat frame(964, 1292, CV_8UC1);
    cv::randu(frame, value, value + 60);
    return frame;
}

QLineEdit *field(const PanelHarness &h, const char *name)
{
    return h.child<QLineEdit>(name);
}

// Opens the learning page on `row` and returns its field's text.
QString shown_on_learning_page(const PanelHarness &h, int row, const char *name)
{
    auto *view = h.child<QAbstractItemView>("listView_temp");
    auto *tabs = h.child<QTabWidget>("tabWidget_ctrl");
    view->setCurrentIndex(view->model()->index(row, 0));
    h.click("pushButton_temp_learn");
    tabs->setCurrentIndex(1);
    const QString text = field(h, name)->text();
    tabs->setCurrentIndex(0);
    return text;
}

// A list whose record 0 stores `value` under `key` in place of its own.
QByteArray list_with(const QByteArray &key, const QByteArray &value)
{
    QByteArray file = template_list_file("1", 1);
    const QByteArray open = "<" + key + ">";
    const int from = file.indexOf(open) + open.size();
    return file.replace(from, file.indexOf("</" + key + ">") - from, value);
}

} // namespace

class LearningFaultsTest : public QObject
{
    Q_OBJECT

private slots:
    void bitmap_not_saved_data();
    void bitmap_not_saved();
    void name_the_list_could_not_keep_data();
    void name_the_list_could_not_keep();
    void extreme_numbers_typed_data();
    void extreme_numbers_typed();
    void extreme_numbers_loaded_data();
    void extreme_numbers_loaded();
};

void LearningFaultsTest::bitmap_not_saved_data()
{
    QTest::addColumn<bool>("directory");
    QTest::addColumn<orv::SaveFault>("fault");
    QTest::newRow("0.bmp is a directory") << true << orv::SaveFault::None;
    QTest::newRow("disk full at open") << false << orv::SaveFault::AtOpen;
    QTest::newRow("disk full halfway") << false << orv::SaveFault::MidWrite;
    QTest::newRow("disk full, the short write unreported") << false << orv::SaveFault::ShortWrite;
    QTest::newRow("rename refused") << false << orv::SaveFault::AtCommit;
}

// The list keeps the old parameters beside the old bitmap; the operator
// reads why in the info line.
void LearningFaultsTest::bitmap_not_saved()
{
    QFETCH(bool, directory);
    QFETCH(orv::SaveFault, fault);
    PanelHarness harness;
    const QByteArray list = template_list_file("1", 1);
    QVERIFY(put_setting_file(QStringLiteral("orv_template_setting.xml"), list));
    if (directory)
        QVERIFY(QDir(setting_dir()).mkdir(QStringLiteral("0.bmp")));
    else
        QVERIFY(orv::write_template_img(cv::Mat(12, 17, CV_8UC1, cv::Scalar(7)), setting_file(QStringLiteral("0.bmp"))));
    const QByteArray old_bitmap = setting_file_bytes(QStringLiteral("0.bmp"));
    QVERIFY(harness.make());
    cv::Mat frame = grey_frame(40);
    QVERIFY(harness.show(frame));
    LogCapture log;

    {
        const orv::ScopedSaveFault failing(fault);
        QVERIFY(harness.learn(0, kFrom, kTo, [&] {
            field(harness, "lineEdit_learn_name")->setText(QStringLiteral("relearnt"));
            field(harness, "lineEdit_learn_free")->setText(QStringLiteral("45"));
        }));
    }

    QCOMPARE(log.count(QStringLiteral("write_template_img %1 not saved, template list unchanged")
                           .arg(setting_file(QStringLiteral("0.bmp")))),
             1);
    QCOMPARE(harness.info(), QString::fromUtf8("模板图像保存失败，模板未更新"));
    QVERIFY(!log.contains(kListOk));
    QCOMPARE(setting_file_bytes(QStringLiteral("orv_template_setting.xml")), list);
    QCOMPARE(QFileInfo(setting_file(QStringLiteral("0.bmp"))).isDir(), directory);
    QCOMPARE(setting_file_bytes(QStringLiteral("0.bmp")), old_bitmap);
    // The record in the panel is unchanged too.
    QCOMPARE(shown_on_learning_page(harness, 0, "lineEdit_learn_name"), QStringLiteral("part0"));
    QCOMPARE(shown_on_learning_page(harness, 0, "lineEdit_learn_free"), QStringLiteral("10"));
}

void LearningFaultsTest::name_the_list_could_not_keep_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("saved");
    QTest::newRow("4095 bytes") << QString(4095, QLatin1Char('n')) << true;
    QTest::newRow("1365 Chinese characters, 4095 bytes") << QString::fromUtf8("形").repeated(1365) << true;
    QTest::newRow("4096 bytes") << QString(4096, QLatin1Char('n')) << false;
    QTest::newRow("1366 Chinese characters, 4098 bytes") << QString::fromUtf8("形").repeated(1366) << false;
    QTest::newRow("a lone double quote") << QStringLiteral("\"") << false;
    QTest::newRow("a control character") << QStringLiteral("a\u0001b") << false;
}

// A name is saved only if the next start reads it back; otherwise nothing
// of the save happens, and the list still loads.
void LearningFaultsTest::name_the_list_could_not_keep()
{
    QFETCH(QString, name);
    QFETCH(bool, saved);
    PanelHarness harness;
    const QByteArray list = template_list_file("2", 2);
    QVERIFY(put_setting_file(QStringLiteral("orv_template_setting.xml"), list));
    QVERIFY(harness.make());
    cv::Mat frame = grey_frame(40);
    QVERIFY(harness.show(frame));
    LogCapture log;

    QVERIFY(harness.learn(1, kFrom, kTo, [&] { field(harness, "lineEdit_learn_name")->setText(name); }));

    const QString refusal = QStringLiteral("template name of %1 bytes refused: the list file keeps at most 4095, "
                                                "without control characters or enclosing double quotes")
                                .arg(name.toUtf8().size());
    QCOMPARE(log.count(refusal), saved ? 0 : 1);
    QCOMPARE(log.count(kListOk), saved ? 1 : 0);
    QCOMPARE(QFile::exists(setting_file(QStringLiteral("1.bmp"))), saved);
    if (!saved) {
        QCOMPARE(harness.info(), QString::fromUtf8("模板名称无效，未保存"));
        QCOMPARE(setting_file_bytes(QStringLiteral("orv_template_setting.xml")), list);
    }

    // The next start.
    harness.panel.reset();
    QVERIFY(harness.make());
    QCOMPARE(shown_on_learning_page(harness, 1, "lineEdit_learn_name"), saved ? name : QStringLiteral("part1"));
    QCOMPARE(shown_on_learning_page(harness, 0, "lineEdit_learn_name"), QStringLiteral("part0"));
}

void LearningFaultsTest::extreme_numbers_typed_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("largest") << QStringLiteral("2147483647") << QStringLiteral("2147483647");
    // The range 100 + 2147483648 to 100 - 2147483648 stops at the ends of
    // the 32-bit range, whose deviation is 2147483547 on the low side.
    QTest::newRow("smallest") << QStringLiteral("-2147483648") << QStringLiteral("-2147483547");
    QTest::newRow("beyond the range") << QStringLiteral("99999999999") << QStringLiteral("0");
}

// Threshold, freedom and scale at the ends of the range save without
// overflow (the sanitizer build aborts on one) and show back saturated.
void LearningFaultsTest::extreme_numbers_typed()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    PanelHarness harness;
    QVERIFY(put_setting_file(QStringLiteral("orv_template_setting.xml"), template_list_file("1", 1)));
    QVERIFY(harness.make());
    cv::Mat frame = grey_frame(40);
    QVERIFY(harness.show(frame));
    const QByteArray list = setting_file_bytes(QStringLiteral("orv_template_setting.xml"));
    const char *const numbers[] = {"lineEdit_learn_thresh", "lineEdit_learn_free", "lineEdit_learn_scale"};
    bool acceptable = true;
    LogCapture log;

    QVERIFY(harness.learn(0, kFrom, kTo, [&] {
        for (const char *name : numbers) {
            field(harness, name)->setText(typed);
            acceptable = acceptable && field(harness, name)->hasAcceptableInput();
        }
    }));

    // Fields that validate their input refuse such a number instead.
    QCOMPARE(log.count(kListOk), acceptable ? 1 : 0);
    if (!acceptable) {
        QCOMPARE(setting_file_bytes(QStringLiteral("orv_template_setting.xml")), list);
        return;
    }
    QCOMPARE(shown_on_learning_page(harness, 0, "lineEdit_learn_thresh"), QString::number(typed.toInt()));
    QCOMPARE(shown_on_learning_page(harness, 0, "lineEdit_learn_free"), shown);
    QCOMPARE(shown_on_learning_page(harness, 0, "lineEdit_learn_scale"), shown);
    // The file holds the deviation shown.
    cv::FileStorage fs(setting_file(QStringLiteral("orv_template_setting.xml")).toStdString(), cv::FileStorage::READ);
    QCOMPARE(QString::number(int(fs["t0"]["degree_start"])), shown);
    QCOMPARE(QString::number(int(fs["t0"]["scale_start"])), shown);
}

void LearningFaultsTest::extreme_numbers_loaded_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QString>("shown");
    const QByteArray free("lineEdit_learn_free");
    const QByteArray scale("lineEdit_learn_scale");
    QTest::newRow("degree_start -2147483648") << QByteArray("degree_start") << QByteArray("-2147483648") << free
                                              << QStringLiteral("2147483647");
    QTest::newRow("degree_start 2147483647") << QByteArray("degree_start") << QByteArray("2147483647") << free
                                             << QStringLiteral("2147483647");
    QTest::newRow("scale_start -2147483648") << QByteArray("scale_start") << QByteArray("-2147483648") << scale
                                             << QStringLiteral("2147483647");
    QTest::newRow("scale_start -2147483547") << QByteArray("scale_start") << QByteArray("-2147483547") << scale
                                             << QStringLiteral("-2147483547");
    QTest::newRow("grad_th -2147483648") << QByteArray("grad_th") << QByteArray("-2147483648")
                                         << QByteArray("lineEdit_learn_thresh") << QStringLiteral("-2147483648");
}

// A list file with numbers at the ends of the range shows on the learning
// page without overflow.
void LearningFaultsTest::extreme_numbers_loaded()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, stored);
    QFETCH(QByteArray, field);
    QFETCH(QString, shown);
    PanelHarness harness;
    QVERIFY(put_setting_file(QStringLiteral("orv_template_setting.xml"), list_with(key, stored)));
    QVERIFY(harness.make());
    QCOMPARE(shown_on_learning_page(harness, 0, field.constData()), shown);
}

QTEST_MAIN(LearningFaultsTest)
#include "tst_learning_faults.moc"
