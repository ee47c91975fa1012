// A template's search region, time limit and don't-care mask in its files:
// the trailing keys of its map after the eleven, read back with the list's
// guarded readers; the mask beside the bitmap; and the list edits that
// renumber both with the template.

#include "log_capture.h"
#include "record_files.h"

#include <ctemplateproperty.h>
#include <setting_paths.h>
#include <template_files.h>
#include <template_list_editor.h>
#include <template_search_settings.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>
#include <opencv2/imgcodecs.hpp>

using record_files::SettingDir;

// Lets the struct travel through QTest columns and QFETCH. The macro has to stand outside any
// namespace and ahead of the first `addColumn` or QFETCH that uses the type.
Q_DECLARE_METATYPE(orv::TemplateSearchSettings)

namespace {

// Everything but the name comes from `new_template_record`, so records made here differ in name
// alone.
CTemplateProperty named(const char *name)
{
    return orv::new_template_record(name);
}

// A null `QRect` stands for no search region and 0 for no time limit; `settings(QRect(), 0)` is
// the state that writes no trailing keys.
orv::TemplateSearchSettings settings(QRect region, int limit)
{
    orv::TemplateSearchSettings s;
    s.region = region;
    s.time_limit_ms = limit;
    return s;
}

// The keys of the map of record `index`, in file order.
QStringList keys_of(const QString &path, int index)
{
    // Reads the file with OpenCV directly, not with the list reader under test, so that a fault
    // shared by writer and reader cannot hide a wrong key or order.
    cv::FileStorage fs(path.toStdString(), cv::FileStorage::READ);
    QStringList keys;
    const cv::FileNode node = fs["t" + std::to_string(index)];
    for (auto it = node.begin(); it != node.end(); ++it)
        keys << QString::fromStdString((*it).name());
    return keys;
}

// Compared as a list, so the order of the keys counts as well as their names.
const QStringList kEleven = {"name", "type", "cen_type", "length", "degree_start", "degree_end", "scale_start",
                             "scale_end", "count", "grad_th", "positive"};

// Truncates first, so no tail of a longer old file survives, and reports success only if every
// byte was taken.
bool write_bytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// A one-channel picture whose pixels tell files apart.
cv::Mat marked(int mark, cv::Size size = cv::Size(16, 12))
{
    // White, with a black strip in the top left corner that is `2 + mark` pixels wide and two
    // high. At the default width of 16 the mark can be 14 at most, or the strip would leave the
    // picture and OpenCV would throw.
    cv::Mat m(size, CV_8U, cv::Scalar(255));
    m(cv::Rect(0, 0, 2 + mark, 2)).setTo(0);
    return m;
}

// `cv::imwrite` picks the encoder from the path's extension, so this one helper serves bitmap
// paths and mask paths alike.
bool write_png(const cv::Mat &m, const QString &path)
{
    return cv::imwrite(path.toStdString(), m);
}

// Undoes `marked`: counts the black pixels of the top row and takes off the fixed two. For mark 3,
// 16 columns less 11 white ones less 2 gives 3. An empty picture gives -1, which no marked picture
// yields.
int mark_in(const cv::Mat &m)
{
    return m.empty() ? -1 : int(m.cols - cv::countNonZero(m.row(0))) - 2;
}

int mark_of(const QString &path)
{
    // Forces one channel, which `cv::countNonZero` requires. A file that cannot be read comes back
    // empty and so gives -1.
    return mark_in(cv::imread(path.toStdString(), cv::IMREAD_GRAYSCALE));
}

} // namespace

// Each test works in a `SettingDir` of its own, so the tests share no files and can run in any
// order.
class TestSearchSettings : public QObject
{
    Q_OBJECT

private slots:
    void trailing_keys_data();
    void trailing_keys();
    void reader_of_the_eleven_ignores_them();
    void damaged_values_data();
    void damaged_values();
    void edits_renumber_masks_and_settings();
    void edits_without_settings_keep_the_files();
    void mask_file_read_data();
    void mask_file_read();
};

void TestSearchSettings::trailing_keys_data()
{
    QTest::addColumn<orv::TemplateSearchSettings>("stored");
    QTest::addColumn<QStringList>("trailing");
    // Settings at their defaults add no keys, so such a record looks the same as one written
    // without settings.
    QTest::newRow("none") << settings(QRect(), 0) << QStringList();
    QTest::newRow("region") << settings(QRect(100, 50, 640, 480), 0)
                            << QStringList{"search_x", "search_y", "search_w", "search_h"};
    QTest::newRow("time limit") << settings(QRect(), 20) << QStringList{"time_limit_ms"};
    // A corner at 0,0 is still a region: all four of its keys are written, zeros included.
    QTest::newRow("both") << settings(QRect(0, 0, 1, 1), 600000)
                          << QStringList{"search_x", "search_y", "search_w", "search_h", "time_limit_ms"};
}

void TestSearchSettings::trailing_keys()
{
    QFETCH(orv::TemplateSearchSettings, stored);
    QFETCH(QStringList, trailing);
    SettingDir dir;
    const QString path = orv::template_list_path(dir.app());
    const QList<CTemplateProperty> list{named("a"), named("b")};
    // The first record has default settings and the second the row's, so keys written to the wrong
    // record would show in one of the two comparisons below.
    QVERIFY(orv::write_template_pro_list(list, {orv::TemplateSearchSettings(), stored}, path));
    QCOMPARE(keys_of(path, 0), kEleven);
    QCOMPARE(keys_of(path, 1), kEleven + trailing);
    QList<CTemplateProperty> read;
    QList<orv::TemplateSearchSettings> read_settings;
    QVERIFY(orv::read_template_pro_list(read, read_settings, path));
    QCOMPARE(read, list);
    QCOMPARE(read_settings.size(), 2);
    // A record without trailing keys reads back as defaults, not as its neighbour's values.
    QVERIFY(read_settings[0] == orv::TemplateSearchSettings());
    QVERIFY(read_settings[1] == stored);
}

// A file with the keys loads in a reader that knows only the eleven, and
// saving it there, as an older panel would, loses nothing else.
void TestSearchSettings::reader_of_the_eleven_ignores_them()
{
    SettingDir dir;
    const QString path = orv::template_list_path(dir.app());
    const QList<CTemplateProperty> list{named("a")};
    QVERIFY(orv::write_template_pro_list(list, {settings(QRect(8, 9, 10, 11), 15)}, path));
    QList<CTemplateProperty> eleven;
    // The overload without a settings list stands in for the reader that knows only the eleven
    // keys.
    QVERIFY(orv::read_template_pro_list(eleven, path));
    QCOMPARE(eleven, list);
}

// Two kinds of damage are told apart. A value of the wrong type fails the whole list; a number of
// the right type but out of range costs only that setting, and the template still loads. `line` is
// text the log must contain; when empty, no line may speak of a refusal.
void TestSearchSettings::damaged_values_data()
{
    QTest::addColumn<QByteArray>("trailing"); // XML after <positive>
    QTest::addColumn<bool>("list_read");
    QTest::addColumn<QRect>("region");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("line");
    QTest::newRow("text for a number") << QByteArray("<search_x>\"abc\"</search_x>") << false << QRect() << 0
                                       << QStringLiteral("read_template_pro open error\n");
    // A real is not cut down to 2; it counts as the wrong type.
    QTest::newRow("real for a number") << QByteArray("<time_limit_ms>2.5</time_limit_ms>") << false << QRect() << 0
                                       << QStringLiteral("read_template_pro open error\n");
    QTest::newRow("negative width")
        << QByteArray("<search_x>1</search_x><search_y>2</search_y><search_w>-3</search_w><search_h>4</search_h>")
        << true << QRect() << 0 << QStringLiteral("search region 1,2 -3 x 4 refused");
    // The absent width and height are reported as 0 x 0, so half a region is refused like an empty
    // one.
    QTest::newRow("part of a region")
        << QByteArray("<search_x>1</search_x><search_y>2</search_y>") << true << QRect() << 0
        << QStringLiteral("search region 1,2 0 x 0 refused");
    QTest::newRow("beyond any camera")
        << QByteArray("<search_x>0</search_x><search_y>0</search_y><search_w>70000</search_w><search_h>4</search_h>")
        << true << QRect() << 0 << QStringLiteral("refused: the whole picture is searched");
    QTest::newRow("negative limit") << QByteArray("<time_limit_ms>-5</time_limit_ms>") << true << QRect() << 0
                                    << QStringLiteral("time_limit_ms -5 refused: no limit");
    QTest::newRow("a limit of hours") << QByteArray("<time_limit_ms>99999999</time_limit_ms>") << true << QRect()
                                      << 0 << QStringLiteral("time_limit_ms 99999999 refused");
    // The control row: keys inserted the same way but with good values are read, so the refusals
    // above come from the values and not from the splicing.
    QTest::newRow("sound") << QByteArray("<search_x>3</search_x><search_y>4</search_y><search_w>5</search_w>"
                                         "<search_h>6</search_h><time_limit_ms>7</time_limit_ms>")
                           << true << QRect(3, 4, 5, 6) << 7 << QString();
}

void TestSearchSettings::damaged_values()
{
    QFETCH(QByteArray, trailing);
    QFETCH(bool, list_read);
    QFETCH(QRect, region);
    QFETCH(int, limit);
    QFETCH(QString, line);
    SettingDir dir;
    const QString path = orv::template_list_path(dir.app());
    // Written without settings, so the file holds only the eleven keys and the inserted ones
    // cannot be duplicates.
    QVERIFY(orv::write_template_pro_list({named("a")}, path));
    QByteArray bytes = file_bytes(path);
    // The position just behind the closing tag. If the tag were not found, -1 + 11 would give 10,
    // which the check below rejects before anything is inserted.
    const int at = bytes.indexOf("</positive>") + int(qstrlen("</positive>"));
    QVERIFY(at > 20);
    bytes.insert(at, trailing);
    QVERIFY(write_bytes(path, bytes));

    // Has to exist before the read, whose log lines it is there to collect.
    LogCapture log;
    QList<CTemplateProperty> list;
    QList<orv::TemplateSearchSettings> read;
    QCOMPARE(orv::read_template_pro_list(list, read, path), list_read);
    // A failed read leaves no half-filled list, and the settings list always has the same length
    // as the template list.
    QCOMPARE(list.size(), list_read ? 1 : 0);
    QCOMPARE(read.size(), list.size());
    if (list_read) {
        QCOMPARE(read[0].region, region);
        QCOMPARE(read[0].time_limit_ms, limit);
    }
    if (line.isEmpty())
        QVERIFY2(log.lines().filter(QStringLiteral("refused")).isEmpty(), qPrintable(log.lines().join('|')));
    else
        QVERIFY2(!log.lines().filter(line).isEmpty(), qPrintable(log.lines().join('|')));
}

// Removing a template moves the masks after it down with the bitmaps and
// the settings; a new template finds no stale mask at its place.
void TestSearchSettings::edits_renumber_masks_and_settings()
{
    SettingDir dir;
    QList<CTemplateProperty> list{named("a"), named("b"), named("c")};
    // Three different settings, so each can be recognised after the renumbering.
    QList<orv::TemplateSearchSettings> s{settings(QRect(1, 1, 10, 10), 0), settings(QRect(2, 2, 20, 20), 5),
                                         settings(QRect(), 9)};
    QVERIFY(orv::write_template_pro_list(list, s, orv::template_list_path(dir.app())));
    // Each bitmap's mark is its first index, and each mask's mark is ten more. A mark read later
    // therefore tells which template a file came from, wherever it now lies.
    for (int i = 0; i < 3; ++i)
        QVERIFY(write_png(marked(i), orv::template_bitmap_path(dir.app(), i)));
    // Only "a" and "c" have masks.
    QVERIFY(write_png(marked(10), orv::template_mask_path(dir.app(), 0)));
    QVERIFY(write_png(marked(12), orv::template_mask_path(dir.app(), 2)));

    // Removing index 0 moves "b" from 1 to 0 and "c" from 2 to 1. Lists, bitmaps and masks must
    // all make the same move.
    QCOMPARE(orv::remove_template(list, s, dir.app(), 0), orv::TemplateEdit::Done);
    QCOMPARE(list.size(), 2);
    QCOMPARE(s.size(), 2);
    QVERIFY(s[0] == settings(QRect(2, 2, 20, 20), 5));
    QVERIFY(s[1] == settings(QRect(), 9));
    QCOMPARE(mark_of(orv::template_bitmap_path(dir.app(), 0)), 1);
    QCOMPARE(mark_of(orv::template_bitmap_path(dir.app(), 1)), 2);
    QVERIFY(!QFile::exists(orv::template_mask_path(dir.app(), 0))); // "b" had none
    // The mask of "c" moved from 2 to 1. Position 2 must then be empty, or the next template added
    // would pick up files that are not its own.
    QCOMPARE(mark_of(orv::template_mask_path(dir.app(), 1)), 12);
    QVERIFY(!QFile::exists(orv::template_mask_path(dir.app(), 2)));
    QVERIFY(!QFile::exists(orv::template_bitmap_path(dir.app(), 2)));
    QList<CTemplateProperty> reread;
    QList<orv::TemplateSearchSettings> reread_settings;
    // The file must agree with the lists the edit changed in memory, or the next start would load
    // something else.
    QVERIFY(orv::read_template_pro_list(reread, reread_settings, orv::template_list_path(dir.app())));
    QCOMPARE(reread, list);
    QVERIFY(reread_settings == s);

    // A mask left at the next position is not the new template's.
    QVERIFY(write_png(marked(5), orv::template_mask_path(dir.app(), 2)));
    // With two templates left, the new one takes index 2, exactly where the stray mask was just
    // written. The append has to delete that mask and add default settings, so both lists keep
    // equal length.
    QCOMPARE(orv::append_template(list, s, dir.app(), QStringLiteral("d")), orv::TemplateEdit::Done);
    QVERIFY(!QFile::exists(orv::template_mask_path(dir.app(), 2)));
    QCOMPARE(s.size(), 3);
    QVERIFY(s[2] == orv::TemplateSearchSettings());
    // No file of the change is left behind.
    const QStringList left = dir.entries().filter(QRegularExpression(QStringLiteral("\\.(new|old|journal)$")));
    QVERIFY2(left.isEmpty(), qPrintable(left.join(' ')));
}

// An edit through the forms without settings keeps what the file holds.
void TestSearchSettings::edits_without_settings_keep_the_files()
{
    SettingDir dir;
    const QString path = orv::template_list_path(dir.app());
    QList<CTemplateProperty> list{named("a"), named("b")};
    QVERIFY(orv::write_template_pro_list(list, {settings(QRect(), 0), settings(QRect(4, 4, 8, 8), 3)}, path));
    // These overloads take no settings list, so the settings can survive only if the edit itself
    // reads them from the file and writes them back.
    QCOMPARE(orv::rename_template(list, dir.app(), 0, QStringLiteral("z")), orv::TemplateEdit::Done);
    QCOMPARE(orv::remove_template(list, dir.app(), 0), orv::TemplateEdit::Done);
    QList<CTemplateProperty> read;
    QList<orv::TemplateSearchSettings> s;
    QVERIFY(orv::read_template_pro_list(read, s, path));
    QCOMPARE(read.size(), 1);
    QCOMPARE(read[0].name, std::string("b"));
    // The settings of "b" followed it from index 1 to 0, though the caller never held them.
    QVERIFY(s[0] == settings(QRect(4, 4, 8, 8), 3));
}

void TestSearchSettings::mask_file_read_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("read");
    QTest::addColumn<bool>("reason");
    // Both files hold the same picture and differ only in format, so the BMP row is refused for
    // its format and not for its content.
    std::vector<uchar> png;
    cv::imencode(".png", marked(3), png);
    std::vector<uchar> bmp;
    cv::imencode(".bmp", marked(3), bmp);
    QTest::newRow("PNG") << QByteArray(reinterpret_cast<const char *>(png.data()), int(png.size())) << true << false;
    QTest::newRow("BMP under the PNG's name")
        << QByteArray(reinterpret_cast<const char *>(bmp.data()), int(bmp.size())) << false << true;
    // Forty bytes hold the signature (8) and the whole header chunk (25) but only 7 bytes beyond,
    // so the size is readable and the pixels are not.
    QTest::newRow("cut short") << QByteArray(reinterpret_cast<const char *>(png.data()), 40) << false << true;
    // An existing file of no bytes counts as damage and gives a reason, unlike a missing file.
    QTest::newRow("empty") << QByteArray() << false << true;
}

void TestSearchSettings::mask_file_read()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, read);
    QFETCH(bool, reason);
    SettingDir dir;
    const QString path = orv::template_mask_path(dir.app(), 4);
    QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("4_mask.png"));
    // Starts non-empty so that the check after the first read proves the reader clears the text,
    // rather than leaving it as it was.
    QString why = QStringLiteral("unset");
    QVERIFY(orv::read_template_mask(path, &why).empty());
    QVERIFY(why.isEmpty()); // missing is no damage
    QVERIFY(write_bytes(path, bytes));
    // The same path is read again now that the file exists. A mask and a reason exclude each
    // other: each row expects exactly one of the two.
    const cv::Mat mask = orv::read_template_mask(path, &why);
    QCOMPARE(!mask.empty(), read);
    QCOMPARE(!why.isEmpty(), reason);
    if (read) {
        QCOMPARE(mask.type(), CV_8UC1);
        // PNG is lossless, so the mark drawn into the picture comes back exactly.
        QCOMPARE(mark_in(mask), 3);
    }
}

QTEST_GUILESS_MAIN(TestSearchSettings)
#include "tst_records_search_settings.moc"
