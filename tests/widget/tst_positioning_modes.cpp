// The positioning modes on the panel: 单L learnt on a corner reports the
// corner's vertex to the host and on the info line, with the measured edges
// drawn on the picture; 保存 with a mode whose feature the cut lacks is
// refused with the mode and what is missing, and writes nothing; a list
// file naming such a mode for a bitmap without the feature finds nothing,
// and the info line says why, as it does when the picture hides the
// feature.

#include "file_bytes.h"
#include "learn_steps.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalSpy>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace {

QString info(QWidget *w)
{
    return w->findChild<QLabel *>(QStringLiteral("label_test_info"))->text();
}


// The drag below cuts camera pixels 200..319 in both axes, centre 259.5
// (display 100..159 at the default scale 2).
const QPoint kFrom(101, 101);
const QPoint kTo(161, 161);

// An L opening up and left: filled pixels end at column and row 290, so
// its outer edges, and their vertex, lie at 290.5.
cv::Mat corner_picture()
{
    cv::Mat img(964, 1292, CV_8UC1, cv::Scalar(70));
    cv::rectangle(img, cv::Point(222, 268), cv::Point(290, 290), cv::Scalar(200), cv::FILLED);
    cv::rectangle(img, cv::Point(268, 222), cv::Point(290, 290), cv::Scalar(200), cv::FILLED);
    return img;
}
const cv::Point2d kVertex(290.5, 290.5);

cv::Mat disc_picture()
{
    cv::Mat img(964, 1292, CV_8UC1, cv::Scalar(70));
    cv::circle(img, cv::Point(262, 262), 40, cv::Scalar(200), cv::FILLED, cv::LINE_AA);
    return img;
}

// A cross of two bars 19 px wide crossing at 254, 259.
cv::Mat cross_picture(bool upright_bar)
{
    cv::Mat img(964, 1292, CV_8UC1, cv::Scalar(70));
    cv::rectangle(img, cv::Point(215, 250), cv::Point(305, 268), cv::Scalar(200), cv::FILLED);
    if (upright_bar)
        cv::rectangle(img, cv::Point(245, 215), cv::Point(263, 305), cv::Scalar(200), cv::FILLED);
    return img;
}

// The overlay's colour for measured edges (cyan), blended into grey.
bool cyan(QRgb p)
{
    return qBlue(p) - qRed(p) > 80 && qGreen(p) - qRed(p) > 40;
}


} // namespace

class TestPositioningModes : public QObject
{
    Q_OBJECT

    std::unique_ptr<panel::PanelHarness> rig;
    QWidget *w = nullptr;
    cv::Mat frame;

    void learn_with_mode(int mode)
    {
        QVERIFY(panel::learn(w, 0, kFrom, kTo, [this, mode] {
            w->findChild<QComboBox *>(QStringLiteral("comboBox_learn_pos_mode"))->setCurrentIndex(mode);
        }));
    }

private slots:
    void init()
    {
        rig = std::make_unique<panel::PanelHarness>();
        panel::write_template_file(panel::three_templates());
    }
    void cleanup()
    {
        w = nullptr;
        rig.reset();
    }

    void single_l_reports_the_vertex()
    {
        w = rig->make_widget();
        QVERIFY(w);
        frame = corner_picture();
        QVERIFY(panel::show_frame(w, &frame));
        learn_with_mode(3);
        QCOMPARE(info(w), QString::fromUtf8("模板已保存"));

        QSignalSpy done(w, SIGNAL(sig_search_done(bool, QVariantList)));
        const QVariantList found = panel::call_search(w, 0);
        QCOMPARE(found.size(), 1);
        const QVariantMap m = found.first().toMap();
        const double x = m.value("x").toDouble(), y = m.value("y").toDouble();
        QVERIFY2(std::hypot(x - kVertex.x, y - kVertex.y) < 0.05, qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
        QVERIFY2(info(w).startsWith(QStringLiteral("alpha: x 290.50 y 290.50, ")), qPrintable(info(w)));

        // The two edges measured, drawn along the L's outer sides (display
        // row and column 145), towards the vertex.
        const QImage shown = panel::shown_image(w);
        QVERIFY(panel::count_in(shown, QRect(115, 144, 25, 3), cyan) > 15);
        QVERIFY(panel::count_in(shown, QRect(144, 115, 3, 25), cyan) > 15);
        // The same search in mode 0 reports the cut's centre and draws no edge.
        learn_with_mode(0);
        const QVariantMap centre = panel::call_search(w, 0).first().toMap();
        QVERIFY(std::hypot(centre.value("x").toDouble() - 259.5, centre.value("y").toDouble() - 259.5) < 0.1);
        QCOMPARE(panel::count_in(panel::shown_image(w), QRect(115, 144, 25, 3), cyan), 0);
    }

    void save_refused_without_the_feature_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("line");
        QTest::newRow("双L") << 2 << QString::fromUtf8("双L：未找到两个不共边的L形角，未保存");
        QTest::newRow("单L") << 3 << QString::fromUtf8("单L：未找到两条相交直边，未保存");
        QTest::newRow("H点") << 4 << QString::fromUtf8("H点：未找到由横杠相连的两条平行杠，未保存");
        QTest::newRow("交点") << 5 << QString::fromUtf8("交点：未找到两条相交的直线，未保存");
    }
    void save_refused_without_the_feature()
    {
        QFETCH(int, mode);
        QFETCH(QString, line);
        w = rig->make_widget();
        QVERIFY(w);
        frame = disc_picture();
        QVERIFY(panel::show_frame(w, &frame));
        // Learnt once in mode 0, so a bitmap and a list are on disk.
        learn_with_mode(0);
        QCOMPARE(info(w), QString::fromUtf8("模板已保存"));
        const QString list_path = panel::SettingDir::file(QStringLiteral("orv_template_setting.xml"));
        const QString bitmap_path = panel::SettingDir::file(QStringLiteral("0.bmp"));
        const QByteArray list_before = file_bytes(list_path), bitmap_before = file_bytes(bitmap_path);
        QVERIFY(!list_before.isEmpty() && !bitmap_before.isEmpty());

        frame = disc_picture();
        cv::circle(frame, cv::Point(262, 262), 10, cv::Scalar(120), cv::FILLED, cv::LINE_AA);
        QVERIFY(panel::show_frame(w, &frame));
        learn_with_mode(mode);
        QCOMPARE(info(w), line);
        QCOMPARE(file_bytes(list_path), list_before);
        QCOMPARE(file_bytes(bitmap_path), bitmap_before);
        // The record kept its mode: it still finds the disc's centre.
        const QVariantList found = panel::call_search(w, 0);
        QCOMPARE(found.size(), 1);
    }

    void search_with_a_mode_the_bitmap_lacks_says_why()
    {
        std::vector<panel::TemplateEntry> list = panel::three_templates();
        list[1].cen_type = 4;
        panel::write_template_file(list);
        const cv::Mat disc = disc_picture();
        QVERIFY(cv::imwrite(panel::SettingDir::file(QStringLiteral("1.bmp")).toStdString(),
                            disc(cv::Rect(200, 200, 120, 120))));
        w = rig->make_widget();
        QVERIFY(w);
        frame = disc.clone();
        QVERIFY(panel::show_frame(w, &frame));
        QSignalSpy done(w, SIGNAL(sig_search_done(bool, QVariantList)));
        QVERIFY(panel::call_search(w, 1).isEmpty());
        QCOMPARE(done.count(), 1);
        QCOMPARE(done.at(0).at(0).toBool(), false);
        QCOMPARE(info(w), QString::fromUtf8("beta: not found, H点：未找到由横杠相连的两条平行杠"));
    }

    void search_whose_feature_the_picture_hides_says_why()
    {
        // 交点 learnt on a cross; the picture shows only its level bar, which
        // the shape still matches, but nothing crosses it there.
        std::vector<panel::TemplateEntry> list = panel::three_templates();
        list[2].cen_type = 5;
        list[2].length = 30;
        panel::write_template_file(list);
        QVERIFY(cv::imwrite(panel::SettingDir::file(QStringLiteral("2.bmp")).toStdString(),
                            cross_picture(true)(cv::Rect(200, 200, 120, 120))));
        w = rig->make_widget();
        QVERIFY(w);
        frame = cross_picture(true);
        QVERIFY(panel::show_frame(w, &frame));
        const QVariantList found = panel::call_search(w, 2);
        QCOMPARE(found.size(), 1);
        QVERIFY(std::hypot(found.first().toMap().value("x").toDouble() - 254,
                           found.first().toMap().value("y").toDouble() - 259)
                < 0.05);

        frame = cross_picture(false);
        QVERIFY(panel::show_frame(w, &frame));
        QVERIFY(panel::call_search(w, 2).isEmpty());
        QCOMPARE(info(w), QString::fromUtf8("gamma: not found, 交点：图像中未能测量特征"));
    }
};

QTEST_MAIN(TestPositioningModes)
#include "tst_positioning_modes.moc"
