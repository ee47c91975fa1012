// The panel's debug lines in their logging categories, and a filter rule
// switching one category off without touching the others.

#include "log_capture.h"
#include "panel_fixture.h"

#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>

namespace {

struct CategorisedLine {
    const char *line;
    const char *category;
};

// One line of each kind the run below produces.
const CategorisedLine kLines[] = {
    {"read_template_pro open error\n", "orv.panel"},
    {"read_sys_set open error\n", "orv.panel"},
    {"192.168.0.50", "orv.panel"},
    {"GXInitLib ok", "orv.camera"},
    {"camera open", "orv.camera"},
    {"GX_COMMAND_ACQUISITION_START ok", "orv.camera"},
    {"w:1292,h:964,c:1", "orv.panel.frame"},
    {"ERROR: Mat could not be converted to QImage.", "orv.panel"},
};

} // namespace

class TestLogCategories : public QObject
{
    Q_OBJECT

    std::unique_ptr<panel::PanelHarness> rig;
    QWidget *w = nullptr;

    void open_camera()
    {
        auto *open = w->findChild<QPushButton *>(QStringLiteral("pushButton_cam_open"));
        QTest::mouseClick(open, Qt::LeftButton);
        QVERIFY(open->isChecked());
    }

private slots:
    void init() { rig = std::make_unique<panel::PanelHarness>(); }
    void cleanup()
    {
        QLoggingCategory::setFilterRules(QString());
        w = nullptr;
        rig.reset();
    }

    void each_line_in_its_category()
    {
        LogCapture log;
        w = rig->make() ? rig->panel.get() : nullptr;
        QVERIFY(w);
        open_camera();
        QVERIFY(rig->sdk->deliver_now(orv_sdk::ScriptedFrame::filled(1292, 964, 60)));
        // A matrix the conversion refuses: its line is the conversions'.
        cv::Mat wide(964, 1292, CV_16UC1, cv::Scalar(60));
        QVERIFY(panel::show_frame(w, &wide));
        for (const CategorisedLine &c : kLines)
            QCOMPARE(log.category_of(QString::fromUtf8(c.line)), QString::fromLatin1(c.category));
        // The driver's frame and the host's refused one were both shown.
        QCOMPARE(log.lines_in(QStringLiteral("orv.panel.frame")),
                 (QStringList{QStringLiteral("w:1292,h:964,c:1"), QStringLiteral("w:1292,h:964,c:1")}));
        QVERIFY(log.lines_in(QStringLiteral("default")).isEmpty());
    }

    void a_rule_silences_one_category()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("orv.panel.frame.debug=false"));
        LogCapture log;
        w = rig->make() ? rig->panel.get() : nullptr;
        QVERIFY(w);
        open_camera();
        const qint64 before = panel::shown_pixmap(w).cacheKey();
        QVERIFY(rig->sdk->deliver_now(orv_sdk::ScriptedFrame::filled(1292, 964, 70)));
        QVERIFY(panel::shown_pixmap(w).cacheKey() != before); // shown, but not logged
        QVERIFY(log.lines_in(QStringLiteral("orv.panel.frame")).isEmpty());
        QVERIFY(log.contains(QStringLiteral("camera open")));
        QVERIFY(log.contains(QStringLiteral("read_sys_set open error\n")));
    }
};

QTEST_MAIN(TestLogCategories)
#include "tst_log_categories.moc"
