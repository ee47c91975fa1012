// Every save on a disk that is really full: a small tmpfs filled to the
// last byte. Each save is refused and leaves every file as it was, byte for
// byte, with no temporary file; once there is room the same save is done.
// Without the right to mount, the test skips and says why; the injected
// short write (tst_save_faults, tst_template_edits) covers the same checks
// everywhere.

#include "file_bytes.h"
#include "small_filesystem.h"

#include <camera_settings_file.h>
#include <setting_paths.h>
#include <template_files.h>
#include <template_list_editor.h>

#include <QDir>
#include <QtTest>

#include <functional>
#include <map>

namespace {

using Save = std::function<bool(const QString &app, QList<CTemplateProperty> &list)>;

// Takes rows before columns as cv::Mat does, so grey(30, 40, 99) is 40 pixels wide and 30 high,
// one byte each, all holding 99.
cv::Mat grey(int rows, int cols, int value)
{
    return cv::Mat(rows, cols, CV_8UC1, cv::Scalar(value));
}

// Maps each file name in the directory to its bytes, so comparing two snapshots shows an added,
// missing or changed file alike. Subdirectories are not entered.
std::map<QString, QByteArray> snapshot(const QString &dir)
{
    std::map<QString, QByteArray> files;
    // Hidden and System entries are listed too, so that a leftover temporary file with a dot name
    // also breaks the comparison.
    for (const QString &name : QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System))
        files[name] = file_bytes(dir + QLatin1Char('/') + name);
    return files;
}

} // namespace

// QFETCH and addColumn carry the closure in a QVariant, which needs the type declared here, at
// global scope.
Q_DECLARE_METATYPE(Save)

class FullDiskTest : public QObject
{
    Q_OBJECT

private slots:
    void save_on_a_full_disk_is_refused_data();
    void save_on_a_full_disk_is_refused();
};

// Each row is one closure that returns true only when its save succeeded. The test runs it twice,
// on the full disk and then with room, so it takes the directory and list as arguments and must
// really change a file the setup wrote or add one.
void FullDiskTest::save_on_a_full_disk_is_refused_data()
{
    QTest::addColumn<Save>("save");
    CCameraSet settings;
    settings.exp_time = 4321;
    // The settings are captured by copy because this function has returned by the time the closure
    // runs.
    QTest::newRow("保存设置: sys_setting.xml") << Save([settings](const QString &app, QList<CTemplateProperty> &) {
        return orv::write_sys_set(settings, orv::sys_setting_path(app));
    });
    QTest::newRow("learning 保存: the list file") << Save([](const QString &app, QList<CTemplateProperty> &list) {
        // The edit goes into a copy, so the caller's list stays equal to its earlier state whether
        // or not the write succeeds.
        QList<CTemplateProperty> next = list;
        next[1].grad_th = 77;
        return orv::write_template_pro_list(next, orv::template_list_path(app));
    });
    QTest::newRow("learning 保存: a small bitmap") << Save([](const QString &app, QList<CTemplateProperty> &) {
        return orv::write_template_img(grey(30, 40, 99), orv::template_bitmap_path(app, 1));
    });
    // 400 x 500 is 200,000 bytes of pixels against 1,200 in the row above, yet it still has to fit
    // the 262,144-byte disk once room is made.
    QTest::newRow("learning 保存: a large bitmap") << Save([](const QString &app, QList<CTemplateProperty> &) {
        return orv::write_template_img(grey(400, 500, 99), orv::template_bitmap_path(app, 1));
    });
    QTest::newRow("learning 保存: record and bitmap as one change") << Save([](const QString &app, QList<CTemplateProperty> &list) {
        CTemplateProperty learnt = list[1];
        learnt.grad_th = 66;
        QList<orv::TemplateSearchSettings> settings;
        // The empty cv::Mat means no mask. Any result but Done counts as a refusal.
        return orv::save_learnt_template(list, settings, app, 1, list[1], learnt, grey(30, 40, 99), cv::Mat())
            == orv::TemplateEdit::Done;
    });
    QTest::newRow("learning 保存: record, bitmap and mask as one change") << Save([](const QString &app, QList<CTemplateProperty> &list) {
        CTemplateProperty learnt = list[1];
        learnt.grad_th = 55;
        // The mask has the bitmap's size, 30 rows by 40 columns, with a 10 x 10 square of zeros at
        // (5, 5).
        cv::Mat mask = grey(30, 40, 255);
        mask(cv::Rect(5, 5, 10, 10)).setTo(0);
        QList<orv::TemplateSearchSettings> settings;
        return orv::save_learnt_template(list, settings, app, 1, list[1], learnt, grey(30, 40, 99), mask)
            == orv::TemplateEdit::Done;
    });
    QTest::newRow("搜索参数…") << Save([](const QString &app, QList<CTemplateProperty> &list) {
        QList<orv::TemplateSearchSettings> settings;
        return orv::set_search_settings(list, settings, app, 0, 5, 70) == orv::TemplateEdit::Done;
    });
    QTest::newRow("设置搜索区域") << Save([](const QString &app, QList<CTemplateProperty> &list) {
        QList<orv::TemplateSearchSettings> settings;
        orv::TemplateSearchSettings region;
        region.region = QRect(10, 20, 300, 200);
        return orv::set_template_search_settings(list, settings, app, 2, region) == orv::TemplateEdit::Done;
    });
    QTest::newRow("保存图像: a PNG") << Save([](const QString &app, QList<CTemplateProperty> &) {
        // Random pixels hardly compress, so the PNG stays near its raw 60 x 80 x 3 = 14,400 bytes.
        // The name is new, so a refused save must not leave even an empty picture.png.
        cv::Mat noise(60, 80, CV_8UC3);
        cv::randu(noise, 0, 255);
        return orv::write_image_file(noise, orv::setting_dir(app) + QStringLiteral("/picture.png"), ".png");
    });
    QTest::newRow("新建模板") << Save([](const QString &app, QList<CTemplateProperty> &list) {
        return orv::append_template(list, app, QStringLiteral("added")) == orv::TemplateEdit::Done;
    });
    QTest::newRow("重命名") << Save([](const QString &app, QList<CTemplateProperty> &list) {
        return orv::rename_template(list, app, 2, QStringLiteral("renamed")) == orv::TemplateEdit::Done;
    });
    QTest::newRow("删除 the first") << Save([](const QString &app, QList<CTemplateProperty> &list) {
        return orv::remove_template(list, app, 0) == orv::TemplateEdit::Done;
    });
}

void FullDiskTest::save_on_a_full_disk_is_refused()
{
    QFETCH(Save, save);
    orv_test::SmallFilesystem disk(256 * 1024);
    if (!disk.mounted())
        QSKIP(qPrintable(QStringLiteral("no full disk to test on: %1").arg(disk.why_not())));
    const QString app = disk.path();
    const QString setting = orv::setting_dir(app);
    QVERIFY(QDir().mkpath(setting));
    QList<CTemplateProperty> list;
    for (int i = 0; i < 3; ++i) {
        list.append(orv::new_template_record("t" + std::to_string(i)));
        // Bitmaps are named by row and hold greys 10, 11 and 12, so one that ended up under
        // another row's name would show in the snapshot.
        QVERIFY(orv::write_template_img(grey(30, 40, 10 + i), orv::template_bitmap_path(app, i)));
    }
    QVERIFY(orv::write_template_pro_list(list, orv::template_list_path(app)));
    QVERIFY(orv::write_sys_set(CCameraSet(), orv::sys_setting_path(app)));
    // Taken after the whole setup and before the disk is filled, as the state a refused save has
    // to preserve.
    const auto before = snapshot(setting);
    const QList<CTemplateProperty> list_before = list;

    QVERIFY(disk.fill());
    QVERIFY(!save(app, list));
    QCOMPARE(list, list_before);
    QVERIFY(snapshot(setting) == before);
    // Reading the list back shows that it still loads, with the same records as in memory.
    QList<CTemplateProperty> back;
    QVERIFY(orv::read_template_pro_list(back, orv::template_list_path(app)));
    QCOMPARE(back, list_before);

    QVERIFY(disk.make_room());
    // The list is still the original here, so the same closure repeats the same change from the
    // same start.
    QVERIFY(save(app, list));
    // Guards against a save that reports success without writing: sys_setting.xml, for example,
    // must now hold exposure 4321.
    QVERIFY(snapshot(setting) != before);
}

QTEST_GUILESS_MAIN(FullDiskTest)
#include "tst_full_disk.moc"
