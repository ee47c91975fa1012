// ROI selection driven by the mouse: arming, the 4-camera-pixel grid below
// 1:1, the finishing release anywhere, drags in every direction, presses
// that must not start a drag, the read-outs (camera pixels) and the
// mouse-position signal. The default display shows the 1292 x 964 camera
// at half size: display x is camera x / 2.

#include "learn_steps.h"
#include "log_capture.h"
#include "modal_steps.h"
#include "panel_fixture.h"

#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>

#include <opencv2/imgcodecs.hpp>

// Sends mouse events to a panel and reads the outcome from its info label, the select button's
// checked state, the log of a save and the picture shown. A usual case arms the button, presses,
// moves and releases, then compares the read-out and may save to learn whether the rectangle was
// usable. The init and cleanup slots build and destroy a panel around each test and each data row,
// so no selection carries over. Positions are display pixels while rectangles are camera pixels,
// twice as large and cut down to multiples of 4.
class TestRoi : public QObject
{
    Q_OBJECT

    QWidget *w = nullptr;
    // Its checked state tells whether selecting is armed: a finishing left release clears it, and
    // an ignored press leaves it set.
    QPushButton *select = nullptr;
    // Shows temp(row) after a press and roi(x,y,width,height) during and after a drag, so the last
    // event handled decides the text.
    QLabel *info = nullptr;
    // Right presses on the picture open its menu; these tests are not about it.
    panel::MenuCloser menus;

    QString readout() const { return info->text(); }
    // The click toggles a checkable button, so a second click takes the arming back.
    void arm() { QTest::mouseClick(select, Qt::LeftButton); }

    // Selects a list row, opens the learning page and saves: the log then
    // tells whether the selection was usable.
    QStringList save_log()
    {
        auto *list = w->findChild<QListView *>(QStringLiteral("listView_temp"));
        // Saving works on a list row, so row 0 is made current whatever the test selected before.
        list->setCurrentIndex(list->model()->index(0, 0));
        // The capture is created after the row change, so messages caused by selecting the row
        // stay out of it.
        LogCapture log;
        QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("pushButton_learn_save")), Qt::LeftButton);
        // Callers use QStringList::contains, which matches whole lines. The tests that expect a
        // failure pin the exact wording that the others expect to be absent.
        return log.lines();
    }

private slots:
    void init()
    {
        rig = std::make_unique<panel::PanelHarness>(panel::Camera::process_default);
        // Three entries are written before the panel is made, because the tests select rows 0 and
        // 2.
        panel::write_template_file(panel::three_templates());
        w = rig->make_widget();
        QVERIFY(w);
        select = w->findChild<QPushButton *>(QStringLiteral("pushButton_learn_select"));
        info = w->findChild<QLabel *>(QStringLiteral("label_test_info"));
        // findChild gives null when a name or type no longer matches; stopping here avoids a crash
        // inside a later test.
        QVERIFY(select && info);
        QVERIFY(select->isCheckable());
        QVERIFY(panel::open_learning_page(w, 0));
    }
    void cleanup()
    {
        w = nullptr;
        // The assignment in init builds the new harness before it drops the old one. Emptying rig
        // here keeps two of them from existing at once.
        rig.reset();
    }

    // The first four rows join the same two corners in every direction and expect one rectangle,
    // with its origin at the upper left and no negative size.
    void drag_in_every_direction_data()
    {
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<QString>("expected");
        // Display 101 is camera 202, cut to 200, and 133 is 266, cut to 264, giving width 64. Down
        // the side 61 gives 120 and 81 gives 160, so the height is 40.
        QTest::newRow("right and down") << QPoint(101, 61) << QPoint(133, 81) << "roi(200,120,64,40)";
        QTest::newRow("left and up") << QPoint(133, 81) << QPoint(101, 61) << "roi(200,120,64,40)";
        QTest::newRow("left and down") << QPoint(133, 61) << QPoint(101, 81) << "roi(200,120,64,40)";
        QTest::newRow("right and up") << QPoint(101, 81) << QPoint(133, 61) << "roi(200,120,64,40)";
        QTest::newRow("grid cell corners") << QPoint(100, 60) << QPoint(132, 80) << "roi(200,120,64,40)";
        // The grid is in camera pixels: 83 is camera 167, on the line 164.
        QTest::newRow("between display cells") << QPoint(101, 61) << QPoint(133, 83) << "roi(200,120,64,44)";
        // Display 644 is camera 1288 and 480 is 960, both already on the grid. The largest
        // selection is thus 1288 x 960 of the 1292 x 964 picture.
        QTest::newRow("to the last inside pixel") << QPoint(1, 1) << QPoint(644, 480) << "roi(0,0,1288,960)";
        QTest::newRow("from the last inside pixel") << QPoint(644, 480) << QPoint(1, 1) << "roi(0,0,1288,960)";
    }
    void drag_in_every_direction()
    {
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        QFETCH(QString, expected);
        arm();
        QVERIFY(select->isChecked());
        panel::drag(w, from, to);
        QCOMPARE(readout(), expected);
        // The release disarms the button, so the next selection has to be armed again.
        QVERIFY(!select->isChecked());
        // A finished selection is usable for learning.
        QVERIFY(!save_log().contains(QStringLiteral("get_temp_img_from_learn_tab fail")));
    }

    void moves_show_the_growing_rectangle()
    {
        arm();
        panel::press(w, QPoint(101, 61));
        QCOMPARE(readout(), QStringLiteral("temp(0)"));
        panel::move(w, QPoint(110, 70));
        // While moving, the size counts both end lines: 110 is camera 220, and 220 - 200 + 1 is
        // 21. The release drops the extra one, so 65 x 41 ends as 64 x 40.
        QCOMPARE(readout(), QStringLiteral("roi(200,120,21,21)"));
        panel::move(w, QPoint(133, 81));
        QCOMPARE(readout(), QStringLiteral("roi(200,120,65,41)"));
        // Moving back over the press point flips the rectangle, not its size sign.
        panel::move(w, QPoint(90, 50));
        QCOMPARE(readout(), QStringLiteral("roi(180,100,21,21)"));
        QVERIFY(select->isChecked());
        panel::release(w, QPoint(133, 81));
        QCOMPARE(readout(), QStringLiteral("roi(200,120,64,40)"));
    }

    // The display is 646 x 482, so 0 and 645 across and 0 and 481 down are its outermost pixels. A
    // drag may start from 1 to 644 and from 1 to 480.
    void presses_that_start_nothing_data()
    {
        QTest::addColumn<QPoint>("pos");
        QTest::addColumn<int>("button");
        QTest::newRow("right button") << QPoint(101, 61) << int(Qt::RightButton);
        QTest::newRow("middle button") << QPoint(101, 61) << int(Qt::MiddleButton);
        QTest::newRow("left border") << QPoint(0, 61) << int(Qt::LeftButton);
        QTest::newRow("right border") << QPoint(645, 61) << int(Qt::LeftButton);
        QTest::newRow("top border") << QPoint(101, 0) << int(Qt::LeftButton);
        QTest::newRow("bottom border") << QPoint(101, 481) << int(Qt::LeftButton);
        QTest::newRow("beside the display") << QPoint(650, 450) << int(Qt::LeftButton);
    }
    void presses_that_start_nothing()
    {
        QFETCH(QPoint, pos);
        QFETCH(int, button);
        arm();
        // The marker text proves that the press itself wrote temp(0), and that it is not left over
        // from an earlier event.
        info->setText(QStringLiteral("before"));
        panel::press(w, pos, Qt::MouseButton(button));
        QCOMPARE(readout(), QStringLiteral("temp(0)"));
        panel::move(w, QPoint(133, 83));
        QCOMPARE(readout(), QStringLiteral("temp(0)"));
        panel::release(w, pos, Qt::MouseButton(button));
        // An ignored press does not use up the arming; the user can try again without another
        // click on the button.
        QVERIFY(select->isChecked());
        QCOMPARE(readout(), QStringLiteral("temp(0)"));
    }

    void nothing_happens_unarmed()
    {
        panel::drag(w, QPoint(101, 61), QPoint(133, 83));
        QCOMPARE(readout(), QStringLiteral("temp(0)"));
        QVERIFY(save_log().contains(QStringLiteral("get_temp_img_from_learn_tab fail")));
    }

    // A right press refreshes the read-out without starting a drag, so it serves here to query the
    // current row.
    void template_row_readout_follows_the_list()
    {
        panel::press(w, QPoint(300, 300), Qt::RightButton);
        QCOMPARE(readout(), QStringLiteral("temp(0)"));
        panel::release(w, QPoint(300, 300), Qt::RightButton);
        auto *list = w->findChild<QListView *>(QStringLiteral("listView_temp"));
        list->setCurrentIndex(list->model()->index(2, 0));
        panel::press(w, QPoint(300, 300), Qt::RightButton);
        QCOMPARE(readout(), QStringLiteral("temp(2)"));
        panel::release(w, QPoint(300, 300), Qt::RightButton);
        // An invalid index has row -1, which is the value shown when nothing is selected.
        list->setCurrentIndex(QModelIndex());
        panel::press(w, QPoint(300, 300), Qt::RightButton);
        QCOMPARE(readout(), QStringLiteral("temp(-1)"));
        panel::release(w, QPoint(300, 300), Qt::RightButton);
    }

    // Every row gives a rectangle with zero width, zero height or both. For "same column", 90 is
    // camera 180, so the height is 60 while the width stays 0.
    void unusable_selections_data()
    {
        QTest::addColumn<QPoint>("release_at");
        QTest::addColumn<bool>("moved");
        QTest::addColumn<QString>("expected");
        QTest::newRow("press and release, no move") << QPoint(101, 61) << false << "roi(200,120,0,0)";
        QTest::newRow("back into the press cell") << QPoint(100, 60) << true << "roi(200,120,0,0)";
        QTest::newRow("same column") << QPoint(101, 90) << true << "roi(200,120,0,60)";
        QTest::newRow("same row") << QPoint(140, 61) << true << "roi(200,120,80,0)";
    }
    void unusable_selections()
    {
        QFETCH(QPoint, release_at);
        QFETCH(bool, moved);
        QFETCH(QString, expected);
        arm();
        panel::press(w, QPoint(101, 61));
        // This makes the rectangle large before the release, so an empty result shows that the
        // release position decides, and not the last move.
        if (moved)
            panel::move(w, QPoint(150, 100));
        panel::release(w, release_at);
        // Even an empty selection finishes the drag and disarms the button; the refusal comes at
        // saving.
        QVERIFY(!select->isChecked());
        QCOMPARE(readout(), expected);
        const QStringList log = save_log();
        QVERIFY(log.contains(QStringLiteral("get_temp_img_from_learn_tab fail")));
        QVERIFY(log.contains(QStringLiteral("write_template_img fail")));
    }

    // A left release anywhere finishes the drag, the corner held at the
    // picture's edge; the rectangle no longer follows the bare pointer.
    void release_outside_finishes_at_the_edge_data()
    {
        QTest::addColumn<QPoint>("release_at");
        QTest::addColumn<QString>("expected");
        QTest::newRow("below the picture") << QPoint(133, 600) << "roi(200,120,64,840)";
        QTest::newRow("right of the window") << QPoint(1200, 81) << "roi(200,120,1088,40)";
        QTest::newRow("above and left of the window") << QPoint(-50, -30) << "roi(0,0,200,120)";
        QTest::newRow("beside the display, on the panel") << QPoint(650, 450) << "roi(200,120,1088,780)";
        QTest::newRow("on the display's border") << QPoint(645, 481) << "roi(200,120,1088,840)";
    }
    void release_outside_finishes_at_the_edge()
    {
        QFETCH(QPoint, release_at);
        QFETCH(QString, expected);
        cv::Mat frame = panel::pattern(964, 1292);
        // Saving needs a picture to cut from, and the saved bitmap is compared with this one
        // further down.
        QVERIFY(panel::show_frame(w, &frame));
        arm();
        panel::press(w, QPoint(101, 61));
        panel::move(w, QPoint(133, 81));
        panel::move(w, release_at);
        panel::release(w, release_at);
        QVERIFY(!select->isChecked());
        QCOMPARE(readout(), expected);
        // The pointer back over the picture, no button held: nothing moves.
        panel::move(w, QPoint(300, 300));
        panel::move(w, QPoint(310, 200));
        QCOMPARE(readout(), expected);
        // And that rectangle is what is saved.
        const QStringList log = save_log();
        QVERIFY(!log.contains(QStringLiteral("get_temp_img_from_learn_tab fail")));
        const cv::Mat saved = cv::imread(panel::setting_file(QStringLiteral("0.bmp")).toStdString(), cv::IMREAD_GRAYSCALE);
        // Strips "roi(" and the closing bracket: "roi(200,120,64,840)" has 19 characters, and
        // mid(4, 14) leaves "200,120,64,840".
        const QStringList n = expected.mid(4, expected.size() - 5).split(QLatin1Char(','));
        const cv::Rect rc(n[0].toInt(), n[1].toInt(), n[2].toInt(), n[3].toInt());
        // The sizes are checked first because cv::norm rejects matrices of different size. A
        // bitmap that could not be read has 0 columns and also stops here.
        QCOMPARE(saved.cols, rc.width);
        QCOMPARE(saved.rows, rc.height);
        // NORM_INF is the largest difference of any pixel, so 0 means the bitmap equals the cut
        // exactly.
        QCOMPARE(cv::norm(saved, frame(rc), cv::NORM_INF), 0.0);
    }

    void right_release_does_not_finish()
    {
        arm();
        panel::press(w, QPoint(101, 61));
        panel::move(w, QPoint(133, 81));
        // The left button has not been released yet, so the right click falls inside the drag and
        // must neither finish nor cancel it.
        panel::press(w, QPoint(200, 200), Qt::RightButton);
        panel::release(w, QPoint(200, 200), Qt::RightButton);
        QVERIFY(select->isChecked());
        panel::release(w, QPoint(133, 81));
        QVERIFY(!select->isChecked());
        QCOMPARE(readout(), QStringLiteral("roi(200,120,64,40)"));
    }

    void unchecking_leaves_the_drag_unfinished()
    {
        arm();
        panel::press(w, QPoint(101, 61));
        panel::move(w, QPoint(133, 81));
        // Disarming in mid-drag makes the left release below count for nothing. The read-out keeps
        // the moving size, 65 x 41, and does not turn into 64 x 40.
        QTest::mouseClick(select, Qt::LeftButton); // up again
        QVERIFY(!select->isChecked());
        panel::release(w, QPoint(133, 81));
        QCOMPARE(readout(), QStringLiteral("roi(200,120,65,41)"));
        // Arming again starts afresh: the old rectangle is gone.
        arm();
        QVERIFY(save_log().contains(QStringLiteral("get_temp_img_from_learn_tab fail")));
    }

    void green_overlay_while_dragging()
    {
        auto *label = w->findChild<QLabel *>(QStringLiteral("label_show_image"));
        cv::Mat frame(964, 1292, CV_8UC1, cv::Scalar(50));
        QVERIFY(panel::show_frame(w, &frame));
        // Not dragging: a repaint leaves the label alone.
        QPixmap marker(10, 10);
        marker.fill(Qt::red);
        // A small red pixmap stands in for the picture. Had the repaint drawn the picture again,
        // the label would hold 646 x 482 pixels and not 10 x 10.
        label->setPixmap(marker);
        w->repaint();
        QCOMPARE(panel::shown_image(w).size(), QSize(10, 10));

        arm();
        panel::press(w, QPoint(101, 61));
        panel::move(w, QPoint(133, 83));
        // repaint() paints before it returns, so the overlay can be read from the label on the
        // next line.
        w->repaint();
        QImage img = panel::shown_image(w);
        QCOMPARE(img.size(), QSize(646, 482));
        // The antialiased 1-pixel pen blends green (0, 240, 1) into the grey.
        const auto greenish = [](QRgb p) { return qGreen(p) - qRed(p) > 60 && qGreen(p) - qBlue(p) > 60; };
        // Camera 200,120 is display 100,60, the upper left corner of the rectangle. The points
        // after it lie on its sides, then inside and just outside, where the grey must be
        // untouched.
        QVERIFY(greenish(img.pixel(100, 60)));
        // Drawn on the display pixels that show camera 200 .. 264, 120 .. 164.
        QVERIFY(greenish(img.pixel(131, 80)));
        QVERIFY(greenish(img.pixel(116, 60)));
        QVERIFY(greenish(img.pixel(100, 70)));
        QCOMPARE(img.pixel(116, 70), qRgb(50, 50, 50));
        QCOMPARE(img.pixel(97, 57), qRgb(50, 50, 50));
        QCOMPARE(img.pixel(135, 83), qRgb(50, 50, 50));

        // The final rectangle stays on every frame after the release ...
        panel::release(w, QPoint(133, 83));
        QVERIFY(greenish(panel::shown_image(w).pixel(100, 60)));
        QVERIFY(panel::show_frame(w, &frame));
        // A second frame shows that the rectangle is drawn anew on each one and not just on the
        // first after the release.
        QVERIFY(panel::show_frame(w, &frame));
        img = panel::shown_image(w);
        QVERIFY(greenish(img.pixel(100, 60)));
        QVERIFY(greenish(img.pixel(131, 79)));
        QCOMPARE(img.pixel(132, 80), qRgb(50, 50, 50));
        // ... until it is saved.
        save_log();
        // Read before another frame arrives: saving itself redraws the picture without the
        // rectangle.
        QCOMPARE(panel::shown_image(w).pixel(100, 60), qRgb(50, 50, 50));
        QVERIFY(panel::show_frame(w, &frame));
        QCOMPARE(panel::shown_image(w).pixel(100, 60), qRgb(50, 50, 50));
    }

    void mouse_position_signal()
    {
        // The panel is held as a plain QWidget, so the signal is named by its signature; isValid()
        // fails if the panel has no such signal.
        QSignalSpy spy(w, SIGNAL(sig_mouse_mose(QPoint)));
        QVERIFY(spy.isValid());
        // Hovering before any drag reaches it too: the pixel read-out
        // follows the pointer from the start.
        panel::move(w, QPoint(37, 41));
        QCOMPARE(spy.size(), 1);
        // takeFirst() also empties the spy, so the list checked at the end starts with the moves
        // below.
        QCOMPARE(spy.takeFirst().at(0).toPoint(), QPoint(37, 41));
        // Unarmed, with a button held: every move, unsnapped.
        panel::press(w, QPoint(10, 10), Qt::RightButton);
        panel::move(w, QPoint(101, 61));
        panel::move(w, QPoint(103, 63));
        panel::release(w, QPoint(103, 63), Qt::RightButton);
        // Armed and dragging, then hovering beside the display.
        arm();
        panel::press(w, QPoint(101, 61));
        panel::move(w, QPoint(133, 83));
        panel::release(w, QPoint(133, 83));
        panel::move(w, QPoint(650, 450));
        // Each move in order; the window system may add one where a press
        // lands, at that point.
        const QList<QPoint> moves = {QPoint(101, 61), QPoint(103, 63), QPoint(133, 83), QPoint(650, 450)};
        // The press at 10,10 is allowed as an extra point but not required. The other press point,
        // 101,61, is among the moves already.
        const QList<QPoint> visited = moves + QList<QPoint>{QPoint(10, 10)};
        QList<QPoint> got;
        for (const QList<QVariant> &args : spy)
            got << args.at(0).toPoint();
        int next = 0;
        for (const QPoint &p : got) {
            QVERIFY2(visited.contains(p), qPrintable(QStringLiteral("%1,%2").arg(p.x()).arg(p.y())));
            // Advances only on the next expected point, so extras are skipped but the order
            // counts. Visiting 10,10, then 101,61, 103,63, 101,61 again, 133,83 and 650,450 still
            // ends with next at 4.
            if (next < moves.size() && p == moves[next])
                ++next;
        }
        QCOMPARE(next, moves.size());
    }

private:
    // Declared last, so it is destroyed before the menu closer; cleanup has normally emptied it by
    // then.
    std::unique_ptr<panel::PanelHarness> rig;
};

QTEST_MAIN(TestRoi)
#include "tst_roi.moc"
