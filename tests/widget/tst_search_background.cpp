// A search the engine estimates as slow runs off the GUI thread: the picture
// stays live while it runs, its result is the one the engine gives, a second
// search meanwhile is refused, deleting the panel mid-search is safe, and a
// search beyond the engine's memory bound is refused at once, with its reason.

#include "learn_steps.h"
#include "synthetic_scene.h"

#include <ctemplateproperty.h>
#include <q_orvprocess.h>

#include <QSignalSpy>
#include <QThreadPool>

#include <opencv2/imgcodecs.hpp>

namespace {

// gamma (row 2) reports the template's centre: its pose is all of it.
constexpr int kRow = 2;

// A textured picture, so that a large part of it makes a good template.
cv::Mat textured(int cols, int rows)
{
    return orv_test::make_background(cv::Size(cols, rows), 44);
}

// Shows `frame` every few milliseconds while it lives, counting the
// pictures the display took.
class FrameFeeder : public QObject
{
public:
    FrameFeeder(QWidget *panel, const cv::Mat &frame) : m_panel(panel), m_frame(frame.clone())
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 before = panel::shown_pixmap(m_panel).cacheKey();
            if (m_panel && panel::show_frame(m_panel, &m_frame)
                && panel::shown_pixmap(m_panel).cacheKey() != before)
                ++m_shown;
        });
        m_timer.start(5);
    }
    int shown() const { return m_shown; }

private:
    QPointer<QWidget> m_panel;
    cv::Mat m_frame;
    QTimer m_timer;
    int m_shown = 0;
};

QVariantMap first(const QVariantList &list)
{
    return list.value(0).toMap();
}

} // namespace

class TestSearchBackground : public QObject
{
    Q_OBJECT

    std::unique_ptr<panel::PanelHarness> h;
    cv::Mat picture;

    QWidget *w() const { return h->panel.get(); }

    QVariantList host_search(QWidget *panel, int row)
    {
        QVariantList list;
        const bool called = QMetaObject::invokeMethod(panel, "search", Qt::DirectConnection,
                                                      Q_RETURN_ARG(QVariantList, list), Q_ARG(int, row));
        return called ? list : QVariantList{QStringLiteral("not called")};
    }

    // What the engine finds for row kRow in `picture`, called directly.
    std::vector<OrvMatch> engine_answer() const
    {
        cv::Mat temp = cv::imread(panel::setting_file(QStringLiteral("%1.bmp").arg(kRow)).toStdString(),
                                  cv::IMREAD_GRAYSCALE);
        cv::FileStorage fs(panel::setting_file(QStringLiteral("orv_template_setting.xml")).toStdString(),
                           cv::FileStorage::READ);
        CTemplateProperty rec;
        rec.read(fs["t" + std::to_string(kRow)]);
        cv::Mat img = picture.clone();
        Q_OrvProcess engine;
        std::vector<OrvMatch> out;
        engine.q_image_match(temp, img, rec, out);
        return out;
    }

private slots:
    void init()
    {
        h = std::make_unique<panel::PanelHarness>();
        panel::write_template_file(panel::three_templates());
        QVERIFY(h->make());
        // A template of about 1100 x 1000 in a 2448 x 2048 picture: a few
        // tenths of a second of the engine's time.
        picture = textured(2448, 2048);
        QVERIFY(h->show(picture));
        QVERIFY(h->learn(kRow, QPoint(150, 110), QPoint(440, 345)));
        panel::select_row(w(), kRow);
    }
    void cleanup()
    {
        h.reset();
        // A worker of a deleted panel ends before the next case begins.
        QVERIFY(QThreadPool::globalInstance()->waitForDone(60000));
    }

    void button_search_keeps_the_picture_live()
    {
        QSignalSpy done(w(), SIGNAL(sig_search_done(bool, QVariantList)));
        h->click("pushButton_temp_search");
        QCOMPARE(done.count(), 0);
        QCOMPARE(h->info(), QString::fromUtf8("gamma: 搜索中…"));

        FrameFeeder feeder(w(), picture);
        QVERIFY(QTest::qWaitFor([&] { return done.count() > 0; }, 60000));
        QVERIFY2(feeder.shown() > 0, "no picture was shown while the search ran");
        QCOMPARE(done.count(), 1);
        QVERIFY(done.at(0).at(0).toBool());

        const std::vector<OrvMatch> expected = engine_answer();
        QCOMPARE(expected.size(), size_t(1));
        const QVariantMap got = first(done.at(0).at(1).toList());
        QCOMPARE(got.value(QStringLiteral("x")).toDouble(), double(expected[0].point.x));
        QCOMPARE(got.value(QStringLiteral("y")).toDouble(), double(expected[0].point.y));
        QCOMPARE(got.value(QStringLiteral("angle")).toDouble(), expected[0].angle);
        QCOMPARE(got.value(QStringLiteral("score")).toDouble(), expected[0].score);
        QVERIFY2(h->info().startsWith(QStringLiteral("gamma: x ")), qPrintable(h->info()));
    }

    void host_search_waits_and_returns_the_list()
    {
        QSignalSpy done(w(), SIGNAL(sig_search_done(bool, QVariantList)));
        FrameFeeder feeder(w(), picture);
        const QVariantList list = host_search(w(), kRow);
        QVERIFY2(feeder.shown() > 0, "no picture was shown while search(int) waited");
        QCOMPARE(done.count(), 1);
        QCOMPARE(list.size(), 1);
        QCOMPARE(list, done.at(0).at(1).toList());
        QCOMPARE(first(list).value(QStringLiteral("x")).toDouble(), double(engine_answer()[0].point.x));
    }

    void second_search_is_refused_while_one_runs_data()
    {
        QTest::addColumn<bool>("by_host");
        QTest::newRow("搜索 again") << false;
        QTest::newRow("host search(int)") << true;
    }
    void second_search_is_refused_while_one_runs()
    {
        QFETCH(bool, by_host);
        QSignalSpy done(w(), SIGNAL(sig_search_done(bool, QVariantList)));
        LogCapture log;
        h->click("pushButton_temp_search");
        if (by_host)
            QCOMPARE(host_search(w(), 0), QVariantList());
        else
            h->click("pushButton_temp_search");
        const QString refused = QString::fromUtf8("gamma: 搜索中… (%1 refused: one search at a time)")
                                    .arg(by_host ? QStringLiteral("alpha") : QStringLiteral("gamma"));
        QCOMPARE(h->info(), refused);
        QCOMPARE(done.count(), 0);
        QVERIFY(QTest::qWaitFor([&] { return done.count() > 0; }, 60000));
        // The refused one never comes.
        QTest::qWait(100);
        QCOMPARE(done.count(), 1);
        QVERIFY(done.at(0).at(0).toBool());
        QCOMPARE(log.lines().filter(QStringLiteral("refused: gamma is being searched")).size(), 1);
        // Once it has ended, searching works again, with the same matches
        // (each search takes its own time).
        const auto untimed = [](QVariantList matches) {
            for (QVariant &m : matches) {
                QVariantMap map = m.toMap();
                map.remove(QStringLiteral("time_ms"));
                m = map;
            }
            return matches;
        };
        QCOMPARE(untimed(host_search(w(), kRow)), untimed(done.at(0).at(1).toList()));
    }

    void refusals_in_a_row_are_logged_once_data()
    {
        QTest::addColumn<int>("refusals");
        QTest::addColumn<QString>("summary"); // the line once the search ends, empty for none
        QTest::newRow("one") << 1 << QString();
        QTest::newRow("a host searching every frame")
            << 6 << QStringLiteral("5 more searches refused while gamma was searched");
    }
    // Each search that ends its streak of refusals lets the next streak be
    // named again.
    void refusals_in_a_row_are_logged_once()
    {
        QFETCH(int, refusals);
        QFETCH(QString, summary);
        for (int streak = 1; streak <= 2; ++streak) {
            QSignalSpy done(w(), SIGNAL(sig_search_done(bool, QVariantList)));
            LogCapture log;
            h->click("pushButton_temp_search");
            for (int i = 0; i < refusals; ++i)
                QCOMPARE(host_search(w(), 0), QVariantList());
            QVERIFY(h->info().endsWith(QStringLiteral("(alpha refused: one search at a time)")));
            QVERIFY(QTest::qWaitFor([&] { return done.count() > 0; }, 60000));
            QCOMPARE(log.lines().filter(QStringLiteral("refused: gamma is being searched")).size(), 1);
            const QStringList summaries = log.lines().filter(QStringLiteral("more searches refused"));
            QCOMPARE(summaries.size(), summary.isEmpty() ? 0 : 1);
            if (!summary.isEmpty())
                QVERIFY2(summaries.constFirst().endsWith(summary), qPrintable(summaries.constFirst()));
        }
    }

    void deleting_the_panel_mid_search_is_safe_data()
    {
        QTest::addColumn<bool>("waiting");
        QTest::newRow("after 搜索") << false;
        QTest::newRow("while search(int) waits") << true;
    }
    void deleting_the_panel_mid_search_is_safe()
    {
        QFETCH(bool, waiting);
        QPointer<QWidget> gone(h->panel.release());
        QSignalSpy done(gone.data(), SIGNAL(sig_search_done(bool, QVariantList)));
        if (waiting) {
            QTimer::singleShot(20, [gone] { delete gone.data(); });
            QCOMPARE(host_search(gone, kRow), QVariantList());
        } else {
            panel::click(gone, "pushButton_temp_search");
            QCOMPARE(QThreadPool::globalInstance()->activeThreadCount() > 0, true);
            delete gone.data();
        }
        QVERIFY(gone.isNull());
        // The worker ends and its outcome, if delivered, has no one to go to.
        QVERIFY(QThreadPool::globalInstance()->waitForDone(60000));
        QTest::qWait(50);
        QCOMPARE(done.count(), 0);
        // A new panel searches as before.
        QVERIFY(h->make());
        QVERIFY(h->show(picture));
        QCOMPARE(host_search(w(), kRow).size(), 1);
    }

    void search_beyond_the_memory_bound_is_refused_with_its_reason()
    {
        // A template of about 5600 x 4100 in a 6000 x 4500 picture.
        picture = textured(6000, 4500);
        QVERIFY(h->show(picture));
        QVERIFY(h->learn(kRow, QPoint(10, 10), QPoint(610, 450)));
        panel::select_row(w(), kRow);
        QSignalSpy done(w(), SIGNAL(sig_search_done(bool, QVariantList)));
        h->click("pushButton_temp_search");
        // At once, not in the background.
        QCOMPARE(done.count(), 1);
        QVERIFY(!done.at(0).at(0).toBool());
        const QString line = h->info();
        QVERIFY2(line.startsWith(QStringLiteral("gamma: not found, inputs refused: search needs about "))
                     && line.contains(QStringLiteral("at most 1024 MB")),
                 qPrintable(line));
    }
};

QTEST_MAIN(TestSearchBackground)
#include "tst_search_background.moc"
