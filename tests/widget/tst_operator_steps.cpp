// An operator's way through the panel between the big commands: back from
// learning the list still has the template worked on, a delete takes the
// deleted template off the learning page, and the setting directory a host
// names holds the panel's files.

#include "learn_steps.h"
#include "three_template_test.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>
#include <QTabWidget>
#include <QScopeGuard>
#include <QTemporaryDir>

class TestOperatorSteps : public panel::ThreeTemplateTest
{
    Q_OBJECT

    QTabWidget *tabs() const { return w->findChild<QTabWidget *>(QStringLiteral("tabWidget_ctrl")); }
    QListView *list() const { return w->findChild<QListView *>(QStringLiteral("listView_temp")); }
    QString learning_name() const { return w->findChild<QLineEdit *>(QStringLiteral("lineEdit_learn_name"))->text(); }
    QString call(const char *slot, int row)
    {
        QString answer = QStringLiteral("not called");
        QMetaObject::invokeMethod(w, slot, Qt::DirectConnection, Q_RETURN_ARG(QString, answer), Q_ARG(int, row));
        return answer;
    }

private slots:
    void back_from_learning_the_row_stays_data()
    {
        QTest::addColumn<int>("row");
        QTest::newRow("first") << 0;
        QTest::newRow("last") << 2;
    }
    // 学习, the learning page, 保存, back to 常用控制: 搜索 runs on the same
    // template without asking for one.
    void back_from_learning_the_row_stays()
    {
        QFETCH(int, row);
        cv::Mat frame = panel::pattern(964, 1292);
        QVERIFY(panel::show_frame(w, &frame));
        panel::MessageBoxAnswerer boxes;
        QVERIFY(panel::learn(w, row, QPoint(101, 61), QPoint(133, 81)));
        QCOMPARE(tabs()->currentIndex(), 0);
        QCOMPARE(list()->currentIndex().row(), row);
        QSignalSpy done(w, SIGNAL(sig_search_done(bool, QVariantList)));
        panel::click(w, "pushButton_temp_search");
        QCOMPARE(done.size(), 1);
        QVERIFY(done.first().at(0).toBool());
        QVERIFY(boxes.seen().isEmpty());
    }

    void delete_takes_the_template_off_the_learning_page_data()
    {
        QTest::addColumn<int>("deleted");
        QTest::newRow("the template shown") << 1;
        QTest::newRow("one before it: the rows move") << 0;
        QTest::newRow("one after it") << 2;
    }
    void delete_takes_the_template_off_the_learning_page()
    {
        QFETCH(int, deleted);
        QVERIFY(panel::open_learning_page(w, 1));
        QCOMPARE(learning_name(), QStringLiteral("beta"));
        QCOMPARE(call("delete_template", deleted), QString());
        // Page 1 closed, its name gone: a 保存 there cannot store into a
        // row that now holds another template.
        QCOMPARE(tabs()->currentIndex(), 0);
        QVERIFY(!tabs()->isTabEnabled(1));
        QVERIFY(learning_name().isEmpty());
        // Opened again, it shows the template now selected.
        QVERIFY(panel::open_learning_page(w, 0));
        QCOMPARE(learning_name(), deleted == 0 ? QStringLiteral("beta") : QStringLiteral("alpha"));
    }

    void refused_delete_leaves_the_page()
    {
        QVERIFY(panel::open_learning_page(w, 1));
        QVERIFY(!call("delete_template", 7).isEmpty());
        QCOMPARE(tabs()->currentIndex(), 1);
        QCOMPARE(learning_name(), QStringLiteral("beta"));
    }

    // A host names the setting directory: the panel reads its list there and
    // writes its files there, nothing beside the application.
    void setting_directory_named_by_the_host()
    {
        QTemporaryDir named;
        const QString dir = named.filePath(QStringLiteral("orv settings"));
        QVERIFY(QDir().mkpath(dir));
        std::vector<panel::TemplateEntry> own(1);
        own[0].name = "elsewhere";
        panel::write_template_file(own, dir + QStringLiteral("/orv_template_setting.xml"));
        qputenv("ORV_SETTING_DIR", dir.toLocal8Bit());
        const auto unset = qScopeGuard([] { qunsetenv("ORV_SETTING_DIR"); });
        QScopedPointer<QWidget> other(panel::create());
        QVERIFY(other);
        auto *view = other->findChild<QListView *>(QStringLiteral("listView_temp"));
        QCOMPARE(view->model()->rowCount(), 1);
        QCOMPARE(view->model()->index(0, 0).data().toString(), QStringLiteral("elsewhere"));

        cv::Mat frame = panel::pattern(964, 1292);
        QVERIFY(panel::show_frame(other.data(), &frame));
        QVERIFY(panel::learn(other.data(), 0, QPoint(101, 61), QPoint(133, 81)));
        QVERIFY(QFileInfo::exists(dir + QStringLiteral("/0.bmp")));
        QVERIFY(!QFileInfo::exists(panel::setting_file(QStringLiteral("0.bmp"))));
        QCOMPARE(QDir(panel::setting_file(QString())).entryList(QDir::Files),
                 QStringList{QStringLiteral("orv_template_setting.xml")});
        QCOMPARE(QFileInfo(dir + QStringLiteral("/orv_template_setting.xml")).size() > 0, true);
    }
};

QTEST_MAIN(TestOperatorSteps)
#include "tst_operator_steps.moc"
