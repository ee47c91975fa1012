// CTemplateProperty, orv_template_setting.xml and the template bitmaps: the
// list file's layout, round trips, the range convention, the count bound,
// missing and damaged files, and saves without the directory. Saves that
// fail midway: tests/reliability/tst_save_faults.

#include "bad_file_contents.h"
#include "bad_pictures.h"
#include "log_capture.h"
#include "record_files.h"
#include "record_text.h"

#include <ctemplateproperty.h>
#include <setting_paths.h>
#include <storage_document.h>
#include <template_files.h>

#include <QTest>
#include <opencv2/imgcodecs.hpp>

#include <limits>

using record_files::SettingDir;

namespace {

// As whole values, newline included, these have to match what the reader and writer log. The line
// for an empty list is its own text, so a caller's log tells "nothing to save" from a file that
// could not be opened.
const QString kReadOk = QStringLiteral("read_template_pro ok\n");
const QString kReadError = QStringLiteral("read_template_pro open error\n");
const QString kWriteOk = QStringLiteral("write_template_pro_list ok\n");
const QString kWriteError = QStringLiteral("write_template_pro_list open error\n");
const QString kWriteEmpty = QStringLiteral("write_template_pro_list empty\n");

// file_layout() compares the keys of each record with this list in order. It also takes the name
// to be at index 0, as it checks the entries from index 1 on to be integers.
const QStringList kRecordKeys = {
    QStringLiteral("name"), QStringLiteral("type"), QStringLiteral("cen_type"), QStringLiteral("length"),
    QStringLiteral("degree_start"), QStringLiteral("degree_end"), QStringLiteral("scale_start"),
    QStringLiteral("scale_end"), QStringLiteral("count"), QStringLiteral("grad_th"), QStringLiteral("positive"),
};

// The line logged when the count is above the bound, for use by the tests on counts and on damaged
// files. The count is 64 bits wide so that one more than any int limit can be given without
// overflow.
QString refusal(qint64 count)
{
    return QStringLiteral("read_template_pro TemplateCount %1 above %2 refused\n").arg(count).arg(orv::kMaxTemplateCount);
}

// A learnt record: ranges around 100, every field distinct.
CTemplateProperty record(int i)
{
    // The values follow from the index, so any two records differ and a mix-up of neighbours
    // shows. record(2), for instance, has type 5, length 42, degrees 88 to 112, scale 93 to 122
    // and count 9.
    CTemplateProperty r;
    r.name = "part " + std::to_string(i);
    r.type = static_cast<eTemplateType>(3 + i);
    // Kept within 0 to 5 for any index that is not negative: record(8) gets 2.
    r.cen_type = static_cast<eTemplateCenType>(i % 6);
    r.length = 40 + i;
    r.degree_start = 90 - i;
    r.degree_end = 110 + i;
    r.scale_start = 95 - i;
    r.scale_end = 120 + i;
    r.count = 7 + i;
    r.grad_th = 30 + i;
    r.positive = i % 2;
    return r;
}

// The numeric fields in the order of kRecordKeys without the name, which the tests compare
// separately. The 64-bit elements take both the enums and the 32-bit fields unchanged.
QList<qint64> fields(const CTemplateProperty &r)
{
    return {r.type, r.cen_type, r.length, r.degree_start, r.degree_end, r.scale_start,
            r.scale_end, r.count, r.grad_th, r.positive};
}

// Wraps finished entries in a tag without checking them, so a test can build maps that the writer
// never would, such as one without a name or with keys left out.
QByteArray record_map(const char *key, const QByteArray &entries)
{
    return QByteArray("<") + key + ">\n" + entries + "</" + key + ">\n";
}

// Writes the number as the file holds it. For the four range keys that is the deviation and not
// the value in memory: an entry of 10 for degree_start is read as 90.
QByteArray stored(const char *key, qint64 value)
{
    return QByteArray("  <") + key + '>' + QByteArray::number(value) + "</" + key + ">\n";
}

// The name is put between quotes as it is, without escaping. A quote inside it would end the
// string early, so name_edges() escapes its own text and does not use this.
QByteArray stored_name(const QByteArray &name)
{
    return "  <name>\"" + name + "\"</name>\n";
}

// Takes text and not a number, so that rows can put "many" or an out-of-range count where an
// integer belongs.
QByteArray count_entry(const QByteArray &count)
{
    return "<TemplateCount>" + count + "</TemplateCount>\n";
}

} // namespace

// The disk tests write a list by hand or with the writer, read it back and compare the records,
// the log and the bytes left on disk. Unlike the settings, a list that fails to load is emptied
// and not kept, so most of them start from a filled list to see stale records disappear.
class TestTemplates : public QObject
{
    Q_OBJECT

private slots:
    // Equality looks at every field: a change to any one makes two records differ.
    void equality_sees_every_field()
    {
        // Enums have no ++, so type and cen_type are assigned. The assigned values must differ
        // from those of record(2), 5 and 2, or the change would be none. A new field needs an
        // entry here to be covered.
        const std::vector<void (*)(CTemplateProperty &)> changes = {
            [](CTemplateProperty &t) { t.name += "x"; },
            [](CTemplateProperty &t) { t.type = eTemplateType(1); },
            [](CTemplateProperty &t) { t.cen_type = cen_h_point; },
            [](CTemplateProperty &t) { ++t.length; },
            [](CTemplateProperty &t) { ++t.degree_start; },
            [](CTemplateProperty &t) { ++t.degree_end; },
            [](CTemplateProperty &t) { ++t.scale_start; },
            [](CTemplateProperty &t) { ++t.scale_end; },
            [](CTemplateProperty &t) { ++t.count; },
            [](CTemplateProperty &t) { ++t.grad_th; },
            [](CTemplateProperty &t) { ++t.positive; },
        };
        const CTemplateProperty base = record(2);
        // Rules out an operator that finds any two records different, which would pass the loop
        // below unnoticed.
        QCOMPARE(base, record(2));
        for (std::size_t i = 0; i < changes.size(); ++i) {
            CTemplateProperty other = base;
            changes[i](other);
            // The number is the position in the list above from 0, so "field 0" is the name and
            // "field 10" is positive.
            QVERIFY2(other != base, qPrintable(QStringLiteral("field %1").arg(i)));
        }
    }

    // A default record has 0 for its ranges, while a record read from a file without range entries
    // has 100, as a missing deviation counts as 0 from 100. The two are therefore not equal.
    void default_record()
    {
        const CTemplateProperty r;
        QVERIFY(r.name.empty());
        QCOMPARE(fields(r), (QList<qint64>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    }

    // Only the counted maps are read, in order; a further map is ignored.
    void reads_the_counted_records()
    {
        SettingDir dir;
        const QString path = orv::template_list_path(dir.app());
        // Both counted maps leave out many keys on purpose, to show what a missing entry gives.
        // The third map, t2, is complete enough to be read and has to be left out because of the
        // count alone.
        QVERIFY(record_files::write_bytes(path, record_files::storage(
            count_entry("2")
            + record_map("t0", stored_name("first") + stored("type", 4) + stored("length", 12) + stored("count", 3))
            + record_map("t1", stored_name("second") + stored("cen_type", 5) + stored("grad_th", 60) + stored("positive", 1))
            + record_map("t2", stored_name("third")))));

        // Three old records against two in the file: the list must be replaced and not appended
        // to, and no third record may remain.
        QList<CTemplateProperty> list{record(8), record(9), record(10)};
        LogCapture log;
        QVERIFY(orv::read_template_pro_list(list, path));
        QCOMPARE(log.lines(), QStringList{kReadOk});
        QCOMPARE(list.size(), 2);
        QCOMPARE(list[0].name, std::string("first"));
        // Missing entries give 0, but the four ranges give 100: the absent deviation is 0, and
        // both 100 - 0 and 100 + 0 are 100.
        QCOMPARE(fields(list[0]), (QList<qint64>{4, 0, 12, 100, 100, 100, 100, 3, 0, 0}));
        QCOMPARE(list[1].name, std::string("second"));
        QCOMPARE(fields(list[1]), (QList<qint64>{0, 5, 0, 100, 100, 100, 100, 0, 60, 1}));
    }

    // A key held twice loads its first map, as before, but no longer
    // silently: the next save will keep that one alone.
    void repeated_keys_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("lines");
        const auto map = [](const char *key, const char *name) { return record_map(key, stored_name(name)); };
        const QString line = QStringLiteral("read_template_pro %1 found %2 times: the first is used, a save keeps only it\n");
        // The markers take the key and how often it occurs. With two t0 maps the list is "first"
        // and "third": "second" is passed over and does not move up to become record 1.
        QTest::newRow("two t0 maps") << count_entry("2") + map("t0", "first") + map("t0", "second") + map("t1", "third")
                                     << QStringList{"first", "third"} << QStringList{line.arg("t0").arg(2), kReadOk};
        // The first count, 2, wins over the later 1, so two records are read. Each repeated key
        // gets one line however often it occurs, the count's before the record's, and the final
        // "ok" still follows.
        QTest::newRow("three t1 maps, two counts")
            << count_entry("2") + map("t0", "a") + map("t1", "b") + count_entry("1") + map("t1", "c") + map("t1", "d")
            << QStringList{"a", "b"} << QStringList{line.arg("TemplateCount").arg(2), line.arg("t1").arg(3), kReadOk};
        // t1 lies past the count of 1. It is ignored without a line, since a surplus record is not
        // a repeated one.
        QTest::newRow("none repeated") << count_entry("1") + map("t0", "a") + map("t1", "b") << QStringList{"a"}
                                       << QStringList{kReadOk};
    }
    void repeated_keys()
    {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, names);
        QFETCH(QStringList, lines);
        SettingDir dir;
        const QString path = orv::template_list_path(dir.app());
        QVERIFY(record_files::write_bytes(path, record_files::storage(body)));
        QList<CTemplateProperty> list;
        LogCapture log;
        QVERIFY(orv::read_template_pro_list(list, path));
        // The whole list is compared, so the order of the lines matters and an additional one
        // fails the test.
        QCOMPARE(log.lines(), lines);
        QStringList read;
        for (const CTemplateProperty &r : list)
            read << QString::fromStdString(r.name);
        QCOMPARE(read, names);
    }

    // "TemplateCount", then t0, t1, t2, each with its eleven keys in order.
    void file_layout()
    {
        SettingDir dir;
        const QString path = orv::template_list_path(dir.app());
        LogCapture log;
        // Three records are enough to show that the names of the maps count up from t0 and that
        // their order in the file is that of the list.
        QVERIFY(orv::write_template_pro_list({record(0), record(1), record(2)}, path));
        QCOMPARE(log.lines(), QStringList{kWriteOk});

        // Read with OpenCV itself, so the layout is judged without the reader that belongs to this
        // writer.
        cv::FileStorage fs(path.toStdString(), cv::FileStorage::READ);
        QVERIFY(fs.isOpened());
        QCOMPARE(record_files::keys_in_order(fs.root()),
                 (QStringList{QStringLiteral("TemplateCount"), QStringLiteral("t0"), QStringLiteral("t1"), QStringLiteral("t2")}));
        QVERIFY(fs["TemplateCount"].isInt());
        QCOMPARE(static_cast<int>(fs["TemplateCount"]), 3);
        for (int i = 0; i < 3; ++i) {
            const cv::FileNode node = fs["t" + std::to_string(i)];
            QVERIFY(node.isMap());
            QCOMPARE(record_files::keys_in_order(node), kRecordKeys);
            QVERIFY(node["name"].isString());
            // Index 0 is the name, tested as a string just above; the ten others must be integers,
            // including the two enums.
            for (int k = 1; k < kRecordKeys.size(); ++k)
                QVERIFY(node[kRecordKeys[k].toStdString()].isInt());
            QCOMPARE(node["name"].string(), record(i).name);
            // Spot checks that each map holds its own record: with i = 2 the type is 5, the length
            // 42 and the count 9. The ranges are left to range_convention(), as they are stored in
            // another form.
            QCOMPARE(static_cast<int>(node["type"]), 3 + i);
            QCOMPARE(static_cast<int>(node["length"]), 40 + i);
            QCOMPARE(static_cast<int>(node["count"]), 7 + i);
        }
    }

    // The file keeps the deviations: 100 - start and end - 100.
    void range_convention_data()
    {
        QTest::addColumn<int>("degree_start");
        QTest::addColumn<int>("degree_end");
        QTest::addColumn<int>("scale_start");
        QTest::addColumn<int>("scale_end");
        // In memory these become 90 and 110 for the degrees and 95 and 120 for the scale, the
        // values record(0) holds.
        QTest::newRow("learnt deviations") << 10 << 10 << 5 << 20;
        QTest::newRow("no deviation") << 0 << 0 << 0 << 0;
        // Nothing is clamped or put in order: -15 and -3 give a start of 115 above an end of 97,
        // and -100 and -250 give 200 and -150.
        QTest::newRow("negative deviations") << -15 << -3 << -100 << -250;
        // These leave the 32-bit range and wrap. 100 - (-2147483648) is 2147483748, kept as
        // -2147483548; saving forms 100 - (-2147483548) = 2147483648, which wraps back to
        // -2147483648. The file's value survives.
        QTest::newRow("extremes") << std::numeric_limits<int>::min() << std::numeric_limits<int>::max()
                                  << std::numeric_limits<int>::max() << std::numeric_limits<int>::min();
    }
    void range_convention()
    {
        QFETCH(int, degree_start);
        QFETCH(int, degree_end);
        QFETCH(int, scale_start);
        QFETCH(int, scale_end);
        SettingDir dir;
        const QString path = orv::template_list_path(dir.app());
        const QByteArray file = record_files::storage(
            count_entry("1")
            + record_map("t0", stored_name("ranged") + stored("degree_start", degree_start)
                                   + stored("degree_end", degree_end) + stored("scale_start", scale_start)
                                   + stored("scale_end", scale_end)));
        QVERIFY(record_files::write_bytes(path, file));

        QList<CTemplateProperty> list;
        QVERIFY(orv::read_template_pro_list(list, path));
        QCOMPARE(list.size(), 1);
        // Modular, as the 32-bit fields are.
        const auto centred = [](qint64 v) { return qint64(std::int32_t(std::uint32_t(v))); };
        // The sum is formed in 64 bits, where it cannot overflow, and then cut to 32. For a
        // deviation of 10 this is simply 90; for the extremes it is the wrapped value.
        QCOMPARE(qint64(list[0].degree_start), centred(100 - qint64(degree_start)));
        QCOMPARE(qint64(list[0].degree_end), centred(100 + qint64(degree_end)));
        QCOMPARE(qint64(list[0].scale_start), centred(100 - qint64(scale_start)));
        QCOMPARE(qint64(list[0].scale_end), centred(100 + qint64(scale_end)));

        // A second file, so that the values checked below must come from the new save and cannot
        // be left over from the one written by hand.
        const QString resaved = dir.file(QStringLiteral("resaved.xml"));
        QVERIFY(orv::write_template_pro_list(list, resaved));
        cv::FileStorage fs(resaved.toStdString(), cv::FileStorage::READ);
        // Compared with the deviations of the row and not with the fields: a writer that stored
        // the values around 100 would fail here, although reading and writing could still agree
        // with each other.
        QCOMPARE(static_cast<int>(fs["t0"]["degree_start"]), degree_start);
        QCOMPARE(static_cast<int>(fs["t0"]["degree_end"]), degree_end);
        QCOMPARE(static_cast<int>(fs["t0"]["scale_start"]), scale_start);
        QCOMPARE(static_cast<int>(fs["t0"]["scale_end"]), scale_end);
    }

    // Saved and reloaded, every field comes back exactly.
    void round_trip_data()
    {
        QTest::addColumn<int>("which");
        QTest::newRow("learnt records") << 0;
        QTest::newRow("names in Chinese and with markup") << 1;
        QTest::newRow("extreme values") << 2;
        QTest::newRow("default records") << 3;
    }
    void round_trip()
    {
        QFETCH(int, which);
        QList<CTemplateProperty> list{record(0), record(1), record(2), record(3)};
        if (which == 1) {
            // The name is UTF-8 in the file and in memory. The next ones need escaping in XML,
            // hold a line break, or are empty, and all must come back byte for byte.
            list[0].name = "模板一";
            list[1].name = "a<b>&\"c'";
            list[2].name = "two\nlines";
            list[3].name = "";
        } else if (which == 2) {
            for (CTemplateProperty &r : list) {
                r.type = static_cast<eTemplateType>(std::numeric_limits<std::int32_t>::min());
                r.length = std::numeric_limits<std::int32_t>::max();
                // Start and end at opposite limits make the conversion to a deviation wrap in both
                // directions, and the reader has to undo exactly that.
                r.degree_start = std::numeric_limits<std::int32_t>::min();
                r.degree_end = std::numeric_limits<std::int32_t>::max();
                r.scale_start = std::numeric_limits<std::int32_t>::max();
                r.scale_end = std::numeric_limits<std::int32_t>::min();
                r.count = -1;
            }
        } else if (which == 3) {
            // A default record's ranges of 0 are stored as 100 for a start (100 - 0) and -100 for
            // an end (0 - 100), and both are read back as 0.
            list = QList<CTemplateProperty>{CTemplateProperty(), CTemplateProperty()};
        }
        SettingDir dir;
        const QString path = orv::template_list_path(dir.app());
        QVERIFY(orv::write_template_pro_list(list, path));
        QList<CTemplateProperty> read;
        QVERIFY(orv::read_template_pro_list(read, path));
        QCOMPARE(read.size(), list.size());
        for (int i = 0; i < list.size(); ++i)
            QCOMPARE(read[i], list[i]);
        // Saving what was read gives the same file.
        const QByteArray first = file_bytes(path);
        // Written from the list that was read, over the first file. Equal bytes mean that repeated
        // loading and saving does not drift.
        QVERIFY(orv::write_template_pro_list(read, path));
        QCOMPARE(file_bytes(path), first);
    }

    // The writer refuses exactly the names the reader would refuse: a name
    // that saves comes back as it was, one that does not leaves the old file,
    // and the same name written into a file by hand does not load.
    void name_edges_data() { record_files::add_text_edge_rows(); }
    void name_edges()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, storable);
        SettingDir dir;
        const QString path = orv::template_list_path(dir.app());
        // A valid list under another name is on disk before the attempt, so a refusal can be told
        // from a save by the record that is read back.
        QVERIFY(orv::write_template_pro_list({record(0)}, path));
        const QByteArray old_file = file_bytes(path);
        QList<CTemplateProperty> list{record(1)};
        list[0].name = text.toStdString();
        // storable_text() and the writer must give the same answer, so code that asks it
        // beforehand cannot be surprised by the save.
        QCOMPARE(orv::storable_text(list[0].name), storable);

        QCOMPARE(orv::write_template_pro_list(list, path), storable);
        QList<CTemplateProperty> read;
        QVERIFY(orv::read_template_pro_list(read, path));
        QCOMPARE(read.size(), 1);
        // With a refused name the file still holds record(0), "part 0"; the writer must not have
        // saved the list with a changed or shortened name.
        QCOMPARE(read[0].name, storable ? list[0].name : record(0).name);
        // The rest writes a refused name past the writer, which has no meaning for a name that
        // saves.
        if (storable)
            return;
        QCOMPARE(file_bytes(path), old_file);

        QByteArray by_hand = old_file;
        // Position just behind the opening tag, which has 6 characters. The old file holds one
        // record, so the first name found is the one to replace.
        const int from = by_hand.indexOf("<name>") + 6;
        // Quotes within the text are escaped, so that the string does not end early and the
        // refusal is due to the name itself and not to broken quoting. Copying the text first
        // keeps the original unchanged, as replace() works in place.
        by_hand.replace(from, by_hand.indexOf("</name>") - from,
                        "\"" + QByteArray(text).replace("\"", "\\\"") + "\"");
        QVERIFY(record_files::write_bytes(path, by_hand));
        LogCapture log;
        QVERIFY(!orv::read_template_pro_list(read, path));
        QCOMPARE(log.lines(), QStringList{kReadError});
    }

    // No count, none or fewer than none: an empty list and no line.
    void counts_without_records_data()
    {
        QTest::addColumn<QByteArray>("body");
        // Without a count the records are not searched for: the map t0 is there but stays unread.
        // The result is the same as for a count of 0.
        QTest::newRow("no TemplateCount") << record_map("t0", stored_name("orphan"));
        QTest::newRow("zero") << count_entry("0") + record_map("t0", stored_name("orphan"));
        QTest::newRow("negative") << count_entry("-4") + record_map("t0", stored_name("orphan"));
        QTest::newRow("lowest") << count_entry(QByteArray::number(std::numeric_limits<int>::min()));
    }
    void counts_without_records()
    {
        QFETCH(QByteArray, body);
        SettingDir dir;
        const QString path = orv::template_list_path(dir.app());
        QVERIFY(record_files::write_bytes(path, record_files::storage(body)));
        QList<CTemplateProperty> list{record(1)};
        LogCapture log;
        // This counts as a successful read, although no "ok" line is logged. The old record must
        // be gone all the same.
        QVERIFY(orv::read_template_pro_list(list, path));
        QVERIFY(list.isEmpty());
        QCOMPARE(log.lines(), QStringList());
    }

    // A count beyond any real list is refused instead of read; one at the
    // bound is read when every record it names is there.
    void count_bound_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<bool>("accepted");
        // At the bound the file really holds all the records, so the limit is shown to be usable
        // and not merely accepted as a number.
        QTest::newRow("at the bound") << qint64(orv::kMaxTemplateCount) << true;
        QTest::newRow("one above") << qint64(orv::kMaxTemplateCount) + 1 << false;
        QTest::newRow("highest") << qint64(std::numeric_limits<int>::max()) << false;
    }
    void count_bound()
    {
        QFETCH(qint64, count);
        QFETCH(bool, accepted);
        SettingDir dir;
        const QString path = orv::template_list_path(dir.app());
        QByteArray body = count_entry(QByteArray::number(count)) + record_map("t0", stored_name("first"));
        // Limited by the bound, or the "highest" row would build over two billion records. The
        // refused rows still carry t0 up to the last permitted record, so the count is what gets
        // them refused.
        for (int i = 1; i < std::min<qint64>(count, orv::kMaxTemplateCount); ++i)
            body += record_map(qPrintable(QStringLiteral("t%1").arg(i)), stored("grad_th", i));
        QVERIFY(record_files::write_bytes(path, record_files::storage(body)));
        QList<CTemplateProperty> list{record(1)};
        LogCapture log;
        QCOMPARE(orv::read_template_pro_list(list, path), accepted);
        if (accepted) {
            QCOMPARE(qint64(list.size()), count);
            QCOMPARE(list.first().name, std::string("first"));
            // The later records hold only grad_th, which equals their index. An empty name and
            // count - 1 at the end show that the last record is the right one and that none was
            // skipped.
            QVERIFY(list.last().name.empty());
            QCOMPARE(list.last().grad_th, int(count) - 1);
            QCOMPARE(log.lines(), QStringList{kReadOk});
        } else {
            QVERIFY(list.isEmpty());
            // The refusal is the single line: the general error line does not follow it.
            QCOMPARE(log.lines(), QStringList{refusal(count)});
        }
    }

    // A count the records do not back would make nameless templates out of
    // nothing: the file is refused, naming the first record missing.
    void count_without_its_records_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("line");
        const QString line = QStringLiteral("read_template_pro TemplateCount %1 without record t%2 refused\n");
        // The count alone is permitted here, so the check for the records has to catch it. It
        // stops at the first gap, t0, and logs one line, not one for each missing record.
        QTest::newRow("the bound, no record") << count_entry(QByteArray::number(orv::kMaxTemplateCount))
                                              << line.arg(orv::kMaxTemplateCount).arg(0);
        QTest::newRow("two, one record") << count_entry("2") + record_map("t0", stored_name("a")) << line.arg(2).arg(1);
        // As many as two of the three records exist, and t2 lies behind the gap. The list is
        // refused as a whole; it is neither closed up nor cut to the part before the gap.
        QTest::newRow("three, t1 missing")
            << count_entry("3") + record_map("t0", stored_name("a")) + record_map("t2", stored_name("c"))
            << line.arg(3).arg(1);
    }
    void count_without_its_records()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, line);
        SettingDir dir;
        const QString path = orv::template_list_path(dir.app());
        QVERIFY(record_files::write_bytes(path, record_files::storage(body)));
        QList<CTemplateProperty> list{record(1)};
        LogCapture log;
        QVERIFY(!orv::read_template_pro_list(list, path));
        QVERIFY(list.isEmpty());
        QCOMPARE(log.lines(), QStringList{line});
    }

    // Failure to open also empties the list, so that the caller does not go on with templates that
    // do not belong to the chosen file.
    void missing_file_empties_the_list()
    {
        SettingDir dir;
        QList<CTemplateProperty> list{record(0), record(1)};
        LogCapture log;
        QVERIFY(!orv::read_template_pro_list(list, orv::template_list_path(dir.app())));
        QVERIFY(list.isEmpty());
        QCOMPARE(log.lines(), QStringList{kReadError});
    }

    // One error line (or the count's refusal); the list is empty afterwards
    // (nothing stale remains, no half list) and the file on disk untouched.
    void damaged_files_data()
    {
        using namespace orv_test;
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("line");
        QByteArray valid;
        {
            // The directory is needed only to get the writer's bytes; they are copied out before
            // it goes out of scope.
            SettingDir dir;
            orv::write_template_pro_list({record(0), record(1)}, orv::template_list_path(dir.app()));
            valid = file_bytes(orv::template_list_path(dir.app()));
        }
        // "good" has known entries that rows can search and replace, and "valid" above is real
        // writer output to be cut. A replacement must find its text exactly, or the file stays
        // good and the row fails.
        const QByteArray good = template_list_file("2", 2);
        QTest::newRow("empty file") << QByteArray() << kReadError;
        QTest::newRow("not xml") << QByteArray("TemplateCount: 2\n") << kReadError;
        QTest::newRow("not xml, a record") << QByteArray("TemplateCount: two\nt0 = screw\n") << kReadError;
        // The literal is split after \x7f because E is a hexadecimal digit and would be taken into
        // the escape. The length of 8 keeps the NUL at the end.
        QTest::newRow("binary, short") << QByteArray("\x7f" "ELF\x02\x01\x01\x00", 8) << kReadError;
        QTest::newRow("binary") << binary_garbage(4096) << kReadError;
        QTest::newRow("truncated") << valid.left(valid.size() * 2 / 3) << kReadError;
        // 4 characters for the tag and 16 more, so the cut falls inside the second record. The
        // first one is complete by then and must still not be left in the list.
        QTest::newRow("truncated in a record") << good.left(good.indexOf("<t1>") + 20) << kReadError;
        QTest::newRow("record is a number") << record_files::storage(count_entry("1") + "<t0>5</t0>\n") << kReadError;
        // Record 0 is read without trouble before record 1 turns out to be a number, so this row
        // would reveal a reader that hands over a half-filled list.
        QTest::newRow("record is a number, after a good one")
            << QByteArray(good).replace(template_map(1, "part1"), "<t1>7</t1>\n") << kReadError;
        QTest::newRow("record is a list") << record_files::storage(count_entry("1") + "<t0>1 2 3</t0>\n")
                                          << kReadError;
        QTest::newRow("map for the name")
            << QByteArray(good).replace("<name>part1</name>", "<name><first>part</first></name>") << kReadError;
        QTest::newRow("text for the count") << record_files::storage(count_entry("many")) << kReadError;
        QTest::newRow("quoted text for the count") << template_list_file("\"many\"", 2) << kReadError;
        QTest::newRow("deeply nested record") << nested_xml("t0", kDeepNesting) << kReadError;
        QTest::newRow("deeply nested JSON") << nested_json("TemplateCount", kDeepNesting) << kReadError;
        // Two billion still fits in 32 bits, so it is a proper integer and fails on the bound with
        // the refusal line. A count past 32 bits, in the last row, gives the general error line
        // instead.
        QTest::newRow("huge count") << template_list_file("2000000000", 2) << refusal(2000000000);
        QTest::newRow("count just above the bound") << template_list_file("10001", 1) << refusal(10001);
        // The parser would wrap these to 5 and to 1.
        QTest::newRow("angle past 32 bits")
            << QByteArray(good).replace("<degree_start>10<", "<degree_start>4294967301<") << kReadError;
        QTest::newRow("count past 32 bits") << template_list_file("4294967297", 2) << kReadError;
    }
    void damaged_files()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, line);
        SettingDir dir;
        const QString path = orv::template_list_path(dir.app());
        QVERIFY(record_files::write_bytes(path, content));
        QList<CTemplateProperty> list{record(0), record(1)};
        LogCapture log;
        QVERIFY(!orv::read_template_pro_list(list, path));
        QVERIFY(list.isEmpty());
        QCOMPARE(log.lines(), QStringList{line});
        // Reading must not repair, truncate or replace the file, so that the operator can still
        // recover it.
        QCOMPARE(file_bytes(path), content);
    }

    // An empty list is not a way to delete the templates: the writer returns false, logs its own
    // line and leaves the old file with its record.
    void empty_list_leaves_the_file()
    {
        SettingDir dir;
        const QString path = orv::template_list_path(dir.app());
        QVERIFY(orv::write_template_pro_list({record(0)}, path));
        const QByteArray old_file = file_bytes(path);
        LogCapture log;
        QVERIFY(!orv::write_template_pro_list({}, path));
        QCOMPARE(log.lines(), QStringList{kWriteEmpty});
        QCOMPARE(file_bytes(path), old_file);

        // Nor is a file made where there was none.
        const QString absent = dir.file(QStringLiteral("absent.xml"));
        // With no old file the refusal must come before anything is opened for writing, or an
        // empty document would be left behind.
        QVERIFY(!orv::write_template_pro_list({}, absent));
        QVERIFY(!QFile::exists(absent));
    }

    // The system never makes the directory, for the list nor for a bitmap.
    void save_without_setting_directory()
    {
        // The application directory exists but has no "setting" folder, so neither kind of file
        // has a place to go.
        QTemporaryDir app;
        LogCapture log;
        QVERIFY(!orv::write_template_pro_list({record(0)}, orv::template_list_path(app.path())));
        QCOMPARE(log.lines(), QStringList{kWriteError});
        // The pixels are left unset, as no image should get as far as being written.
        QVERIFY(!orv::write_template_img(cv::Mat(6, 6, CV_8UC1), orv::template_bitmap_path(app.path(), 0)));
        QVERIFY(!QDir(orv::setting_dir(app.path())).exists());
    }

    // ---- bitmaps ------------------------------------------------------------

    void bitmap_round_trip_data()
    {
        QTest::addColumn<int>("cols");
        QTest::addColumn<int>("rows");
        QTest::newRow("2 rows, the least written") << 9 << 2;
        // A BMP row is padded to a multiple of 4 bytes, so 37 grey pixels take 40. Padding read as
        // pixels would shift the rows, whereas a width of 120 needs none and could not show it.
        QTest::newRow("odd width, padded BMP rows") << 37 << 23;
        QTest::newRow("template size") << 120 << 80;
    }
    void bitmap_round_trip()
    {
        QFETCH(int, cols);
        QFETCH(int, rows);
        cv::Mat img(rows, cols, CV_8UC1);
        // The upper limit is exclusive, so the pixels cover 0 to 255. Random content shows swapped
        // rows or columns, which an even grey would hide.
        cv::randu(img, 0, 256);
        SettingDir dir;
        const QString path = orv::template_bitmap_path(dir.app(), 3);
        QVERIFY(path.endsWith(QLatin1String("/setting/3.bmp")));
        LogCapture log;
        QVERIFY(orv::write_template_img(img, path));
        const cv::Mat back = orv::read_template_img(path);
        // Unlike the list, bitmaps are written and read without a line of their own when all goes
        // well.
        QCOMPARE(log.lines(), QStringList());
        QCOMPARE(back.type(), CV_8UC1);
        QCOMPARE(back.size(), img.size());
        // The largest difference of any pixel is 0, so the image is identical and not merely
        // similar.
        QCOMPARE(cv::norm(back, img, cv::NORM_INF), 0.0);
        QVERIFY(file_bytes(path).startsWith("BM"));
        // A finished save leaves the bitmap alone in the directory, with no temporary file next to
        // it.
        QCOMPARE(dir.entries(), QStringList{QStringLiteral("3.bmp")});
    }

    // Whatever the file holds, the template is one 8-bit grey channel.
    void colour_bitmap_reads_as_grey()
    {
        SettingDir dir;
        const QString path = orv::template_bitmap_path(dir.app(), 0);
        // OpenCV orders the channels blue, green, red. The size is given as rows and columns here,
        // but as width and height in the cv::Size(6, 4) below.
        cv::Mat colour(4, 6, CV_8UC3, cv::Scalar(200, 100, 50));
        std::vector<uchar> encoded;
        QVERIFY(cv::imencode(".bmp", colour, encoded));
        QVERIFY(record_files::write_bytes(path, QByteArray(reinterpret_cast<const char *>(encoded.data()), int(encoded.size()))));
        const cv::Mat grey = orv::read_template_img(path);
        QCOMPARE(grey.type(), CV_8UC1);
        QCOMPARE(grey.size(), cv::Size(6, 4));
        // Luma of blue 200, green 100, red 50.
        double low = 0, high = 0;
        cv::minMaxLoc(grey, &low, &high);
        // 0.114 * 200 + 0.587 * 100 + 0.299 * 50 is 96.45. The margin of one either way allows for
        // rounding in the decoder. Checking lowest and highest covers the whole image.
        QVERIFY2(low >= 95 && high <= 97, qPrintable(QStringLiteral("%1..%2").arg(low).arg(high)));
    }

    // The search and open commands get an empty image, never an exception,
    // and the bitmap stays as the operator left it.
    void unreadable_bitmaps_data()
    {
        using namespace orv_test;
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("exists");
        // This row and the next have the same empty content; "exists" decides whether a file is
        // made at all.
        QTest::newRow("missing") << QByteArray() << false;
        QTest::newRow("empty") << QByteArray() << true;
        QTest::newRow("not an image") << QByteArray("just text, no picture") << true;
        QTest::newRow("XML named .bmp") << template_list_file("1", 1) << true;
        QTest::newRow("binary") << binary_garbage(2048) << true;
        QTest::newRow("BMP signature only") << QByteArray("BM\x36\x00\x00\x00", 6) << true;
        QTest::newRow("header only") << bmp_header_only(64, 40) << true;
        // 3.6 billion pixels claimed by a file that holds none of them: the number is above what a
        // signed 32-bit product can hold.
        QTest::newRow("header claiming 60000 x 60000") << bmp_header_only(60000, 60000) << true;
        QTest::newRow("negative width") << bmp_header_only(-64, 40) << true;
        QTest::newRow("unknown bit depth") << bmp_header_only(64, 40, 13) << true;
        // The DICOM decoder behind cv::imdecode aborts on one; the other
        // unpacks into 900 million pixels.
        for (const auto &row : hostile_pictures())
            QTest::newRow(row.first) << row.second << true;
        // A good image, but not a BMP: template bitmaps are BMP files only.
        std::vector<uchar> png;
        // cv::imdecode goes by the content and not by the file name, so it would decode this
        // picture. The reader itself has to insist on a BMP.
        cv::imencode(".png", cv::Mat(12, 17, CV_8UC1, cv::Scalar(9)), png);
        QTest::newRow("PNG named .bmp") << QByteArray(reinterpret_cast<const char *>(png.data()), int(png.size()))
                                        << true;
    }
    void unreadable_bitmaps()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, exists);
        SettingDir dir;
        const QString path = orv::template_bitmap_path(dir.app(), 1);
        if (exists)
            QVERIFY(record_files::write_bytes(path, content));
        LogCapture log;
        // An empty image is the only sign of failure: the reader neither throws nor logs, so
        // callers have to test for it.
        QVERIFY(orv::read_template_img(path).empty());
        QCOMPARE(log.lines(), QStringList());
        // For the "missing" row this also shows that trying to read does not create the file.
        QCOMPARE(QFile::exists(path), exists);
        if (exists)
            QCOMPARE(file_bytes(path), content);
    }

    // Two rows are the least that is written, as bitmap_round_trip() shows from the other side. An
    // image with fewer is refused before the existing bitmap is touched.
    void short_images_are_not_written_data()
    {
        QTest::addColumn<int>("rows");
        QTest::newRow("empty") << 0;
        QTest::newRow("one row") << 1;
    }
    void short_images_are_not_written()
    {
        QFETCH(int, rows);
        SettingDir dir;
        const QString path = orv::template_bitmap_path(dir.app(), 2);
        const cv::Mat old_img(5, 5, CV_8UC1, cv::Scalar(77));
        QVERIFY(orv::write_template_img(old_img, path));
        const QByteArray old_file = file_bytes(path);
        // Zero rows stands for an image without any data, a default cv::Mat. The single row is 50
        // pixels wide, so its height alone is at fault.
        const cv::Mat img = rows == 0 ? cv::Mat() : cv::Mat(rows, 50, CV_8UC1, cv::Scalar(1));
        QVERIFY(!orv::write_template_img(img, path));
        QCOMPARE(file_bytes(path), old_file);
    }

    // A bitmap the picture reader would refuse is never saved: the save
    // says which of the reader's limits it passes, and the old file stays.
    // One within them reads back.
    void bitmaps_the_reader_refuses_are_not_written_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("cols");
        QTest::addColumn<QString>("refusal");
        // The columns give rows first, while the message gives width first: 2 rows of 8193 read
        // "8193 x 2".
        QTest::newRow("one column past the side") << 2 << 8193 << QStringLiteral("8193 x 2 pixels, above 8192 x 8192 or empty");
        QTest::newRow("9164 x 8962 from a 10000 x 10000 frame")
            << 8962 << 9164 << QStringLiteral("9164 x 8962 pixels, above 8192 x 8192 or empty");
        // Each side is just within its limit, and the 8192 * 8192 = 67108864 grey pixels take
        // exactly the permitted number of bytes. The BMP headers come on top, so the file as a
        // whole is too large and the second limit applies.
        QTest::newRow("8192 x 8192, a file past the size") << 8192 << 8192 << QStringLiteral("larger than 67108864 bytes");
        QTest::newRow("8192 x 2") << 2 << 8192 << QString();
    }
    void bitmaps_the_reader_refuses_are_not_written()
    {
        QFETCH(int, rows);
        QFETCH(int, cols);
        // An empty text stands for a save that must succeed. Within this test the name hides the
        // helper function refusal() above.
        QFETCH(QString, refusal);
        SettingDir dir;
        const QString path = orv::template_bitmap_path(dir.app(), 0);
        QVERIFY(orv::write_template_img(cv::Mat(5, 5, CV_8UC1, cv::Scalar(77)), path));
        const QByteArray old_file = file_bytes(path);
        QString why;
        // The optional third argument receives the reason, which the other tests leave out. It
        // must stay empty when the save succeeds.
        QCOMPARE(orv::write_template_img(cv::Mat(rows, cols, CV_8UC1, cv::Scalar(3)), path, &why), refusal.isEmpty());
        QCOMPARE(why, refusal);
        if (refusal.isEmpty()) {
            QCOMPARE(orv::read_template_img(path).size(), cv::Size(cols, rows));
        } else {
            // The small 5 x 5 bitmap must still be there byte for byte, so the size is checked
            // before the old file is given up.
            QCOMPARE(file_bytes(path), old_file);
        }
    }

};

// No window is opened by any of these tests, so a QCoreApplication is enough and they can run
// without a display.
QTEST_GUILESS_MAIN(TestTemplates)
#include "tst_records_templates.moc"
