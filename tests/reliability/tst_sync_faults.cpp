// Every save the operator or the host makes through the panel, with each
// sync beneath it failing in turn, as a failing disk reports it: the panel
// never says a save was done that a crash could still undo. One of the
// failed syncs comes after the new file is in place (the directory's, after
// the rename): that one too is reported as a failed save.

#include "bad_file_contents.h"
#include "panel_fixture.h"

#include <storage_document.h>

#include <QtTest>

#include <functional>

using panel::PanelHarness;
using panel::put_setting_file;
using panel::setting_file;
using panel::setting_file_bytes;

namespace {

const QPoint kFrom(101, 61);
const QPoint kTo(133, 81);

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

QString call(QWidget *w, const char *slot, QGenericArgument a = QGenericArgument())
{
    QString refusal = QStringLiteral("not called");
    if (!QMetaObject::invokeMethod(w, slot, Qt::DirectConnection, Q_RETURN_ARG(QString, refusal), a))
        return QStringLiteral("no such slot");
    return refusal;
}

// A save through the panel: true when the panel reports it done.
using Save = std::function<bool(PanelHarness &h)>;

} // namespace

Q_DECLARE_METATYPE(Save)

class SyncFaultsTest : public QObject
{
    Q_OBJECT

private slots:
    void failed_sync_is_a_failed_save_data();
    void failed_sync_is_a_failed_save();
};

void SyncFaultsTest::failed_sync_is_a_failed_save_data()
{
    QTest::addColumn<Save>("save");
    QTest::addColumn<QString>("file"); // the file the save writes
    QTest::newRow("保存设置") << Save([](PanelHarness &h) {
        h.click("pushButton_cam_save");
        return h.info() == text("相机设置已保存");
    }) << QStringLiteral("sys_setting.xml");
    QTest::newRow("保存图像") << Save([](PanelHarness &h) {
        return call(h.panel.get(), "save_picture", Q_ARG(QString, setting_file(QStringLiteral("kept.png")))).isEmpty();
    }) << QStringLiteral("kept.png");
    QTest::newRow("learning 保存") << Save([](PanelHarness &h) {
        if (!h.learn(0, kFrom, kTo))
            return false;
        return h.info() == text("模板已保存");
    }) << QStringLiteral("0.bmp");
    QTest::newRow("新建模板") << Save([](PanelHarness &h) {
        return call(h.panel.get(), "new_template", Q_ARG(QString, QStringLiteral("added"))).isEmpty();
    }) << QStringLiteral("orv_template_setting.xml");
    QTest::newRow("删除") << Save([](PanelHarness &h) {
        return call(h.panel.get(), "delete_template", Q_ARG(int, 0)).isEmpty();
    }) << QStringLiteral("orv_template_setting.xml");
}

void SyncFaultsTest::failed_sync_is_a_failed_save()
{
    QFETCH(Save, save);
    QFETCH(QString, file);
    int failures = 0;
    int failed_with_new_file = 0;
    for (int spare = 0;; ++spare) {
        QVERIFY2(spare < 20, "the save never went through");
        PanelHarness h;
        QVERIFY(put_setting_file(QStringLiteral("orv_template_setting.xml"), orv_test::template_list_file("2", 2)));
        const QByteArray before = setting_file_bytes(file);
        QVERIFY(h.make());
        cv::Mat frame(964, 1292, CV_8UC1);
        cv::randu(frame, 40, 100);
        QVERIFY(h.show(frame));
        bool reported_done = false;
        {
            const orv::ScopedSaveFault failing(orv::SaveFault::AtSync, spare);
            reported_done = save(h);
        }
        const bool file_changed = setting_file_bytes(file) != before;
        if (reported_done) {
            QVERIFY(file_changed);
            break;
        }
        ++failures;
        if (file_changed)
            ++failed_with_new_file;
    }
    QVERIFY2(failures >= 2, qPrintable(QStringLiteral("%1 syncs").arg(failures)));
    QCOMPARE(failed_with_new_file, 1);
}

QTEST_MAIN(SyncFaultsTest)
#include "tst_sync_faults.moc"
