// The whole operator flow on the virtual camera, as a new user goes through
// it: open the camera, pick a template, learn it from a dragged rectangle,
// search it, restart the panel and find it again at the same spot.

#include "learn_steps.h"
#include "log_capture.h"

#include <virtual_camera/virtual_camera.h>

#include <QLabel>
#include <QRegularExpression>

#include <opencv2/core/utility.hpp>

namespace {

bool has_picture(QWidget *w)
{
    return panel::shown_pixmap(w).size() == QSize(646, 482);
}

// The position of the one "pos,x:..,y:.." line, or false.
bool found_at(const QStringList &log, QPointF &pos)
{
    const QRegularExpression re(QStringLiteral("^pos,x:(\\S+),y:(\\S+)$"));
    int hits = 0;
    for (const QString &line : log) {
        const QRegularExpressionMatch m = re.match(line);
        if (m.hasMatch()) {
            pos = QPointF(m.captured(1).toDouble(), m.captured(2).toDouble());
            ++hits;
        }
    }
    return hits == 1;
}

// Mean grey of the picture on the display. Pixel by pixel: a whole-image
// format conversion would run on Qt's thread pool.
double shown_mean(QWidget *w)
{
    const QImage img = panel::shown_image(w);
    double sum = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            sum += qGray(img.pixel(x, y));
    return sum / (double(img.width()) * img.height());
}

} // namespace

class TestOperatorFlow : public QObject
{
    Q_OBJECT

    std::unique_ptr<panel::PanelHarness> rig;

    QWidget *start_panel_with_camera()
    {
        QWidget *w = rig->make_widget();
        if (!w)
            return nullptr;
        panel::click(w, "pushButton_cam_open");
        return w;
    }

    QStringList search(QWidget *w, int row)
    {
        panel::select_row(w, row);
        LogCapture log;
        panel::click(w, "pushButton_temp_search");
        return log.lines();
    }

private slots:
    void initTestCase()
    {
        // The engine's result does not depend on OpenCV's thread count, and
        // the TBB pool's hand-offs are invisible to ThreadSanitizer, which
        // runs this test: search on the calling thread.
        cv::setNumThreads(0);
        orv_sdk::VirtualCameraConfig config;
        config.drift = false;
        config.fps = 30.0;
        orv_sdk::set_default_sdk(std::make_shared<orv_sdk::VirtualCamera>(config));
    }
    void cleanupTestCase() { orv_sdk::set_default_sdk(nullptr); }
    void init()
    {
        rig = std::make_unique<panel::PanelHarness>(panel::Camera::process_default);
        panel::write_template_file(panel::three_templates());
    }
    void cleanup() { rig.reset(); }

    // The exposure field starts at the camera's own exposure: the info line
    // says so after the open, and 设置 with the field as it stands leaves
    // the picture as bright as it was.
    void exposure_as_shown_is_applied()
    {
        QWidget *w = start_panel_with_camera();
        QVERIFY(w);
        QTRY_VERIFY(has_picture(w));
        QCOMPARE(w->findChild<QLabel *>(QStringLiteral("label_test_info"))->text(),
                 QString::fromUtf8("相机曝光100us，保存值100us"));
        const double before = shown_mean(w);
        QVERIFY2(before > 60 && before < 200, qPrintable(QString::number(before)));
        panel::click(w, "pushButton_cam_set");
        QVERIFY(panel::wait_for_pictures(w, 3));
        const double after = shown_mean(w);
        QVERIFY2(qAbs(after - before) < 5, qPrintable(QStringLiteral("%1 then %2").arg(before).arg(after)));
    }

    void learn_search_restart_find()
    {
        QWidget *w = start_panel_with_camera();
        QVERIFY(w);
        QTRY_VERIFY(has_picture(w));

        // Around the board's 2-D code, which is found nowhere else: display
        // 56,164 72 x 72, camera 112,328 144 x 144.
        LogCapture learn_log;
        // Row 2 locates by shape: the engine reports the template's centre.
        QVERIFY(panel::learn(w, 2, QPoint(57, 165), QPoint(129, 237)));
        QVERIFY(learn_log.contains(QStringLiteral("_rc,112,328,144,144")));
        QVERIFY(QFileInfo::exists(panel::SettingDir::file(QStringLiteral("2.bmp"))));

        QStringList log = search(w, 2);
        QVERIFY(log.contains(QStringLiteral("m_mat_temp,x:144,y:144,c:1")));
        QVERIFY(log.contains(QStringLiteral("m_mat_img,x:1292,y:964,c:1")));
        QPointF first;
        QVERIFY2(found_at(log, first), qPrintable(log.join(QLatin1Char('|'))));
        // Pixel centres at whole numbers: the cut's centre is 183.5, 399.5.
        const bool at_spot = qAbs(first.x() - 183.5) <= 1.0 && qAbs(first.y() - 399.5) <= 1.0;
        QVERIFY2(at_spot, qPrintable(QStringLiteral("found at %1,%2").arg(first.x()).arg(first.y())));

        // Restart: a new panel reads the learnt template back and finds it again.
        w = start_panel_with_camera();
        QVERIFY(w);
        QTRY_VERIFY(has_picture(w));
        log = search(w, 2);
        QPointF again;
        QVERIFY2(found_at(log, again), qPrintable(log.join(QLatin1Char('|'))));
        QVERIFY(qAbs(again.x() - first.x()) <= 1.0);
        QVERIFY(qAbs(again.y() - first.y()) <= 1.0);
    }
};

QTEST_MAIN(TestOperatorFlow)
#include "tst_operator_flow.moc"
