// Saves that fail at each step, and texts that once broke the files they
// were saved in. After every failed save the previous file is there, byte
// for byte, reads back as it was, and no temporary file is left beside it.

#include "log_capture.h"
#include "record_text.h"

#include <camera_settings_file.h>
#include <ccameraset.h>
#include <ctemplateproperty.h>
#include <storage_document.h>
#include <template_files.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

Q_DECLARE_METATYPE(orv::SaveFault)

namespace {

CCameraSet settings_with(const std::string &ip, int exp_time)
{
    CCameraSet s;
    s.ip_str = ip;
    s.exp_time = exp_time;
    return s;
}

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

cv::Mat bitmap(int value)
{
    return cv::Mat(12, 17, CV_8UC1, cv::Scalar(value));
}

QByteArray file_bytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class SaveFaultsTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
    }

    void failed_save_keeps_old_file_data();
    void failed_save_keeps_old_file();
    void collection_like_texts_survive_a_save_data();
    void collection_like_texts_survive_a_save();
    void unreadable_text_is_not_saved();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    QStringList entries() const { return QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden); }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void SaveFaultsTest::failed_save_keeps_old_file_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<orv::SaveFault>("fault");
    const std::pair<const char *, orv::SaveFault> faults[] = {
        {"at open", orv::SaveFault::AtOpen},
        {"halfway through the write", orv::SaveFault::MidWrite},
        {"at the rename", orv::SaveFault::AtCommit},
    };
    for (const char *file : {"settings", "template list", "bitmap"}) {
        for (const auto &f : faults)
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(file, f.first))) << QString(file) << f.second;
    }
}

void SaveFaultsTest::failed_save_keeps_old_file()
{
    QFETCH(QString, file);
    QFETCH(orv::SaveFault, fault);
    const bool settings = file == QLatin1String("settings");
    const bool list = file == QLatin1String("template list");
    const QString target = path(settings ? "sys_setting.xml" : list ? "orv_template_setting.xml" : "0.bmp");

    if (settings)
        QVERIFY(orv::write_sys_set(settings_with("10.0.0.1", 100), target));
    else if (list)
        QVERIFY(orv::write_template_pro_list({template_named("old", 10)}, target));
    else
        QVERIFY(orv::write_template_img(bitmap(40), target));
    const QByteArray old_bytes = file_bytes(target);
    const QStringList old_entries = entries();
    QVERIFY(!old_bytes.isEmpty());

    LogCapture log;
    {
        orv::ScopedSaveFault failing(fault);
        if (settings) {
            QVERIFY(!orv::write_sys_set(settings_with("10.0.0.2", 200), target));
            QCOMPARE(log.count(QStringLiteral("write_sys_set open error\n")), 1);
            QVERIFY(!log.contains(QStringLiteral("write_sys_set ok\n")));
        } else if (list) {
            QVERIFY(!orv::write_template_pro_list({template_named("new", 20), template_named("newer", 30)}, target));
            QCOMPARE(log.count(QStringLiteral("write_template_pro_list open error\n")), 1);
            QVERIFY(!log.contains(QStringLiteral("write_template_pro_list ok\n")));
        } else {
            QVERIFY(!orv::write_template_img(bitmap(200), target));
        }
    }

    QCOMPARE(file_bytes(target), old_bytes);
    QCOMPARE(entries(), old_entries);
    if (settings) {
        CCameraSet back;
        QVERIFY(orv::read_sys_set(back, target));
        QCOMPARE(back.ip_str, std::string("10.0.0.1"));
        QCOMPARE(back.exp_time, 100);
    } else if (list) {
        QList<CTemplateProperty> back;
        QVERIFY(orv::read_template_pro_list(back, target));
        QCOMPARE(back.size(), 1);
        QCOMPARE(back[0], template_named("old", 10));
    } else {
        const cv::Mat back = orv::read_template_img(target);
        QCOMPARE(back.rows, 12);
        QCOMPARE(cv::countNonZero(back != 40), 0);
    }

    // The fault gone, the same save goes through.
    if (settings)
        QVERIFY(orv::write_sys_set(settings_with("10.0.0.2", 200), target));
    else if (list)
        QVERIFY(orv::write_template_pro_list({template_named("new", 20)}, target));
    else
        QVERIFY(orv::write_template_img(bitmap(200), target));
    QVERIFY(file_bytes(target) != old_bytes);
}

void SaveFaultsTest::collection_like_texts_survive_a_save_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("opens a list") << QStringLiteral("[92.168.1.20");
    QTest::newRow("opens a map") << QStringLiteral("{left}");
    QTest::newRow("bracketed tag") << QStringLiteral("[A] screw");
    QTest::newRow("markup") << QStringLiteral("<b>&\"'");
    QTest::newRow("looks like a number") << QStringLiteral("123");
    QTest::newRow("empty") << QString();
    QTest::newRow("Chinese") << QStringLiteral("螺母 [左]");
}

// A name or address is data: whatever the operator typed comes back, and
// the fields written after it stay fields of the record.
void SaveFaultsTest::collection_like_texts_survive_a_save()
{
    QFETCH(QString, text);
    const std::string s = text.toStdString();

    QVERIFY(orv::write_sys_set(settings_with(s, 777), path("sys_setting.xml")));
    CCameraSet settings;
    QVERIFY(orv::read_sys_set(settings, path("sys_setting.xml")));
    QCOMPARE(QString::fromStdString(settings.ip_str), text);
    QCOMPARE(settings.exp_time, 777);
    QCOMPARE(settings.cam_show_w, 646);

    const QList<CTemplateProperty> list{template_named(s, 31), template_named("after", 32)};
    QVERIFY(orv::write_template_pro_list(list, path("orv_template_setting.xml")));
    QList<CTemplateProperty> back;
    QVERIFY(orv::read_template_pro_list(back, path("orv_template_setting.xml")));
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

    QVERIFY(!orv::write_template_pro_list({template_named("bad\x01name", 6)}, target));

    QCOMPARE(log.count(QStringLiteral("write_template_pro_list open error\n")), 1);
    QCOMPARE(file_bytes(target), old_bytes);
    QList<CTemplateProperty> back;
    QVERIFY(orv::read_template_pro_list(back, target));
    QCOMPARE(back.size(), 1);
    QCOMPARE(back[0].name, std::string("good"));
}

QTEST_GUILESS_MAIN(SaveFaultsTest)
#include "tst_save_faults.moc"
