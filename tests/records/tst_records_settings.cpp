// CCameraSet and sys_setting.xml: defaults, equality, the file's layout,
// round trips, missing keys, missing and damaged files, and a save without
// the directory. Saves that fail midway: tests/reliability/tst_save_faults.

#include "bad_file_contents.h"
#include "log_capture.h"
#include "record_files.h"
#include "record_text.h"

#include <camera_settings_file.h>
#include <camera_settings_limits.h>
#include <ccameraset.h>
#include <setting_paths.h>
#include <storage_document.h>

#include <QSize>
#include <QTest>

using record_files::SettingDir;

namespace {

// The trailing newline is part of the expected text: log.lines() is compared with these strings as
// whole values, so changed wording or a dropped newline in the reader or writer fails the tests.
// The lines expected from keep_camera_settings_in_range() carry no newline.
const QString kReadOk = QStringLiteral("read_sys_set ok\n");
const QString kReadError = QStringLiteral("read_sys_set open error\n");
const QString kWriteOk = QStringLiteral("write_sys_set ok\n");
const QString kWriteError = QStringLiteral("write_sys_set open error\n");

// file_layout() checks this order, and missing_keys() relies on it: the address comes first, and
// key i above 0 matches element i - 1 of fields(). Key 7, exp_time, is element 6. A new key has to
// go into both lists at matching places.
const QStringList kKeys = {
    QStringLiteral("ip_str"), QStringLiteral("cam_w"), QStringLiteral("cam_h"),
    QStringLiteral("cam_show_w"), QStringLiteral("cam_show_h"), QStringLiteral("triger_mode_on"),
    QStringLiteral("cam_mode"), QStringLiteral("exp_time"), QStringLiteral("filter_type"),
    QStringLiteral("filter_para"), QStringLiteral("gray"), QStringLiteral("reconnect_ms"),
};

// Every field differs from its default and from the others.
CCameraSet distinct_record()
{
    // The two flags are turned round from their defaults, trigger 0 to 1 and gray 1 to 0, so that
    // a reader or writer that skipped one of them would leave a visible difference.
    CCameraSet set;
    set.cam_w = 2448;
    set.cam_h = 2048;
    set.cam_show_w = 612;
    set.cam_show_h = 512;
    set.triger_mode_on = 1;
    set.cam_mode = 2;
    set.exp_time = 3500;
    set.filter_type = 2;
    set.filter_para = 7;
    set.gray = 0;
    set.ip_str = "10.0.0.7";
    set.reconnect_ms = 5000;
    return set;
}

// The address is text and has no place in a list of integers, so the tests that use this compare
// ip_str separately. The 64-bit elements hold any 32-bit field unchanged.
QList<std::int64_t> fields(const CCameraSet &s)
{
    return {s.cam_w, s.cam_h, s.cam_show_w, s.cam_show_h, s.triger_mode_on, s.cam_mode,
            s.exp_time, s.filter_type, s.filter_para, s.gray, s.reconnect_ms};
}

} // namespace

class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    // Equality looks at every field: a change to any one makes two records differ.
    void equality_sees_every_field()
    {
        // A lambda without captures converts to a plain function pointer, which lets one loop run
        // all the changes. The list is kept by hand: a field added to CCameraSet is not covered
        // until it has an entry here.
        const std::vector<void (*)(CCameraSet &)> changes = {
            [](CCameraSet &s) { ++s.cam_w; },          [](CCameraSet &s) { ++s.cam_h; },
            [](CCameraSet &s) { ++s.cam_show_w; },     [](CCameraSet &s) { ++s.cam_show_h; },
            [](CCameraSet &s) { ++s.triger_mode_on; }, [](CCameraSet &s) { ++s.cam_mode; },
            [](CCameraSet &s) { ++s.exp_time; },       [](CCameraSet &s) { ++s.filter_type; },
            [](CCameraSet &s) { ++s.filter_para; },    [](CCameraSet &s) { ++s.gray; },
            [](CCameraSet &s) { s.ip_str += "1"; },     [](CCameraSet &s) { ++s.reconnect_ms; },
        };
        const CCameraSet base = distinct_record();
        // Without this check an operator that called any two records different would pass the
        // whole loop below.
        QCOMPARE(base, distinct_record());
        for (std::size_t i = 0; i < changes.size(); ++i) {
            // A fresh copy for each change, so that a difference comes from that one field and not
            // from an earlier step.
            CCameraSet other = base;
            changes[i](other);
            // The number in the message is the position in the list above, counted from 0: "field
            // 10" is ip_str.
            QVERIFY2(other != base, qPrintable(QStringLiteral("field %1").arg(i)));
        }
    }

    // The numbers stand in the order of fields(). Other tests repeat some of them as literals,
    // such as 646 x 482 for the display and 2000 for the interval, so a changed default has to be
    // changed there too.
    void defaults()
    {
        const CCameraSet set;
        QCOMPARE(fields(set), (QList<std::int64_t>{1292, 964, 646, 482, 0, 1, 100, 0, 1, 1, 2000}));
        QCOMPARE(set.ip_str, std::string("192.168.0.50"));
    }

    void paths_data()
    {
        // The variable's value; a null text leaves it unset.
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QString>("dir");
        // Beside the application, "setting" is appended to its directory. A directory named by the
        // variable is used as it stands, with nothing appended.
        QTest::newRow("beside the application") << QString() << QStringLiteral("/opt/panel/bin/setting");
        QTest::newRow("empty: beside the application") << QStringLiteral("") << QStringLiteral("/opt/panel/bin/setting");
        QTest::newRow("named by the host") << QStringLiteral("/home/op/.local/share/orv/setting")
                                           << QStringLiteral("/home/op/.local/share/orv/setting");
        // The separator has to go, because the file names are joined with one of their own:
        // "/srv/orv/" would otherwise give "/srv/orv//sys_setting.xml".
        QTest::newRow("trailing separator") << QStringLiteral("/srv/orv/") << QStringLiteral("/srv/orv");
    }
    void paths()
    {
        QFETCH(QString, variable);
        QFETCH(QString, dir);
        const QByteArray before = qgetenv(orv::kSettingDirVariable);
        // qgetenv() gives an empty array both for an unset variable and for one set to nothing, so
        // whether it was set is kept apart from its value.
        const bool was_set = qEnvironmentVariableIsSet(orv::kSettingDirVariable);
        // QString() is null while QStringLiteral("") is empty but not null. isNull() therefore
        // separates the unset row from the empty one; isEmpty() would treat both as unset.
        if (variable.isNull())
            qunsetenv(orv::kSettingDirVariable);
        else
            qputenv(orv::kSettingDirVariable, variable.toLocal8Bit());
        const QString app = QStringLiteral("/opt/panel/bin");
        const QString &prefix = dir;
        QCOMPARE(orv::setting_dir(app), dir);
        QCOMPARE(orv::sys_setting_path(app), prefix + QStringLiteral("/sys_setting.xml"));
        QCOMPARE(orv::template_list_path(app), prefix + QStringLiteral("/orv_template_setting.xml"));
        QCOMPARE(orv::template_bitmap_path(app, 0), prefix + QStringLiteral("/0.bmp"));
        QCOMPARE(orv::template_bitmap_path(app, 12), prefix + QStringLiteral("/12.bmp"));
        // The other tests build their paths through the same functions, and a value left in the
        // environment would send their files to another directory.
        if (was_set)
            qputenv(orv::kSettingDirVariable, before);
        else
            qunsetenv(orv::kSettingDirVariable);
    }

    // Twelve top-level keys in order, the address as text, the rest integers.
    void file_layout()
    {
        SettingDir dir;
        QVERIFY(dir.isValid());
        const QString path = orv::sys_setting_path(dir.app());
        LogCapture log;
        QVERIFY(orv::write_sys_set(CCameraSet(), path));
        QCOMPARE(log.lines(), QStringList{kWriteOk});

        // The file is opened with OpenCV directly and not with read_sys_set(), so a mistake shared
        // by writer and reader cannot hide itself.
        cv::FileStorage fs(path.toStdString(), cv::FileStorage::READ);
        QVERIFY(fs.isOpened());
        QCOMPARE(record_files::keys_in_order(fs.root()), kKeys);
        QVERIFY(fs["ip_str"].isString());
        QCOMPARE(fs["ip_str"].string(), std::string("192.168.0.50"));
        // Starts at 1 because key 0 is the address, checked as a string above. isInt() also rules
        // out a number stored as a real or as quoted text.
        for (int i = 1; i < kKeys.size(); ++i)
            QVERIFY2(fs[kKeys[i].toStdString()].isInt(), qPrintable(kKeys[i]));
        QCOMPARE(static_cast<int>(fs["cam_w"]), 1292);
        QCOMPARE(static_cast<int>(fs["cam_mode"]), 1);
    }

    void round_trip_data()
    {
        QTest::addColumn<int>("which");
        QTest::newRow("defaults") << 0;
        QTest::newRow("distinct values, trigger on, hardware") << 1;
        QTest::newRow("empty address, negative and extreme values") << 2;
    }
    void round_trip()
    {
        QFETCH(int, which);
        CCameraSet written = which == 0 ? CCameraSet() : distinct_record();
        // The limits of the 32-bit fields and a negative parameter have to survive as they are:
        // reading and writing neither clamp nor reject them. Range checks are a separate step,
        // keep_camera_settings_in_range().
        if (which == 2) {
            written.ip_str.clear();
            written.cam_w = std::numeric_limits<std::int32_t>::min();
            written.exp_time = std::numeric_limits<std::int32_t>::max();
            written.filter_para = -1;
        }
        SettingDir dir;
        const QString path = orv::sys_setting_path(dir.app());
        QVERIFY(orv::write_sys_set(written, path));

        // The target starts as the other record: distinct values when defaults were written,
        // defaults otherwise. A field the reader forgot would keep its old value and show up in
        // the last comparison.
        CCameraSet read = which == 0 ? distinct_record() : CCameraSet();
        // Created after the write, so that the writer's own "ok" line is not among the captured
        // ones.
        LogCapture log;
        QVERIFY(orv::read_sys_set(read, path));
        QCOMPARE(log.lines(), QStringList{kReadOk});
        QCOMPARE(read, written);
    }

    // An address is a text field under the same rule as a template name.
    void address_edges_data() { record_files::add_text_edge_rows(); }
    void address_edges()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, storable);
        SettingDir dir;
        const QString path = orv::sys_setting_path(dir.app());
        QVERIFY(orv::write_sys_set(CCameraSet(), path));
        // The defaults are saved first to have something to lose: a refused address must leave
        // exactly these bytes behind.
        const QByteArray old_file = file_bytes(path);
        CCameraSet set = distinct_record();
        set.ip_str = text.toStdString();

        QCOMPARE(orv::write_sys_set(set, path), storable);
        CCameraSet read;
        QVERIFY(orv::read_sys_set(read, path));
        // A storable address comes back with the whole new record. A refused one leaves the
        // defaults written first, with none of the other new fields saved.
        QCOMPARE(read, storable ? set : CCameraSet());
        if (!storable)
            QCOMPARE(file_bytes(path), old_file);
    }

    // Writing, reading and writing again must reach a fixed point, so that opening and saving the
    // settings without a change does not alter the file.
    void saving_again_gives_the_same_file()
    {
        SettingDir dir;
        const QString path = orv::sys_setting_path(dir.app());
        CCameraSet set = distinct_record();
        QVERIFY(orv::write_sys_set(set, path));
        const QByteArray first = file_bytes(path);
        QVERIFY(!first.isEmpty());
        QVERIFY(orv::read_sys_set(set, path));
        QVERIFY(orv::write_sys_set(set, path));
        QCOMPARE(file_bytes(path), first);
        // Also shows that a finished save leaves no temporary or backup file beside the document.
        QCOMPARE(dir.entries(), QStringList{QStringLiteral("sys_setting.xml")});
    }

    // A missing key gives 0 or the empty address, not the default; only the
    // reconnection interval, which files written before it lack, gives its
    // default, so that such a file keeps the reconnection on.
    void missing_keys_data()
    {
        QTest::addColumn<QString>("missing");
        for (const QString &key : kKeys)
            QTest::newRow(qPrintable(key)) << key;
    }
    void missing_keys()
    {
        QFETCH(QString, missing);
        QByteArray body;
        const CCameraSet full = distinct_record();
        const QList<std::int64_t> values = fields(full);
        // Builds the file by hand from the full record, leaving out the key under test. The writer
        // cannot be used for this, as it writes all twelve keys.
        for (int i = 0; i < kKeys.size(); ++i) {
            if (kKeys[i] == missing)
                continue;
            const QByteArray key = kKeys[i].toLatin1();
            // The address needs quotes to be stored as text. The integers come from fields(),
            // which has no address, hence i - 1: key 1, cam_w, takes values[0], 2448.
            const QByteArray value = i == 0 ? QByteArray("\"") + full.ip_str.c_str() + '"'
                                            : QByteArray::number(qlonglong(values[i - 1]));
            body += '<' + key + '>' + value + "</" + key + ">\n";
        }
        SettingDir dir;
        const QString path = orv::sys_setting_path(dir.app());
        QVERIFY(record_files::write_bytes(path, record_files::storage(body)));

        CCameraSet expected = full;
        const int index = kKeys.indexOf(missing);
        if (index == 0)
            expected.ip_str.clear();
        CCameraSet read; // defaults, which the missing key must not keep
        QVERIFY(orv::read_sys_set(read, path));
        QList<std::int64_t> expected_fields = fields(expected);
        // Index 0 is the address, handled above. For "gray", index 10, element 9 becomes 0 and the
        // other ten keep their distinct values, so a key read into the wrong field is noticed as
        // well.
        if (index > 0)
            expected_fields[index - 1] = missing == QLatin1String("reconnect_ms") ? 2000 : 0;
        QCOMPARE(read.ip_str, expected.ip_str);
        QCOMPARE(fields(read), expected_fields);
    }

    // The extreme case of missing keys: a file with a single entry is still valid and loads. All
    // integers become 0 although the record held its defaults before, and the interval alone
    // becomes 2000.
    void only_the_address()
    {
        SettingDir dir;
        const QString path = orv::sys_setting_path(dir.app());
        QVERIFY(record_files::write_bytes(path, record_files::storage("<ip_str>\"172.16.1.2\"</ip_str>\n")));
        CCameraSet read;
        QVERIFY(orv::read_sys_set(read, path));
        QCOMPARE(read.ip_str, std::string("172.16.1.2"));
        QCOMPARE(fields(read), (QList<std::int64_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2000}));
    }

    void missing_file()
    {
        SettingDir dir;
        CCameraSet set = distinct_record();
        LogCapture log;
        QVERIFY(!orv::read_sys_set(set, orv::sys_setting_path(dir.app())));
        // A missing directory gives the same result and the same line as a missing file.
        QVERIFY(!orv::read_sys_set(set, dir.app() + QStringLiteral("/no_such_dir/setting/sys_setting.xml")));
        QCOMPARE(log.lines(), (QStringList{kReadError, kReadError}));
        // A failed read must not clear or half fill the record, as the caller goes on using it.
        QCOMPARE(set, distinct_record());
    }

    // Treated like a file that cannot be opened: one error line, the record
    // in memory as it was, the file on disk untouched.
    void damaged_files_data()
    {
        using namespace orv_test;
        QTest::addColumn<QByteArray>("content");
        // "valid" holds what the writer really produces and is used for cuts relative to its size
        // or closing tag. "good" below is a ready-made text with known entries, used where a row
        // replaces or cuts at a given one.
        QByteArray valid;
        {
            SettingDir dir;
            orv::write_sys_set(distinct_record(), orv::sys_setting_path(dir.app()));
            valid = file_bytes(orv::sys_setting_path(dir.app()));
        }
        const QByteArray good = good_settings_file();
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("not xml") << QByteArray("cam_w = 1292\ncam_h = 964\n");
        QTest::newRow("not xml (ini)") << QByteArray("[camera]\nip_str=192.168.0.50\ncam_w=1292\n");
        QTest::newRow("xml of another program")
            << QByteArray("<?xml version=\"1.0\"?>\n<config><cam_w>1</cam_w></config>\n");
        // The length is given because the data starts with a NUL; without it QByteArray would stop
        // there and the row would repeat the empty file.
        QTest::newRow("binary, short") << QByteArray("\x00\xff\x13\x37\x00\x01", 6);
        QTest::newRow("binary") << binary_garbage(4096);
        QTest::newRow("binary after a good head") << good.left(60) + binary_garbage(512);
        QTest::newRow("truncated halfway") << valid.left(valid.size() / 2);
        // The tag is 12 characters long, so adding 14 keeps two digits of 646: the text ends in
        // "<cam_show_w>64", which could pass for a number if the missing end went unnoticed.
        QTest::newRow("truncated in a value") << good.left(good.indexOf("<cam_show_w>") + 14);
        // Complete up to the closing root tag, so all the values are there and nothing but the
        // structure tells that the file was cut.
        QTest::newRow("unclosed root") << valid.left(valid.lastIndexOf("</opencv_storage>"));
        QTest::newRow("text for an integer") << record_files::storage("<cam_w>wide</cam_w>\n");
        // replace() changes the array in place, hence the copy. The searched text must occur in
        // good_settings_file() exactly: a replace() that finds nothing leaves a good file, which
        // loads and fails the row.
        QTest::newRow("map for a size") << QByteArray(good).replace("<cam_h>964</cam_h>", "<cam_h><a>1</a></cam_h>");
        QTest::newRow("map for the address") << record_files::storage("<ip_str><a>1</a></ip_str>\n");
        QTest::newRow("list for the address")
            << QByteArray(good).replace("<ip_str>\"192.168.0.50\"</ip_str>", "<ip_str>1 2 3</ip_str>");
        QTest::newRow("damaged XML declaration") << QByteArray("<?xml venen=");
        static const char nul_head[] = "<?xml version=\0\0\0\x04\"?>\n<opencv_storage>\n"
                                       "<ip_str>\"192.168.1.20\"</ip_str>\n</opencv_storage>\n";
        // The NULs lie inside the array, so the length comes from sizeof and not from the string's
        // end; the 1 taken off is the closing NUL the compiler adds.
        QTest::newRow("NUL in the XML declaration") << QByteArray(nul_head, int(sizeof nul_head) - 1);
        QTest::newRow("deeply nested XML") << nested_xml("cam_w", kDeepNesting);
        QTest::newRow("deeply nested JSON") << nested_json("cam_w", kDeepNesting);
        QTest::newRow("deeply nested YAML") << nested_yaml("cam_w", kDeepNesting);
        // The parser would wrap these to 100, 5 and 0.
        QTest::newRow("exposure past 32 bits") << QByteArray(good).replace("<exp_time>100<", "<exp_time>4294967396<");
        QTest::newRow("width below 32 bits")
            << QByteArray(good).replace("<cam_w>1292<", "<cam_w>-4294967291<");
        QTest::newRow("hexadecimal past 32 bits") << QByteArray(good).replace("<gray>1<", "<gray>0x100000000<");
        QTest::newRow("past 64 bits") << QByteArray(good).replace("<cam_h>964<", "<cam_h>99999999999999999999<");
        // 2147483648 is 2^31, one more than a signed 32-bit field can hold. The highest value
        // itself, 2147483647, is valid and is covered by the round trip.
        QTest::newRow("one past the highest") << QByteArray(good).replace("<cam_h>964<", "<cam_h>2147483648<");
    }
    void damaged_files()
    {
        QFETCH(QByteArray, content);
        SettingDir dir;
        const QString path = orv::sys_setting_path(dir.app());
        QVERIFY(record_files::write_bytes(path, content));
        CCameraSet set = distinct_record();
        LogCapture log;
        QVERIFY(!orv::read_sys_set(set, path));
        QCOMPARE(log.lines(), QStringList{kReadError});
        QCOMPARE(set, distinct_record());
        // The operator's file is the only copy of those settings, so a failed read neither repairs
        // nor replaces it.
        QCOMPARE(file_bytes(path), content);
    }

    void oversized_file_is_refused()
    {
        SettingDir dir;
        const QString path = orv::sys_setting_path(dir.app());
        QVERIFY(orv::write_sys_set(distinct_record(), path));
        QFile file(path);
        // The document at the start is complete and would load on its own, so the refusal comes
        // from what follows it.
        QVERIFY(file.resize(orv::kMaxDocumentSize + 1)); // sparse: the valid document, then zeros
        CCameraSet set;
        LogCapture log;
        QVERIFY(!orv::read_sys_set(set, path));
        QCOMPARE(log.lines(), QStringList{kReadError});
        QCOMPARE(set, CCameraSet());
    }

    // The document's size is read before anything else; a settings file is
    // bounded far below the other documents.
    void settings_size_bound_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("read");
        QTest::newRow("at the bound") << orv::kMaxSettingsFileSize << true;
        QTest::newRow("one byte over") << orv::kMaxSettingsFileSize + 1 << false;
        QTest::newRow("60 MB") << qint64(60) * 1000 * 1000 << false;
    }
    void settings_size_bound()
    {
        QFETCH(qint64, size);
        QFETCH(bool, read);
        SettingDir dir;
        const QString path = orv::sys_setting_path(dir.app());
        QByteArray content = orv_test::good_settings_file();
        // 777 differs from the default of 100, so the value shows whether this file was really
        // loaded or the record was left alone.
        content.replace("<exp_time>100<", "<exp_time>777<");
        // Spaces after the closing root tag do not change the document, so the rows differ in size
        // alone and all of them would otherwise be readable.
        content += QByteArray(int(size) - content.size(), ' ');
        QVERIFY(record_files::write_bytes(path, content));
        CCameraSet set;
        LogCapture log;
        QCOMPARE(orv::read_sys_set(set, path), read);
        QCOMPARE(set.exp_time, read ? 777 : CCameraSet().exp_time);
        QCOMPARE(log.lines(), QStringList{read ? QStringLiteral("read_sys_set ok\n") : kReadError});
    }

    // A display size the panel cannot use is logged and replaced by the
    // default; a trigger or filter value the form has no item for is
    // logged, naming the key, and kept; a usable record is left alone.
    void values_out_of_range_data()
    {
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        QTest::addColumn<QString>("line");
        // The markers are filled in order with key, value and highest allowed value. "cam_mode 3
        // out of range 0..2, kept" is thus the line for the first such row.
        const QString mode = QStringLiteral("sys_setting.xml %1 %2 out of range 0..%3, kept");
        QTest::newRow("in range") << QByteArray() << QByteArray() << QString();
        QTest::newRow("cam_mode 3") << QByteArray("<cam_mode>1<") << QByteArray("<cam_mode>3<")
                                    << mode.arg("cam_mode").arg(3).arg(2);
        QTest::newRow("cam_mode -1") << QByteArray("<cam_mode>1<") << QByteArray("<cam_mode>-1<")
                                     << mode.arg("cam_mode").arg(-1).arg(2);
        QTest::newRow("filter_type 7") << QByteArray("<filter_type>0<") << QByteArray("<filter_type>7<")
                                       << mode.arg("filter_type").arg(7).arg(2);
        QTest::newRow("triger_mode_on 2") << QByteArray("<triger_mode_on>0<") << QByteArray("<triger_mode_on>2<")
                                          << mode.arg("triger_mode_on").arg(2).arg(1);
        const QString size = QStringLiteral("display size %1 x %2 unusable, using 646 x 482");
        // The rows change the width only; values_out_of_range() gives the height the same number.
        // 3000 x 3000 is 9,000,000 pixels and is replaced, while 2048 x 2048, 4,194,304 pixels, is
        // kept.
        QTest::newRow("display 3000 x 3000") << QByteArray("<cam_show_w>646<") << QByteArray("<cam_show_w>3000<")
                                             << size.arg(3000).arg(3000);
        QTest::newRow("display 2048 x 2048") << QByteArray("<cam_show_w>646<") << QByteArray("<cam_show_w>2048<")
                                             << QString();
    }
    void values_out_of_range()
    {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QFETCH(QString, line);
        SettingDir dir;
        const QString path = orv::sys_setting_path(dir.app());
        QByteArray content = orv_test::good_settings_file();
        // The 12 characters of "<cam_show_w>" are dropped and the height's tag is put in their
        // place: "<cam_show_w>3000<" becomes "<cam_show_h>3000<". Other rows put the same text
        // back and change nothing.
        content.replace("<cam_show_h>482<", to.startsWith("<cam_show_w>") ? "<cam_show_h>" + to.mid(12) : "<cam_show_h>482<");
        if (!from.isEmpty())
            content.replace(from, to);
        QVERIFY(record_files::write_bytes(path, content));
        CCameraSet set;
        QVERIFY(orv::read_sys_set(set, path));
        // The copy is taken between reading and checking, since reading accepts these values and
        // the second step alone reports or replaces them.
        const CCameraSet as_read = set;
        LogCapture log;
        QCOMPARE(orv::keep_camera_settings_in_range(set), line.isEmpty());
        QCOMPARE(log.lines(), line.isEmpty() ? QStringList() : QStringList{line});
        // One factor is widened first, so the product is formed in 64 bits and cannot overflow for
        // large sizes.
        QVERIFY(qint64(set.cam_show_w) * set.cam_show_h <= orv::kMaxShowPixels);
        const bool display_replaced = line.startsWith(QLatin1String("display size"));
        // A trigger or filter value is reported but kept, so the record must equal its copy there,
        // although the function returned false.
        QCOMPARE(set == as_read, !display_replaced);
        if (display_replaced)
            QCOMPARE(QSize(set.cam_show_w, set.cam_show_h), QSize(646, 482));
    }

    // The reconnection interval: a file without it (written before it was
    // kept) reconnects every 2 s, 0 never; an interval below 2 s would try
    // a camera more often than it may be, and is raised to 2 s; a negative
    // one means nothing and gives the default. Both are logged.
    void reconnect_interval_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<int>("interval");
        QTest::addColumn<QString>("line");
        QTest::newRow("absent") << QByteArray() << 2000 << QString();
        QTest::newRow("off") << QByteArray("<reconnect_ms>0</reconnect_ms>") << 0 << QString();
        QTest::newRow("5 s") << QByteArray("<reconnect_ms>5000</reconnect_ms>") << 5000 << QString();
        QTest::newRow("2 s") << QByteArray("<reconnect_ms>2000</reconnect_ms>") << 2000 << QString();
        // The largest interval that still has to be raised; the row above, exactly 2000, must pass
        // without a line.
        QTest::newRow("1999 ms") << QByteArray("<reconnect_ms>1999</reconnect_ms>") << 2000
                                 << QStringLiteral("sys_setting.xml reconnect_ms 1999 below 2000, using 2000");
        QTest::newRow("1 ms") << QByteArray("<reconnect_ms>1</reconnect_ms>") << 2000
                              << QStringLiteral("sys_setting.xml reconnect_ms 1 below 2000, using 2000");
        QTest::newRow("negative") << QByteArray("<reconnect_ms>-3</reconnect_ms>") << 2000
                                  << QStringLiteral("sys_setting.xml reconnect_ms -3 unusable, using 2000");
    }
    void reconnect_interval()
    {
        QFETCH(QByteArray, entry);
        QFETCH(int, interval);
        QFETCH(QString, line);
        SettingDir dir;
        const QString path = orv::sys_setting_path(dir.app());
        QByteArray content = orv_test::good_settings_file();
        // The entry goes in just before the closing root tag. For the "absent" row it is empty and
        // only a line break is added.
        content.replace("</opencv_storage>", entry + "\n</opencv_storage>");
        QVERIFY(record_files::write_bytes(path, content));
        CCameraSet set;
        // A value that no row expects. Should the reader leave the field alone when the key is
        // absent, 12345 would remain instead of 2000.
        set.reconnect_ms = 12345;
        QVERIFY(orv::read_sys_set(set, path));
        LogCapture log;
        // The result is false when something was logged, even though the interval is usable again
        // afterwards.
        QCOMPARE(orv::keep_camera_settings_in_range(set), line.isEmpty());
        QCOMPARE(log.lines(), line.isEmpty() ? QStringList() : QStringList{line});
        QCOMPARE(set.reconnect_ms, interval);
    }

    // The system never makes the directory.
    void save_without_setting_directory()
    {
        // A bare temporary directory without the "setting" folder that write_sys_set() needs, so
        // the file cannot be created.
        QTemporaryDir app;
        LogCapture log;
        QVERIFY(!orv::write_sys_set(CCameraSet(), orv::sys_setting_path(app.path())));
        QCOMPARE(log.lines(), QStringList{kWriteError});
        // Checked after the failed save, as a writer that made the folder and then failed would
        // log the same line.
        QVERIFY(!QDir(orv::setting_dir(app.path())).exists());
    }

};

// Runs on QCoreApplication, so these tests need neither a display nor a GUI platform plugin.
QTEST_GUILESS_MAIN(TestSettings)
#include "tst_records_settings.moc"
