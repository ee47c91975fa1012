// Every file reader against damaged files: each case names the line the
// reader must log, and what must survive (the record as it was, an empty
// list, an empty image, and the file itself, byte for byte).

#include "bad_file_contents.h"
#include "bad_pictures.h"
#include "log_capture.h"
#include "record_text.h"

#include <camera_settings_file.h>
#include <ccameraset.h>
#include <ctemplateproperty.h>
#include <template_files.h>

#include <QFile>
#include <opencv2/imgcodecs.hpp>
#include <QTemporaryDir>
#include <QtTest>

using namespace orv_test;

namespace {

const QString kSettingsError = QStringLiteral("read_sys_set open error\n");
const QString kSettingsOk = QStringLiteral("read_sys_set ok\n");
const QString kListError = QStringLiteral("read_template_pro open error\n");
const QString kListOk = QStringLiteral("read_template_pro ok\n");

// Settings that differ from the defaults in every field, so that any field a
// failed read touched shows.
CCameraSet operator_settings()
{
    CCameraSet s;
    s.cam_w = 1280;
    s.cam_h = 1024;
    s.cam_show_w = 640;
    s.cam_show_h = 512;
    s.triger_mode_on = 1;
    s.cam_mode = 2;
    s.exp_time = 5000;
    s.filter_type = 2;
    s.filter_para = 7;
    s.gray = 0;
    s.ip_str = "10.0.0.7";
    return s;
}

CTemplateProperty stale_template()
{
    CTemplateProperty t;
    t.name = "stale";
    t.type = temp_type_default;
    t.cen_type = cen_quality;
    t.degree_start = t.degree_end = t.scale_start = t.scale_end = 100;
    t.grad_th = 9;
    return t;
}

// A good image, but not a BMP: template bitmaps are BMP files only.
QByteArray png_file()
{
    std::vector<uchar> png;
    cv::imencode(".png", cv::Mat(12, 17, CV_8UC1, cv::Scalar(9)), png);
    return QByteArray(reinterpret_cast<const char *>(png.data()), int(png.size()));
}

QByteArray file_bytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class BadFilesTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(m_dir.isValid()); }

    void damaged_settings_file_data();
    void damaged_settings_file();
    void damaged_template_list_data();
    void damaged_template_list();
    void not_a_bitmap_data();
    void not_a_bitmap();

private:
    QString put(const QString &name, const QByteArray &content)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(content) != content.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    QTemporaryDir m_dir;
};

void BadFilesTest::damaged_settings_file_data()
{
    QTest::addColumn<QByteArray>("content");
    const QByteArray good = good_settings_file();
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("truncated in a value") << good.left(good.indexOf("<cam_show_w>") + 14);
    QTest::newRow("truncated before the root ends") << good.left(good.indexOf("</opencv_storage>"));
    QTest::newRow("binary") << binary_garbage(4096);
    QTest::newRow("binary after a good head") << good.left(60) + binary_garbage(512);
    QTest::newRow("not XML (ini)") << QByteArray("[camera]\nip_str=192.168.0.50\ncam_w=1292\n");
    QTest::newRow("XML of another program") << QByteArray("<?xml version=\"1.0\"?>\n<config><cam_w>1</cam_w></config>\n");
    QTest::newRow("wrong type: text for a size")
        << QByteArray(good).replace("<cam_w>1292</cam_w>", "<cam_w>wide</cam_w>");
    QTest::newRow("wrong type: map for a size")
        << QByteArray(good).replace("<cam_h>964</cam_h>", "<cam_h><a>1</a></cam_h>");
    QTest::newRow("wrong type: list for the address")
        << QByteArray(good).replace("<ip_str>\"192.168.0.50\"</ip_str>", "<ip_str>1 2 3</ip_str>");
    QTest::newRow("damaged XML declaration") << QByteArray("<?xml venen=");
    static const char nul_head[] = "<?xml version=\0\0\0\x04\"?>\n<opencv_storage>\n"
                                   "<ip_str>\"192.168.1.20\"</ip_str>\n</opencv_storage>\n";
    QTest::newRow("NUL in the XML declaration") << QByteArray(nul_head, int(sizeof nul_head) - 1);
    QTest::newRow("deeply nested XML") << nested_xml("cam_w", kDeepNesting);
    QTest::newRow("deeply nested JSON") << nested_json("cam_w", kDeepNesting);
    QTest::newRow("deeply nested YAML") << nested_yaml("cam_w", kDeepNesting);
}

// A file that does not load leaves the settings in memory as they were and
// the file on disk untouched.
void BadFilesTest::damaged_settings_file()
{
    QFETCH(QByteArray, content);
    const QString path = put(QStringLiteral("sys_setting.xml"), content);
    LogCapture log;
    CCameraSet set = operator_settings();

    QVERIFY(!orv::read_sys_set(set, path));

    QCOMPARE(set, operator_settings());
    QCOMPARE(log.count(kSettingsError), 1);
    QVERIFY(!log.contains(kSettingsOk));
    QCOMPARE(file_bytes(path), content);
}

void BadFilesTest::damaged_template_list_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("line");
    const QByteArray good = template_list_file("2", 2);
    QTest::newRow("empty") << QByteArray() << kListError;
    QTest::newRow("truncated in a record") << good.left(good.indexOf("<t1>") + 20) << kListError;
    QTest::newRow("binary") << binary_garbage(4096) << kListError;
    QTest::newRow("not XML") << QByteArray("TemplateCount: two\nt0 = screw\n") << kListError;
    QTest::newRow("wrong type: text count") << template_list_file("\"many\"", 2) << kListError;
    QTest::newRow("wrong type: map record")
        << QByteArray(good).replace("<name>part1</name>", "<name><first>part</first></name>") << kListError;
    QTest::newRow("deeply nested record") << nested_xml("t0", kDeepNesting) << kListError;
    QTest::newRow("deeply nested JSON") << nested_json("TemplateCount", kDeepNesting) << kListError;
    QTest::newRow("wrong type: number for a record") << QByteArray(good).replace(template_map(1, "part1"), "<t1>7</t1>\n")
                                                     << kListError;
    QTest::newRow("huge count") << template_list_file("2000000000", 2)
                                << QStringLiteral("read_template_pro TemplateCount 2000000000 above 10000 refused\n");
    QTest::newRow("count just above the bound") << template_list_file("10001", 1)
                                                << QStringLiteral("read_template_pro TemplateCount 10001 above 10000 refused\n");
}

// A list that does not load is empty afterwards (nothing stale remains, no
// half list) and the file on disk is untouched.
void BadFilesTest::damaged_template_list()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, line);
    const QString path = put(QStringLiteral("orv_template_setting.xml"), content);
    LogCapture log;
    QList<CTemplateProperty> list{stale_template(), stale_template()};

    QVERIFY(!orv::read_template_pro_list(list, path));

    QVERIFY(list.isEmpty());
    QCOMPARE(log.count(line), 1);
    QVERIFY(!log.contains(kListOk));
    QCOMPARE(file_bytes(path), content);
}

void BadFilesTest::not_a_bitmap_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("XML named .bmp") << template_list_file("1", 1);
    QTest::newRow("binary") << binary_garbage(2048);
    QTest::newRow("header only") << bmp_header_only(64, 40);
    QTest::newRow("header claiming 60000 x 60000") << bmp_header_only(60000, 60000);
    QTest::newRow("negative width") << bmp_header_only(-64, 40);
    QTest::newRow("unknown bit depth") << bmp_header_only(64, 40, 13);
    // The DICOM decoder behind cv::imdecode aborts on one; the other
    // unpacks into 900 million pixels.
    for (const auto &row : hostile_pictures())
        QTest::newRow(row.first) << row.second;
    QTest::newRow("PNG named .bmp") << png_file();
}

// The search and open commands get an empty image, never an exception, and
// the bitmap stays as the operator left it.
void BadFilesTest::not_a_bitmap()
{
    QFETCH(QByteArray, content);
    const QString path = put(QStringLiteral("0.bmp"), content);
    const cv::Mat img = orv::read_template_img(path);
    QVERIFY(img.empty());
    QCOMPARE(file_bytes(path), content);
}

QTEST_GUILESS_MAIN(BadFilesTest)
#include "tst_bad_files.moc"
