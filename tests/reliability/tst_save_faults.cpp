// Saves that fail at each step, for every file the system saves and for
// the save routine beneath them, and texts that once broke the files they
// were saved in.

#include "file_bytes.h"
#include "log_capture.h"
#include "record_text.h"
#include "save_faults.h"

#include <camera_settings_file.h>
#include <ccameraset.h>
#include <ctemplateproperty.h>
#include <storage_document.h>
#include <template_files.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace {

// Sets just these two fields; the rest stay as CCameraSet's constructor leaves them, which is
// where the 646 expected for cam_show_w further down comes from.
CCameraSet settings_with(const std::string &ip, int exp_time)
{
    CCameraSet s;
    s.ip_str = ip;
    s.exp_time = exp_time;
    return s;
}

// Records made here differ in name and grad_th alone, so giving each one its own grad_th makes a
// mixed-up or half-read list show in the comparison.
CTemplateProperty template_named(const std::string &name, int grad_th)
{
    CTemplateProperty t;
    t.name = name;
    t.cen_type = cen_double_l;
    t.degree_start = 90;
    t.degree_end = 110;
    t.scale_start = 95;
    t.scale_end = 105;
    t.grad_th = grad_th;
    t.positive = 1;
    return t;
}


} // namespace

class SaveFaultsTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each data row as well as before each plain test, so a row starts
    // in an empty directory and cannot see files from the row before. Replacing the pointer
    // deletes the previous directory with its contents.
    void init()
    {
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
    }

    void failed_save_keeps_old_file_data();
    void failed_save_keeps_old_file();
    void failed_sync_fails_the_save_data();
    void failed_sync_fails_the_save();
    void collection_like_texts_survive_a_save_data();
    void collection_like_texts_survive_a_save();
    void unreadable_text_is_not_saved();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // Hidden files are included so that a temporary file with a leading dot would also show up.
    // QDir sorts by name by default, so two calls can be compared directly as lists.
    QStringList entries() const { return QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden); }

    std::unique_ptr<QTemporaryDir> m_dir;
};

namespace {

// One file the system saves: its old and its new content, saved through the
// code under test, the lines a failed save logs (and nothing else), and a
// check of what reads back.
struct SaveSubject {
    QString file;
    std::function<bool(const QString &)> save_old;
    std::function<bool(const QString &)> save_new;
    // Compared as a whole with the captured log, so an empty list means the failed save must log
    // nothing and report through its return value alone.
    QStringList failure_lines;
    std::function<bool(const QString &)> reads_old;
    std::function<bool(const QString &)> reads_new;
};

// A kind other than the three named ones falls through to the bitmap case at the end. The closures
// capture by value because the returned subject outlives the locals here.
SaveSubject save_subject(const QString &kind)
{
    if (kind == QLatin1String("document")) {
        // Old and new differ in length as well as in content, so a new file cut off at 4096 bytes
        // still cannot pass for the old one.
        const QByteArray old_bytes(4096, 'o');
        const QByteArray new_bytes(8192, 'n');
        const auto reads = [](const QByteArray &expected) {
            return [expected](const QString &target) {
                QByteArray bytes;
                return orv::load_file(target, bytes) && bytes == expected;
            };
        };
        return {QStringLiteral("doc.xml"),
                [old_bytes](const QString &target) { return orv::save_file(target, old_bytes); },
                [new_bytes](const QString &target) { return orv::save_file(target, new_bytes); },
                {}, reads(old_bytes), reads(new_bytes)};
    }
    if (kind == QLatin1String("settings")) {
        const auto reads = [](const CCameraSet &expected) {
            return [expected](const QString &target) {
                CCameraSet back;
                return orv::read_sys_set(back, target) && back == expected;
            };
        };
        const CCameraSet old_set = settings_with("10.0.0.1", 100);
        const CCameraSet new_set = settings_with("10.0.0.2", 200);
        return {QStringLiteral("sys_setting.xml"),
                [old_set](const QString &target) { return orv::write_sys_set(old_set, target); },
                [new_set](const QString &target) { return orv::write_sys_set(new_set, target); },
                {QStringLiteral("write_sys_set open error\n")}, reads(old_set), reads(new_set)};
    }
    if (kind == QLatin1String("template list")) {
        const auto reads = [](const QList<CTemplateProperty> &expected) {
            return [expected](const QString &target) {
                QList<CTemplateProperty> back;
                return orv::read_template_pro_list(back, target) && back == expected;
            };
        };
        // Two records against three: a file that mixed the old count with the new records, or the
        // reverse, would not compare equal to either list.
        const QList<CTemplateProperty> old_list{template_named("old", 10), template_named("older", 11)};
        const QList<CTemplateProperty> new_list{template_named("new", 20), template_named("newer", 30),
                                                template_named("newest", 40)};
        return {QStringLiteral("orv_template_setting.xml"),
                [old_list](const QString &target) { return orv::write_template_pro_list(old_list, target); },
                [new_list](const QString &target) { return orv::write_template_pro_list(new_list, target); },
                {QStringLiteral("write_template_pro_list open error\n")}, reads(old_list), reads(new_list)};
    }
    const auto reads = [](int value, int side) {
        return [value, side](const QString &target) {
            // The size is tested first, so an empty image (0 rows) fails before its pixels are
            // looked at. The comparison then yields a mask that is nonzero where a pixel differs
            // from the value, and a count of 0 means the whole image has that grey.
            const cv::Mat back = orv::read_template_img(target);
            return back.rows == side && back.cols == side && cv::countNonZero(back != value) == 0;
        };
    };
    return {QStringLiteral("0.bmp"),
            [](const QString &target) { return orv::write_template_img(cv::Mat(12, 12, CV_8UC1, cv::Scalar(40)), target); },
            [](const QString &target) { return orv::write_template_img(cv::Mat(30, 30, CV_8UC1, cv::Scalar(200)), target); },
            {}, reads(40, 12), reads(200, 30)};
}

} // namespace

void SaveFaultsTest::failed_save_keeps_old_file_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<orv::SaveFault>("fault");
    QTest::addColumn<bool>("old_file");
    for (const char *kind : {"document", "settings", "template list", "bitmap"}) {
        for (const auto &f : orv_test::save_faults()) {
            for (const bool old_file : {true, false}) {
                // The row name is built in a temporary string, which is enough because newRow
                // keeps its own copy.
                QTest::newRow(qPrintable(QStringLiteral("%1, %2, %3")
                                             .arg(kind, f.first, old_file ? "over a file" : "no file before")))
                    << QString(kind) << f.second << old_file;
            }
        }
    }
}

// The save reports failure and logs it once; the old file is there byte for
// byte and reads back as it was (where there was none, none appears); no
// temporary file is left; once the fault is gone the same save goes through.
void SaveFaultsTest::failed_save_keeps_old_file()
{
    QFETCH(QString, kind);
    QFETCH(orv::SaveFault, fault);
    QFETCH(bool, old_file);
    const SaveSubject subject = save_subject(kind);
    const QString target = path(subject.file);
    if (old_file)
        QVERIFY(subject.save_old(target));
    const QByteArray old_bytes = file_bytes(target);
    // Listed before the fault is set, so whatever the failed save leaves behind appears as an
    // extra entry in the later comparison.
    const QStringList old_entries = entries();
    // Checks the starting point: bytes are present exactly when an old file was asked for, and a
    // missing file reads as empty.
    QCOMPARE(old_bytes.isEmpty(), !old_file);

    // Created after the old content is saved, so only lines from the failing save are in it when
    // they are compared.
    LogCapture log;
    {
        // The fault lasts until the closing brace. A failed check inside returns from the
        // function, and the destructor still lifts the fault before the next row.
        const orv::ScopedSaveFault failing(fault);
        QCOMPARE(orv::save_fault(), fault);
        QVERIFY(!subject.save_new(target));
    }
    QCOMPARE(orv::save_fault(), orv::SaveFault::None);
    QCOMPARE(log.lines(), subject.failure_lines);

    // Existence is checked apart from the bytes, because an empty file left behind would read the
    // same as no file at all.
    QCOMPARE(QFile::exists(target), old_file);
    QCOMPARE(file_bytes(target), old_bytes);
    QCOMPARE(entries(), old_entries);
    if (old_file)
        QVERIFY(subject.reads_old(target));

    // Also shows that the injected fault alone made this save fail, not its content or the target
    // path.
    QVERIFY(subject.save_new(target));
    QVERIFY(subject.reads_new(target));
}

void SaveFaultsTest::failed_sync_fails_the_save_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("old_file");
    for (const char *kind : {"document", "settings", "template list", "bitmap"}) {
        for (const bool old_file : {true, false})
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(kind, old_file ? "over a file" : "no file before")))
                << QString(kind) << old_file;
    }
}

// A sync that fails, as a failing disk reports it, fails the save: first
// that of the new content (the old file then stays), then that of the
// directory after the rename (the new file is in place, but a crash could
// still lose the rename, so the save is not reported done).
void SaveFaultsTest::failed_sync_fails_the_save()
{
    QFETCH(QString, kind);
    QFETCH(bool, old_file);
    const SaveSubject subject = save_subject(kind);
    const QString target = path(subject.file);
    if (old_file)
        QVERIFY(subject.save_old(target));
    const QByteArray old_bytes = file_bytes(target);
    const QStringList old_entries = entries();

    int failures = 0;
    for (int spare = 0;; ++spare) {
        QVERIFY2(spare < 10, "the save never went through");
        LogCapture log;
        bool saved = false;
        {
            const orv::ScopedSaveFault failing(orv::SaveFault::AtSync, spare);
            saved = subject.save_new(target);
        }
        if (saved)
            break;
        ++failures;
        QCOMPARE(log.lines(), subject.failure_lines);
        if (spare == 0) {
            QCOMPARE(file_bytes(target), old_bytes);
            QCOMPARE(entries(), old_entries);
        } else {
            QVERIFY(subject.reads_new(target));
        }
        if (old_file)
            QVERIFY(subject.save_old(target));
        else
            QVERIFY(QFile::remove(target) || !QFile::exists(target));
    }
    QCOMPARE(failures, 2);
    QVERIFY(subject.reads_new(target));
}

void SaveFaultsTest::collection_like_texts_survive_a_save_data()
{
    QTest::addColumn<QString>("text");
    // OpenCV's FileStorage stream operator takes a string beginning with [ or { as the start of a
    // sequence or map instead of as text.
    QTest::newRow("opens a list") << QStringLiteral("[92.168.1.20");
    QTest::newRow("opens a map") << QStringLiteral("{left}");
    QTest::newRow("bracketed tag") << QStringLiteral("[A] screw");
    QTest::newRow("markup") << QStringLiteral("<b>&\"'");
    // Written without quotes, 123 would be read back as an integer node, not as a string.
    QTest::newRow("looks like a number") << QStringLiteral("123");
    QTest::newRow("empty") << QString();
    QTest::newRow("Chinese") << QStringLiteral("螺母 [左]");
}

// A name or address is data: whatever the operator typed comes back, and
// the fields written after it stay fields of the record.
void SaveFaultsTest::collection_like_texts_survive_a_save()
{
    QFETCH(QString, text);
    // The conversion is UTF-8, so 螺母 goes into the record as six bytes, and fromStdString reverses
    // it for the comparison.
    const std::string s = text.toStdString();

    QVERIFY(orv::write_sys_set(settings_with(s, 777), path("sys_setting.xml")));
    CCameraSet settings;
    QVERIFY(orv::read_sys_set(settings, path("sys_setting.xml")));
    QCOMPARE(QString::fromStdString(settings.ip_str), text);
    QCOMPARE(settings.exp_time, 777);
    QCOMPARE(settings.cam_show_w, 646);

    // The second record has a plain name and comes after the odd one, so a text that opened or
    // closed a structure in the file would displace or swallow it.
    const QList<CTemplateProperty> list{template_named(s, 31), template_named("after", 32)};
    QVERIFY(orv::write_template_pro_list(list, path("orv_template_setting.xml")));
    QList<CTemplateProperty> back;
    QVERIFY(orv::read_template_pro_list(back, path("orv_template_setting.xml")));
    // Must come before the indexing: QCOMPARE returns from the test on a mismatch, so back[0] and
    // back[1] are reached only when both exist.
    QCOMPARE(back.size(), 2);
    QCOMPARE(back[0], list[0]);
    QCOMPARE(back[1], list[1]);
}

// A control character would be written as a character reference that XML
// forbids: the save is refused and the good file stays.
void SaveFaultsTest::unreadable_text_is_not_saved()
{
    const QString target = path("orv_template_setting.xml");
    QVERIFY(orv::write_template_pro_list({template_named("good", 5)}, target));
    const QByteArray old_bytes = file_bytes(target);
    LogCapture log;

    // The hex escape ends at the n, which is no hex digit, so the name holds a single byte of
    // value 1. A following letter from a to f would become part of the escape.
    QVERIFY(!orv::write_template_pro_list({template_named("bad\x01name", 6)}, target));

    // Counts this one line instead of comparing the whole log, so other lines logged during the
    // refusal do not matter.
    QCOMPARE(log.count(QStringLiteral("write_template_pro_list open error\n")), 1);
    QCOMPARE(file_bytes(target), old_bytes);
    QList<CTemplateProperty> back;
    QVERIFY(orv::read_template_pro_list(back, target));
    QCOMPARE(back.size(), 1);
    QCOMPARE(back[0].name, std::string("good"));
}

// Runs with a QCoreApplication, so no display is needed. As the class is defined in this .cpp, its
// moc output has to be included after it.
QTEST_GUILESS_MAIN(SaveFaultsTest)
#include "tst_save_faults.moc"
