// A FIFO, a device or a directory where a reader expects a file: the
// settings file, the list file, the journal, a template bitmap, a picture
// and a document read whole. Each is refused at once, without blocking,
// and the reader reports it as it reports a file it cannot use.

#include "log_capture.h"
#include "record_files.h"
#include "special_files.h"

#include <camera_settings_file.h>
#include <picture_file.h>
#include <setting_paths.h>
#include <template_files.h>
#include <template_list_editor.h>

#include <QtTest>

#include <functional>

namespace {

// Reads the file at `path` (inside the app directory `app`); true when the
// reader refused it as it should.
using Reader = std::function<bool(const QString &app, const QString &path)>;

struct ReaderCase {
    const char *name;
    QString (*path)(const QString &app);
    Reader refused;
};

QString journal_path(const QString &app)
{
    return orv::setting_dir(app) + QStringLiteral("/orv_template_setting.journal");
}

QString bitmap_path(const QString &app)
{
    return orv::template_bitmap_path(app, 0);
}

QString picture_path(const QString &app)
{
    return app + QStringLiteral("/part.png");
}

std::vector<ReaderCase> readers()
{
    return {
        {"settings file", orv::sys_setting_path,
         [](const QString &, const QString &path) {
             CCameraSet set;
             set.exp_time = 1234;
             return !orv::read_sys_set(set, path) && set.exp_time == 1234;
         }},
        {"list file", orv::template_list_path,
         [](const QString &, const QString &path) {
             QList<CTemplateProperty> list{CTemplateProperty()};
             return !orv::read_template_pro_list(list, path) && list.isEmpty();
         }},
        {"journal", journal_path,
         [](const QString &app, const QString &) {
             QString why;
             return !orv::recover_template_files(app, &why) && why == QLatin1String("unreadable");
         }},
        {"template bitmap", bitmap_path,
         [](const QString &, const QString &path) { return orv::read_template_img(path).empty(); }},
        {"picture", picture_path,
         [](const QString &, const QString &path) {
             const orv::PictureRead r = orv::read_picture(path, orv::kAnyPictureFormat, orv::PictureColour::Colour);
             return r.image.empty() && !r.missing && r.reason == QLatin1String("not a regular file");
         }},
        {"document read whole", orv::sys_setting_path,
         [](const QString &, const QString &path) {
             QByteArray bytes("untouched");
             return orv::load_bounded_file(path, 1024, bytes) == orv::FileLoad::NotRegularFile
                 && bytes == "untouched";
         }},
    };
}

} // namespace

class SpecialFilesTest : public QObject
{
    Q_OBJECT

private slots:
    void special_file_is_refused_at_once_data();
    void special_file_is_refused_at_once();
};

void SpecialFilesTest::special_file_is_refused_at_once_data()
{
    QTest::addColumn<int>("reader");
    QTest::addColumn<orv_test::SpecialFile>("kind");
    const auto all = readers();
    for (int r = 0; r < int(all.size()); ++r) {
        for (const auto kind : {orv_test::SpecialFile::Fifo, orv_test::SpecialFile::LinkToFifo,
                                orv_test::SpecialFile::Directory, orv_test::SpecialFile::LinkToDevice}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(all[r].name, orv_test::special_file_name(kind))))
                << r << kind;
        }
    }
}

void SpecialFilesTest::special_file_is_refused_at_once()
{
    QFETCH(int, reader);
    QFETCH(orv_test::SpecialFile, kind);
    const ReaderCase subject = readers()[std::size_t(reader)];
    record_files::SettingDir dir;
    const QString path = subject.path(dir.app());
    if (!orv_test::make_special_file(kind, path))
        QSKIP("no such file on this platform");
    bool refused = false;
    LogCapture log;
    QVERIFY2(orv_test::returns_promptly([&] { refused = subject.refused(dir.app(), path); }, path),
             "the reader blocked on the file");
    QVERIFY(refused);
    QVERIFY(QFileInfo::exists(path) || QFileInfo(path).isSymLink()); // left where it is
}

QTEST_GUILESS_MAIN(SpecialFilesTest)
#include "tst_special_files.moc"
