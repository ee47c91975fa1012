// The template list's context menu and the public slots behind it: the
// operator's way to a new template, a new name and a template removed,
// with the list view, the list file and the bitmaps agreeing after each.

#include "learn_steps.h"
#include "log_capture.h"
#include "modal_steps.h"

#include <storage_document.h>

#include <QListView>

#include <opencv2/imgcodecs.hpp>

namespace {

// Exercises creating, renaming and deleting templates, either through the context menu with
// scripted dialogs or by invoking the widget's slots by name. init() gives each test three
// records, with bitmaps for the first and third only, in grey values 11 and 33. Bitmaps are named
// by position, so the grey value tells which template a file belongs to after a delete has moved
// it. After an action the tests compare the names in the view, the names read back from the XML
// file and the bitmap values. Menu tests queue their ModalSteps before the click that opens the
// menu.
QString bitmap(int i)
{
    return panel::SettingDir::file(QStringLiteral("%1.bmp").arg(i));
}

// Grey value of each bitmap 0 .. n-1, -1 where there is none.
QList<int> bitmap_values(int n)
{
    QList<int> values;
    for (int i = 0; i < n; ++i) {
        // A file that exists but cannot be decoded gives an empty Mat and so also counts as -1.
        // One pixel is enough, as init() writes bitmaps of a single grey.
        const cv::Mat img = QFileInfo::exists(bitmap(i)) ? cv::imread(bitmap(i).toStdString(), cv::IMREAD_GRAYSCALE)
                                                         : cv::Mat();
        values << (img.empty() ? -1 : int(img.at<uchar>(0, 0)));
    }
    return values;
}

// Reads the file itself and not the widget, so a change that reached only the view is caught. With
// a TemplateCount of 3 the records read are t0, t1 and t2.
QStringList names_in_file()
{
    cv::FileStorage fs(panel::SettingDir::file(QStringLiteral("orv_template_setting.xml")).toStdString(),
                       cv::FileStorage::READ);
    QStringList names;
    for (int i = 0; i < static_cast<int>(fs["TemplateCount"]); ++i)
        names << QString::fromStdString(static_cast<std::string>(fs["t" + std::to_string(i)]["name"]));
    return names;
}

} // namespace

class TestTemplateMenu : public QObject
{
    Q_OBJECT

    std::unique_ptr<panel::PanelHarness> rig;
    QWidget *w = nullptr;

    // Looked up on each call because restart() replaces the widget, which would leave a stored
    // pointer behind.
    QListView *view() const { return w->findChild<QListView *>(QStringLiteral("listView_temp")); }
    // The view has no model until a list has been shown; that counts as no names.
    QStringList names_shown() const
    {
        QStringList names;
        for (int i = 0; view()->model() && i < view()->model()->rowCount(); ++i)
            names << view()->model()->index(i, 0).data().toString();
        return names;
    }
    // The point of a row in the list's viewport, or below every row.
    QPoint row_point(int row) const
    {
        // Three pixels above the lower edge, which lies below the rows only while the list is
        // short enough not to fill the viewport.
        if (row < 0)
            return QPoint(5, view()->viewport()->height() - 3);
        return view()->visualRect(view()->model()->index(row, 0)).center();
    }
    // The steps must be queued before this call. It keeps events running until they are used up,
    // then for 20 ms more, so that work following the last dialog can finish before the caller
    // compares.
    void menu_on_row(int row, panel::ModalSteps &steps)
    {
        panel::right_click(view()->viewport(), row_point(row));
        QTRY_VERIFY(steps.done());
        QTest::qWait(20);
    }
    // Returns the slot's own answer, where empty means done. The preset text is not empty, so a
    // slot that never ran cannot pass for a success.
    QString call(const char *slot, QGenericArgument a = QGenericArgument(), QGenericArgument b = QGenericArgument())
    {
        QString refusal = QStringLiteral("not called");
        // A return value can be fetched only from a call made at once in this thread, hence the
        // direct connection. invokeMethod gives false when no slot has this name and these
        // argument types.
        if (!QMetaObject::invokeMethod(w, slot, Qt::DirectConnection, Q_RETURN_ARG(QString, refusal), a, b))
            return QStringLiteral("no such slot");
        return refusal;
    }
    // Creates a new widget on the same harness, so the list it shows is the one read back from the
    // files.
    void restart()
    {
        w = rig->make_widget();
        QVERIFY(w);
    }

private slots:
    void init()
    {
        rig = std::make_unique<panel::PanelHarness>(panel::Camera::process_default);
        // The list and the bitmaps must be on disk before make_widget(), which reads the list as
        // it creates the panel.
        panel::write_template_file(panel::three_templates());
        // alpha and gamma learnt, beta not.
        QVERIFY(cv::imwrite(bitmap(0).toStdString(), cv::Mat(8, 8, CV_8UC1, cv::Scalar(11))));
        QVERIFY(cv::imwrite(bitmap(2).toStdString(), cv::Mat(8, 8, CV_8UC1, cv::Scalar(33))));
        w = rig->make_widget();
        QVERIFY(w);
    }
    void cleanup()
    {
        w = nullptr;
        rig.reset();
    }

    // The expected string is the titles of the enabled entries joined with a bar, as ModalSteps
    // records them for a menu. Row -1 stands for a click below the rows.
    void menu_entries_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("enabled");
        QTest::newRow("on a template") << 1 << QString::fromUtf8("新建模板|重命名|删除|搜索参数…");
        QTest::newRow("below the templates") << -1 << QString::fromUtf8("新建模板");
    }
    void menu_entries()
    {
        QFETCH(int, row);
        QFETCH(QString, enabled);
        panel::ModalSteps steps;
        steps.choose(QStringLiteral("none"));
        menu_on_row(row, steps);
        QCOMPARE(steps.seen().first().title, enabled);
        // The right click also makes the row under it current, which is what rename and delete
        // then act on.
        if (row >= 0)
            QCOMPARE(view()->currentIndex().row(), row);
    }

    void new_template_from_the_menu()
    {
        panel::ModalSteps steps;
        // Steps are queued in the order the windows open: first the menu, then the name dialog.
        steps.choose(QString::fromUtf8("新建模板")).type(QString::fromUtf8("定位孔"));
        LogCapture log;
        menu_on_row(-1, steps);
        QVERIFY(log.contains(QStringLiteral("new_template ok")));
        const QStringList expected{"alpha", "beta", "gamma", QString::fromUtf8("定位孔")};
        QCOMPARE(names_shown(), expected);
        QCOMPARE(names_in_file(), expected);
        // A new template goes to the end and becomes the current row: after rows 0 to 2 it is row
        // 3.
        QCOMPARE(view()->currentIndex().row(), 3);
        // The new slot is learnt like any other, and survives a restart.
        cv::Mat frame = panel::pattern(964, 1292);
        QVERIFY(panel::show_frame(w, &frame));
        // The picture is shown at half size, so a drag 32 pixels wide, from x 101 to 133, cuts 64
        // columns from the frame.
        QVERIFY(panel::learn(w, 3, QPoint(101, 61), QPoint(133, 81)));
        QCOMPARE(cv::imread(bitmap(3).toStdString(), cv::IMREAD_GRAYSCALE).cols, 64);
        restart();
        QCOMPARE(names_shown(), expected);
    }

    void rename_from_the_menu()
    {
        panel::ModalSteps steps;
        steps.choose(QString::fromUtf8("重命名")).type(QStringLiteral("hole"));
        menu_on_row(1, steps);
        // Entry 0 of seen() is the menu and entry 1 the name dialog, which opens with the present
        // name filled in.
        QCOMPARE(steps.seen().at(1).text, QStringLiteral("beta"));
        QCOMPARE(names_shown(), (QStringList{"alpha", "hole", "gamma"}));
        QCOMPARE(names_in_file(), (QStringList{"alpha", "hole", "gamma"}));
        // Bitmaps are named by position and not by template, so a rename leaves them alone.
        QCOMPARE(bitmap_values(3), (QList<int>{11, -1, 33}));
    }

    void delete_from_the_menu_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<int>>("bitmaps");
        // Deleting row 1 moves the later templates down one place with their bitmaps: 11, -1, 33
        // becomes 11, 33, -1, so 2.bmp is now 1.bmp.
        QTest::newRow("confirmed") << int(QMessageBox::Yes) << QStringList{"alpha", "gamma"} << QList<int>{11, 33, -1};
        QTest::newRow("not confirmed") << int(QMessageBox::No) << QStringList{"alpha", "beta", "gamma"}
                                       << QList<int>{11, -1, 33};
    }
    void delete_from_the_menu()
    {
        QFETCH(int, answer);
        QFETCH(QStringList, names);
        QFETCH(QList<int>, bitmaps);
        panel::ModalSteps steps;
        steps.choose(QString::fromUtf8("删除")).answer(QMessageBox::StandardButton(answer));
        menu_on_row(1, steps);
        QCOMPARE(steps.seen().at(1).title, QString::fromUtf8("提示"));
        QCOMPARE(steps.seen().at(1).text, QString::fromUtf8("删除模板“beta”？"));
        QCOMPARE(names_shown(), names);
        QCOMPARE(names_in_file(), names);
        QCOMPARE(bitmap_values(3), bitmaps);
    }

    void refusal_is_shown_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("new, existing name") << QString::fromUtf8("新建模板") << "gamma" << QString::fromUtf8("名称“gamma”已存在");
        // A name made only of spaces counts as empty.
        QTest::newRow("new, empty name") << QString::fromUtf8("新建模板") << "  " << QString::fromUtf8("名称不能为空");
        QTest::newRow("rename, another's name") << QString::fromUtf8("重命名") << "alpha" << QString::fromUtf8("名称“alpha”已存在");
    }
    void refusal_is_shown()
    {
        QFETCH(QString, entry);
        QFETCH(QString, name);
        QFETCH(QString, message);
        panel::ModalSteps steps;
        // Three windows follow one another: menu, name dialog, message box. The refusal is
        // therefore entry 2 of seen().
        steps.choose(entry).type(name).answer();
        LogCapture log;
        menu_on_row(1, steps);
        QCOMPARE(steps.seen().at(2).title, QString::fromUtf8("提示"));
        QCOMPARE(steps.seen().at(2).text, message);
        // Exactly one line, so a refusal that is logged twice fails as well.
        QCOMPARE(log.lines().filter(QStringLiteral("refused: ") + message).size(), 1);
        QCOMPARE(names_shown(), (QStringList{"alpha", "beta", "gamma"}));
        QCOMPARE(names_in_file(), (QStringList{"alpha", "beta", "gamma"}));
    }

    void cancelled_dialog_changes_nothing()
    {
        panel::ModalSteps steps;
        steps.choose(QString::fromUtf8("新建模板")).type(QStringLiteral("never"), false);
        LogCapture log;
        menu_on_row(-1, steps);
        QCOMPARE(names_shown(), (QStringList{"alpha", "beta", "gamma"}));
        // A created template logs "new_template ok", so the absence of this word shows that
        // cancelling stopped before anything was created.
        QVERIFY(log.lines().filter(QStringLiteral("new_template")).isEmpty());
    }

    // Hosts call the slots; they answer the refusal text, empty when done.
    void slots_for_hosts()
    {
        QCOMPARE(call("new_template", Q_ARG(QString, QStringLiteral("delta"))), QString());
        QCOMPARE(call("rename_template", Q_ARG(int, 0), Q_ARG(QString, QStringLiteral("first"))), QString());
        // Four templates exist here, rows 0 to 3, so 5 names no row and the call must change
        // nothing.
        QCOMPARE(call("delete_template", Q_ARG(int, 5)), QString::fromUtf8("请选择对象"));
        QCOMPARE(call("delete_template", Q_ARG(int, 0)), QString());
        QCOMPARE(names_shown(), (QStringList{"beta", "gamma", "delta"}));
        // The values were 11, -1, 33, -1 with delta added; deleting row 0 shifts them down to -1,
        // 33, -1, -1.
        QCOMPARE(bitmap_values(4), (QList<int>{-1, 33, -1, -1}));
        // Down to no template at all, and up again.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(call("delete_template", Q_ARG(int, 0)), QString());
        QCOMPARE(names_shown(), QStringList());
        QCOMPARE(call("new_template", Q_ARG(QString, QStringLiteral("again"))), QString());
        QCOMPARE(names_shown(), QStringList{"again"});
        // Neither the deleted templates nor the new one may leave a bitmap in these places, or the
        // new template would take over an old picture.
        QCOMPARE(bitmap_values(3), (QList<int>{-1, -1, -1}));
    }

    void failed_delete_keeps_the_list()
    {
        {
            // The fault lasts as long as this object, so the inner block ends it before the next
            // step.
            const orv::ScopedSaveFault failing(orv::SaveFault::AtCommit, 4);
            QCOMPARE(call("delete_template", Q_ARG(int, 0)), QString::fromUtf8("模板文件保存失败，原有模板未改变"));
        }
        QCOMPARE(names_shown(), (QStringList{"alpha", "beta", "gamma"}));
        QCOMPARE(bitmap_values(3), (QList<int>{11, -1, 33}));
        // A delete abandoned halfway, as by a crash: the next start puts the
        // old files back before it reads them.
        {
            const orv::ScopedSaveFault dying(orv::SaveFault::Abandon, 5);
            QVERIFY(!call("delete_template", Q_ARG(int, 0)).isEmpty());
        }
        // The journal left on disk is what tells the next start that a change was broken off.
        QVERIFY(QFileInfo::exists(panel::SettingDir::file(QStringLiteral("orv_template_setting.journal"))));
        LogCapture log;
        restart();
        QVERIFY(log.lines().filter(QStringLiteral("recover_file_set put back")).size() == 1);
        QCOMPARE(names_shown(), (QStringList{"alpha", "beta", "gamma"}));
        QCOMPARE(bitmap_values(3), (QList<int>{11, -1, 33}));
        // The listing is exact and sorted by name, so a leftover journal or temporary file fails
        // it.
        QCOMPARE(QDir(panel::setting_dir()).entryList(QDir::Files),
                 (QStringList{"0.bmp", "2.bmp", "orv_template_setting.xml"}));
    }
};

QTEST_MAIN(TestTemplateMenu)
#include "tst_template_menu.moc"
