// The panel against a host that edits the list while the operator works,
// and against list files it must not write over: each edit acts on the
// template the operator saw, or is refused with a text that says why, and
// no file changes that should not.

#include "learn_steps.h"
#include "log_capture.h"
#include "modal_steps.h"
#include "small_filesystem.h"
#include "special_files.h"

#include <setting_paths.h>
#include <storage_document.h>
#include <template_files.h>

#include <QDir>
#include <QLabel>
#include <QListView>
#include <QTabWidget>

#include <map>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace {

const QPoint kFrom(101, 61);
const QPoint kTo(133, 83);

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

std::map<QString, QByteArray> setting_files()
{
    std::map<QString, QByteArray> files;
    for (const QString &name : QDir(panel::setting_dir()).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (name != orv_test::SmallFilesystem::filler_name())
            files[name] = panel::setting_file_bytes(name);
    }
    return files;
}

QStringList names_in_file()
{
    QList<CTemplateProperty> list;
    orv::read_template_pro_list(list, panel::setting_file(QStringLiteral("orv_template_setting.xml")));
    QStringList names;
    for (const CTemplateProperty &t : list)
        names << QString::fromStdString(t.name);
    return names;
}

std::vector<panel::TemplateEntry> four_templates()
{
    std::vector<panel::TemplateEntry> list = panel::three_templates();
    list.push_back(list[2]);
    list[2].name = "C";
    list[3].name = "D";
    return list;
}

} // namespace

class PanelRacesTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<panel::PanelHarness> h;

    QWidget *w() const { return h->panel.get(); }
    QListView *view() const { return h->child<QListView>("listView_temp"); }
    QStringList names_shown() const
    {
        QStringList names;
        for (int i = 0; view()->model() && i < view()->model()->rowCount(); ++i)
            names << view()->model()->index(i, 0).data().toString();
        return names;
    }
    QString call(const char *slot, QGenericArgument a = QGenericArgument(), QGenericArgument b = QGenericArgument())
    {
        QString refusal = QStringLiteral("not called");
        if (!QMetaObject::invokeMethod(w(), slot, Qt::DirectConnection, Q_RETURN_ARG(QString, refusal), a, b))
            return QStringLiteral("no such slot");
        return refusal;
    }
    void menu_on_row(int row, panel::ModalSteps &steps)
    {
        panel::right_click(view()->viewport(), view()->visualRect(view()->model()->index(row, 0)).center());
        QTRY_VERIFY(steps.done());
        QTest::qWait(20);
    }
    // Opens the learning page on `row` and drags a selection on the picture.
    void open_page_with_selection(int row)
    {
        cv::Mat frame = panel::pattern(964, 1292);
        QVERIFY(h->show(frame));
        QVERIFY(panel::open_learning_page(w(), row));
        h->click("pushButton_learn_select");
        panel::drag(w(), kFrom, kTo);
    }

private slots:
    void init()
    {
        h = std::make_unique<panel::PanelHarness>();
    }
    void cleanup() { h.reset(); }

    // 删除 on C; while the question is open the host removes row 0. The
    // answer removes C, now at row 1, not D.
    void confirmed_delete_acts_on_the_confirmed_template_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("notice");
        QTest::newRow("a row above removed") << "delete 0" << QStringList{"beta", "D"} << QString();
        QTest::newRow("a row added") << "new" << QStringList{"alpha", "beta", "D", "E"} << QString();
        QTest::newRow("the template itself removed") << "delete 2" << QStringList{"alpha", "beta", "D"}
                                                     << text("模板“C”已不存在，未修改");
        QTest::newRow("the template renamed") << "rename 2" << QStringList{"alpha", "beta", "C2", "D"}
                                              << text("模板“C”已不存在，未修改");
    }
    void confirmed_delete_acts_on_the_confirmed_template()
    {
        QFETCH(QString, host);
        QFETCH(QStringList, names);
        QFETCH(QString, notice);
        panel::write_template_file(four_templates());
        QVERIFY(h->make());
        panel::ModalSteps steps;
        steps.choose(text("删除")).meanwhile([&] {
            if (host == QLatin1String("new"))
                QCOMPARE(call("new_template", Q_ARG(QString, QStringLiteral("E"))), QString());
            else if (host == QLatin1String("rename 2"))
                QCOMPARE(call("rename_template", Q_ARG(int, 2), Q_ARG(QString, QStringLiteral("C2"))), QString());
            else
                QCOMPARE(call("delete_template", Q_ARG(int, host.back().digitValue())), QString());
        }).answer(QMessageBox::Yes);
        if (!notice.isEmpty())
            steps.answer();
        menu_on_row(2, steps);
        QCOMPARE(steps.seen().at(1).text, text("删除模板“C”？"));
        if (!notice.isEmpty())
            QCOMPARE(steps.seen().at(2).text, notice);
        QCOMPARE(names_shown(), names);
        QCOMPARE(names_in_file(), names);
    }

    // 重命名 on C, the same race: the new name goes to C wherever it is.
    void confirmed_rename_acts_on_the_confirmed_template()
    {
        panel::write_template_file(four_templates());
        QVERIFY(h->make());
        panel::ModalSteps steps;
        steps.choose(text("重命名"))
            .meanwhile([&] { QCOMPARE(call("delete_template", Q_ARG(int, 0)), QString()); })
            .type(QStringLiteral("hole"));
        menu_on_row(2, steps);
        QCOMPARE(names_shown(), (QStringList{"beta", "hole", "D"}));
        QCOMPARE(names_in_file(), (QStringList{"beta", "hole", "D"}));
    }

    // The learning page shows beta (row 1). The host changes the list; 保存
    // writes to beta, or refuses when beta is not what the page showed.
    void learning_save_writes_the_record_it_shows_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("info");
        QTest::newRow("no host edit") << "" << QStringList{"alpha", "fiducial", "gamma"} << text("模板已保存");
        QTest::newRow("host adds a template") << "new" << QStringList{"alpha", "fiducial", "gamma", "added"}
                                              << text("模板已保存");
        QTest::newRow("host renames beta") << "rename" << QStringList{"alpha", "beta by host", "gamma"}
                                           << text("模板“beta”已在别处修改或移动，未保存");
        QTest::newRow("host removes the row above") << "delete" << QStringList{"beta", "gamma"} << QString();
    }
    void learning_save_writes_the_record_it_shows()
    {
        QFETCH(QString, host);
        QFETCH(QStringList, names);
        QFETCH(QString, info);
        panel::write_template_file(panel::three_templates());
        QVERIFY(h->make());
        open_page_with_selection(1);
        h->child<QLineEdit>("lineEdit_learn_name")->setText(QStringLiteral("fiducial"));
        if (host == QLatin1String("new"))
            QCOMPARE(call("new_template", Q_ARG(QString, QStringLiteral("added"))), QString());
        else if (host == QLatin1String("rename"))
            QCOMPARE(call("rename_template", Q_ARG(int, 1), Q_ARG(QString, QStringLiteral("beta by host"))), QString());
        else if (host == QLatin1String("delete"))
            QCOMPARE(call("delete_template", Q_ARG(int, 0)), QString());
        const auto before = setting_files();
        const bool saves = info == text("模板已保存");
        if (host == QLatin1String("delete")) {
            // A delete closes the learning page: its template has moved.
            QVERIFY(!h->child<QTabWidget>("tabWidget_ctrl")->isTabEnabled(1));
            QCOMPARE(h->child<QTabWidget>("tabWidget_ctrl")->currentIndex(), 0);
        } else {
            h->click("pushButton_learn_save");
            QCOMPARE(h->info(), info);
        }
        QCOMPARE(names_in_file(), names);
        QCOMPARE(QFileInfo::exists(panel::setting_file(QStringLiteral("1.bmp"))), saves);
        if (!saves)
            QVERIFY(setting_files() == before);
        // The list shows what the file holds at once, without a page change.
        QCOMPARE(names_shown(), names);
    }

    // Two panels on one setting directory: this one's learning page shows
    // beta; meanwhile the other panel saves beta (a new bitmap, a mask, or
    // the same record again). 保存 here would write over what the other
    // saved: it is refused, until 学习 shows beta anew.
    void learning_save_keeps_what_another_panel_saved_data()
    {
        QTest::addColumn<bool>("with_mask");
        QTest::newRow("a new bitmap") << false;
        QTest::newRow("a new bitmap and mask") << true;
    }
    void learning_save_keeps_what_another_panel_saved()
    {
        QFETCH(bool, with_mask);
        panel::write_template_file(panel::three_templates());
        QVERIFY(h->make());
        open_page_with_selection(1);
        std::unique_ptr<QWidget> other = h->make_another();
        QVERIFY(other);
        cv::Mat other_frame(964, 1292, CV_8UC1);
        cv::randu(other_frame, 0, 255);
        QVERIFY(panel::show_frame(other.get(), &other_frame));
        QVERIFY(panel::learn(other.get(), 1, QPoint(201, 101), QPoint(251, 141), [&] {
            if (!with_mask)
                return;
            panel::ModalSteps steps;
            steps.choose(text("屏蔽区域 矩形"));
            panel::right_click(other->findChild<QLabel *>(QStringLiteral("label_show_image")), QPoint(110, 50));
            QTRY_VERIFY(steps.done());
            panel::drag(other.get(), QPoint(211, 111), QPoint(221, 121));
        }));
        QCOMPARE(other->findChild<QLabel *>(QStringLiteral("label_test_info"))->text(), text("模板已保存"));
        QCOMPARE(QFileInfo::exists(panel::setting_file(QStringLiteral("1_mask.png"))), with_mask);
        const auto saved_by_other = setting_files();

        h->click("pushButton_learn_save");
        QCOMPARE(h->info(), text("模板“beta”已在别处修改或移动，未保存"));
        QVERIFY(setting_files() == saved_by_other);

        // Shown anew, the page saves.
        h->child<QTabWidget>("tabWidget_ctrl")->setCurrentIndex(0);
        open_page_with_selection(1);
        h->click("pushButton_learn_save");
        QCOMPARE(h->info(), text("模板已保存"));
        QVERIFY(setting_files().at(QStringLiteral("1.bmp")) != saved_by_other.at(QStringLiteral("1.bmp")));
    }

    // The other panel removes the last template while this one's learning
    // page shows it: 保存 is refused and the list shows none, as the file.
    void learning_save_after_the_list_was_emptied_elsewhere()
    {
        std::vector<panel::TemplateEntry> list = panel::three_templates();
        list.resize(1);
        panel::write_template_file(list);
        QVERIFY(h->make());
        open_page_with_selection(0);
        std::unique_ptr<QWidget> other = h->make_another();
        QVERIFY(other);
        QString refusal = QStringLiteral("not called");
        QVERIFY(QMetaObject::invokeMethod(other.get(), "delete_template", Qt::DirectConnection,
                                          Q_RETURN_ARG(QString, refusal), Q_ARG(int, 0)));
        QCOMPARE(refusal, QString());
        const auto before = setting_files();
        h->click("pushButton_learn_save");
        QCOMPARE(h->info(), text("模板列表文件 %1 已在别处修改，已重新载入，请再试一次")
                                .arg(panel::setting_file(QStringLiteral("orv_template_setting.xml"))));
        QVERIFY(setting_files() == before);
        QCOMPARE(names_in_file(), QStringList());
        QCOMPARE(names_shown(), QStringList());
    }

    // Two panels on one setting directory; the other removes a template,
    // which moves the bitmaps after it. 搜索 here on beta, by its old row,
    // still searches beta's bitmap (not the one now at that row), and the
    // list shows the file's; a template gone is not searched at all.
    void search_follows_a_list_another_panel_changed_data()
    {
        QTest::addColumn<int>("removed");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("found");
        QTest::newRow("nothing removed") << -1 << QStringList{"alpha", "beta", "gamma"} << "beta";
        QTest::newRow("a row above removed") << 0 << QStringList{"beta", "gamma"} << "beta";
        QTest::newRow("the template itself removed") << 1 << QStringList{"alpha", "gamma"} << "";
    }
    void search_follows_a_list_another_panel_changed()
    {
        QFETCH(int, removed);
        QFETCH(QStringList, names);
        QFETCH(QString, found);
        std::vector<panel::TemplateEntry> list = panel::three_templates();
        for (panel::TemplateEntry &t : list)
            t.cen_type = 0;
        panel::write_template_file(list);
        cv::Mat frame = panel::pattern(964, 1292);
        // Each bitmap has a size of its own, which the search logs.
        const cv::Rect cuts[] = {{400, 300, 50, 30}, {200, 100, 64, 40}, {700, 500, 80, 56}};
        for (int i = 0; i < 3; ++i)
            QVERIFY(cv::imwrite(panel::setting_file(QStringLiteral("%1.bmp").arg(i)).toStdString(), frame(cuts[i])));
        QVERIFY(h->make());
        QVERIFY(h->show(frame));
        std::unique_ptr<QWidget> other = h->make_another();
        QVERIFY(other);
        QString refusal;
        if (removed >= 0)
            QVERIFY(QMetaObject::invokeMethod(other.get(), "delete_template", Qt::DirectConnection,
                                              Q_RETURN_ARG(QString, refusal), Q_ARG(int, removed)));
        QCOMPARE(refusal, QString());

        QSignalSpy done(w(), SIGNAL(sig_search_done(bool, QVariantList)));
        LogCapture log;
        h->select_template(1);
        h->click("pushButton_temp_search");
        QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 20000);
        QCOMPARE(names_shown(), names);
        if (found.isEmpty()) {
            QVERIFY(!done.at(0).at(0).toBool());
            QVERIFY2(h->info().contains(QStringLiteral("no such template")), qPrintable(h->info()));
            return;
        }
        QCOMPARE(log.count(QStringLiteral("m_mat_temp,x:64,y:40,c:1")), 1);
        QVERIFY(done.at(0).at(0).toBool());
        QVERIFY2(h->info().startsWith(found + QLatin1Char(':')), qPrintable(h->info()));
    }

    // The names' rules of 新建模板 and 重命名, with their texts; no file
    // changes.
    void learning_save_refuses_a_name_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("info");
        QTest::newRow("another template's") << "gamma" << text("名称“gamma”已存在");
        QTest::newRow("another's, with blanks") << " alpha " << text("名称“alpha”已存在");
        QTest::newRow("empty") << "" << text("名称不能为空");
        QTest::newRow("blanks") << "   " << text("名称不能为空");
    }
    void learning_save_refuses_a_name()
    {
        QFETCH(QString, name);
        QFETCH(QString, info);
        panel::write_template_file(panel::three_templates());
        QVERIFY(h->make());
        open_page_with_selection(1);
        h->child<QLineEdit>("lineEdit_learn_name")->setText(name);
        const auto before = setting_files();
        LogCapture log;
        h->click("pushButton_learn_save");
        QCOMPARE(h->info(), info);
        QCOMPARE(log.count(QStringLiteral("learning save refused: %1").arg(info)), 1);
        QVERIFY(setting_files() == before);
        QCOMPARE(names_in_file(), (QStringList{"alpha", "beta", "gamma"}));
    }

    // A selection wider than the picture reader takes (8192 pixels) cuts a
    // bitmap that could never be searched with: refused, with the limit.
    void learning_save_refuses_a_bitmap_the_reader_refuses()
    {
        panel::write_template_file(panel::three_templates());
        QVERIFY(h->make());
        cv::Mat frame(6300, 8400, CV_8UC1);
        cv::randu(frame, 0, 255);
        QVERIFY(h->show(frame));
        QVERIFY(panel::open_learning_page(w(), 1));
        h->click("pushButton_learn_select");
        panel::drag(w(), QPoint(2, 2), QPoint(640, 476));
        const auto before = setting_files();
        h->click("pushButton_learn_save");
        QVERIFY2(h->info().startsWith(text("模板图像无法保存：")), qPrintable(h->info()));
        QVERIFY2(h->info().endsWith(QStringLiteral("pixels, above 8192 x 8192 or empty")), qPrintable(h->info()));
        QVERIFY(setting_files() == before);
    }

    // A trial search with an 8 x 8 selection: the info line says which
    // input the engine refused and why, not only "inputs refused".
    void refused_search_says_which_input()
    {
        panel::write_template_file(panel::three_templates());
        QVERIFY(h->make());
        cv::Mat frame = panel::pattern(964, 1292);
        QVERIFY(h->show(frame));
        QVERIFY(panel::open_learning_page(w(), 1));
        h->click("pushButton_learn_select");
        panel::drag(w(), QPoint(100, 60), QPoint(104, 64));
        h->click("pushButton_learn_test");
        QCOMPARE(h->info(), QStringLiteral("beta: not found, inputs refused: template 8 x 8 pixels: instances of at "
                                           "least 16 pixels a side need a scale up to 200 %, the range ends at 105 %"));
    }

    // Another program rewrote the list file after the panel read it: an edit
    // would write the panel's old list back over it. The edit is refused,
    // and the panel shows the list as the file now holds it.
    void list_changed_elsewhere_is_reloaded_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::newRow("new template") << QStringLiteral("new_template");
        QTest::newRow("time limit") << QStringLiteral("set_time_limit");
        QTest::newRow("search region") << QStringLiteral("set_search_region");
    }
    void list_changed_elsewhere_is_reloaded()
    {
        QFETCH(QString, edit);
        panel::write_template_file(panel::three_templates());
        QVERIFY(h->make());
        std::vector<panel::TemplateEntry> other = panel::three_templates();
        other[1].name = "by another";
        panel::write_template_file(other);
        const auto before = setting_files();
        const QString answer =
            edit == QLatin1String("new_template")
                ? call("new_template", Q_ARG(QString, QStringLiteral("fresh")))
            : edit == QLatin1String("set_time_limit")
                ? call("set_time_limit", Q_ARG(int, 1), Q_ARG(int, 20))
                : call("set_search_region", Q_ARG(int, 1), Q_ARG(QRect, QRect(10, 10, 200, 100)));
        QCOMPARE(answer, text("模板列表文件 %1 已在别处修改，已重新载入，请再试一次")
                             .arg(panel::setting_file(QStringLiteral("orv_template_setting.xml"))));
        QVERIFY(setting_files() == before);
        QCOMPARE(names_shown(), (QStringList{"alpha", "by another", "gamma"}));
        QCOMPARE(call("new_template", Q_ARG(QString, QStringLiteral("fresh"))), QString());
        QCOMPARE(names_in_file(), (QStringList{"alpha", "by another", "gamma", "fresh"}));
    }

    // Every save of the panel on a full disk: one that keeps only part of
    // what it is given without an error (as a buffered write meets a full
    // disk), and a real one, a small tmpfs over the setting directory
    // filled to the last byte (as root; skipped otherwise). Each save says
    // it failed, with its own text, and leaves the old files.
    void saves_on_a_full_disk_data()
    {
        QTest::addColumn<QString>("save");
        QTest::addColumn<bool>("real");
        QTest::addColumn<QString>("said");
        for (const bool real : {false, true}) {
            const char *disk = real ? "a full tmpfs" : "an unreported short write";
            const auto row = [&](const char *name) { return QStringLiteral("%1, %2").arg(QString::fromUtf8(name), disk); };
            QTest::newRow(qPrintable(row("保存设置"))) << "settings" << real << text("相机设置保存失败");
            QTest::newRow(qPrintable(row("learning 保存"))) << "learn" << real << text("模板图像保存失败，模板未更新");
            QTest::newRow(qPrintable(row("新建模板"))) << "new" << real << text("模板文件保存失败，原有模板未改变");
            QTest::newRow(qPrintable(row("删除"))) << "delete" << real << text("模板文件保存失败，原有模板未改变");
            QTest::newRow(qPrintable(row("保存图像"))) << "picture" << real
                << text("图像保存失败：%1").arg(panel::setting_file(QStringLiteral("saved.png")));
        }
    }
    void saves_on_a_full_disk()
    {
        QFETCH(QString, save);
        QFETCH(bool, real);
        QFETCH(QString, said);
        std::unique_ptr<orv_test::SmallFilesystem> disk;
        if (real) {
            disk = std::make_unique<orv_test::SmallFilesystem>(256 * 1024, panel::setting_dir());
            if (!disk->mounted())
                QSKIP(qPrintable(QStringLiteral("no full disk to test on: %1").arg(disk->why_not())));
        }
        panel::write_template_file(panel::three_templates());
        panel::write_camera_file(panel::CameraFile());
        QVERIFY(orv::write_template_img(cv::Mat(8, 8, CV_8UC1, cv::Scalar(4)), panel::setting_file(QStringLiteral("0.bmp"))));
        QVERIFY(h->make());
        open_page_with_selection(1);
        const auto before = setting_files();
        if (disk)
            QVERIFY(disk->fill());
        QString answer;
        {
            const orv::ScopedSaveFault short_writes(real ? orv::SaveFault::None : orv::SaveFault::ShortWrite);
            if (save == QLatin1String("settings")) {
                h->child<QTabWidget>("tabWidget_ctrl")->setCurrentIndex(0);
                h->click("pushButton_cam_save");
                answer = h->info();
            } else if (save == QLatin1String("learn")) {
                h->click("pushButton_learn_save");
                answer = h->info();
            } else if (save == QLatin1String("new")) {
                answer = call("new_template", Q_ARG(QString, QStringLiteral("fresh")));
            } else if (save == QLatin1String("delete")) {
                answer = call("delete_template", Q_ARG(int, 0));
            } else {
                answer = call("save_picture", Q_ARG(QString, panel::setting_file(QStringLiteral("saved.png"))));
            }
        }
        QCOMPARE(answer, said);
        QVERIFY(setting_files() == before);
        h.reset(); // before the disk goes
    }

    // A FIFO in place of a file the panel reads as it starts: it starts at
    // once, as with a file it cannot use, and never waits for a writer.
    void panel_starts_past_a_fifo_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("the list file") << "orv_template_setting.xml";
        QTest::newRow("the settings file") << "sys_setting.xml";
        QTest::newRow("the journal") << "orv_template_setting.journal";
    }
    void panel_starts_past_a_fifo()
    {
        QFETCH(QString, file);
        const QString path = panel::setting_file(file);
        if (!orv_test::make_special_file(orv_test::SpecialFile::Fifo, path))
            QSKIP("no FIFOs on this platform");
        orv_test::FifoWatchdog watchdog(path);
        QVERIFY(h->make());
        QVERIFY2(watchdog.finish(), "the panel blocked on the FIFO");
        QCOMPARE(names_shown(), QStringList());
    }

    // A list file with one field the reader refuses, in the first of 30
    // records: the panel shows no template and says which file; every edit
    // is refused naming it, and the 30 records and the bitmap stay.
    void refused_list_is_never_written_over()
    {
        std::vector<panel::TemplateEntry> thirty(30);
        for (int i = 0; i < 30; ++i)
            thirty[std::size_t(i)].name = "t" + std::to_string(i);
        panel::write_template_file(thirty);
        QByteArray list = panel::setting_file_bytes(QStringLiteral("orv_template_setting.xml"));
        const int count = list.indexOf("<count>0</count>");
        QVERIFY(count > 0);
        list.replace(count, 16, "<count>1.5</count>");
        QVERIFY(panel::put_setting_file(QStringLiteral("orv_template_setting.xml"), list));
        QVERIFY(orv::write_template_img(cv::Mat(8, 8, CV_8UC1, cv::Scalar(4)), panel::setting_file(QStringLiteral("0.bmp"))));
        const auto before = setting_files();
        QVERIFY(h->make());
        const QString refusal = text("模板列表文件 %1 无法读取，模板未修改；请修复或删除该文件")
                                    .arg(panel::setting_file(QStringLiteral("orv_template_setting.xml")));
        QCOMPARE(h->info(), refusal);
        QCOMPARE(names_shown(), QStringList());

        QCOMPARE(call("new_template", Q_ARG(QString, QStringLiteral("fresh"))), refusal);
        QCOMPARE(call("rename_template", Q_ARG(int, 0), Q_ARG(QString, QStringLiteral("x"))), refusal);
        QCOMPARE(call("delete_template", Q_ARG(int, 0)), refusal);
        QVERIFY(setting_files() == before);

        // Removed by the operator, the list starts anew.
        QVERIFY(QFile::remove(panel::setting_file(QStringLiteral("orv_template_setting.xml"))));
        QCOMPARE(call("new_template", Q_ARG(QString, QStringLiteral("fresh"))), QString());
        QCOMPARE(names_in_file(), QStringList{"fresh"});
    }

    // The setting directory on a read-only medium: the panel shows what is
    // there, and every save says it failed and changes nothing.
    void read_only_directory_refuses_every_save()
    {
        orv_test::SmallFilesystem disk(1024 * 1024, panel::setting_dir());
        if (!disk.mounted())
            QSKIP(qPrintable(QStringLiteral("no read-only directory to test on: %1").arg(disk.why_not())));
        panel::write_template_file(panel::three_templates());
        QVERIFY(orv::write_template_img(cv::Mat(8, 8, CV_8UC1, cv::Scalar(4)), panel::setting_file(QStringLiteral("0.bmp"))));
        QVERIFY(disk.make_read_only());
        const auto before = setting_files();
        QVERIFY(h->make());
        QCOMPARE(names_shown(), (QStringList{"alpha", "beta", "gamma"}));

        QCOMPARE(call("new_template", Q_ARG(QString, QStringLiteral("fresh"))), text("模板文件保存失败，原有模板未改变"));
        QCOMPARE(call("rename_template", Q_ARG(int, 1), Q_ARG(QString, QStringLiteral("x"))),
                 text("模板文件保存失败，原有模板未改变"));
        QCOMPARE(call("delete_template", Q_ARG(int, 0)), text("模板文件保存失败，原有模板未改变"));
        const QString picture = panel::setting_file(QStringLiteral("kept.png"));
        cv::Mat frame = panel::pattern(964, 1292);
        QVERIFY(h->show(frame));
        QCOMPARE(call("save_picture", Q_ARG(QString, picture)), text("图像保存失败：%1").arg(picture));
        h->click("pushButton_cam_save");
        QCOMPARE(h->info(), text("相机设置保存失败"));
        open_page_with_selection(1);
        h->click("pushButton_learn_save");
        QCOMPARE(h->info(), text("模板图像保存失败，模板未更新"));
        QVERIFY(setting_files() == before);
        QCOMPARE(names_shown(), (QStringList{"alpha", "beta", "gamma"}));
    }

    // A delete killed halfway left its journal, which cannot be applied
    // (here: a directory where its old bitmap must go back, or a journal
    // naming a file no edit makes). The half-done files are not loaded; the
    // info line gives the reason, and edits are refused.
    void journal_that_cannot_be_applied_blocks_the_list_data()
    {
        QTest::addColumn<QByteArray>("journal");
        QTest::addColumn<QString>("reason");
        QTest::newRow("cannot be put back") << QByteArray("1 1 0.bmp\n")
                                            << QStringLiteral("cannot be put back (is the directory writable?)");
        QTest::newRow("names the settings file") << QByteArray("1 1 sys_setting.xml\n")
                                                 << QStringLiteral("names a file no edit makes, or is damaged");
    }
    void journal_that_cannot_be_applied_blocks_the_list()
    {
        QFETCH(QByteArray, journal);
        QFETCH(QString, reason);
        panel::write_template_file(panel::three_templates());
        QVERIFY(QDir(panel::setting_dir()).mkdir(QStringLiteral("0.bmp")));
        QVERIFY(QDir(panel::setting_dir()).mkdir(QStringLiteral("0.bmp/inside")));
        QVERIFY(panel::put_setting_file(QStringLiteral("0.bmp.old"), "the old bitmap"));
        QVERIFY(panel::put_setting_file(QStringLiteral("orv_template_setting.journal"), journal));
        const auto before = setting_files();
        QVERIFY(h->make());
        const QString journal_path = panel::setting_file(QStringLiteral("orv_template_setting.journal"));
        QCOMPARE(h->info(), text("模板列表有一次未完成的修改无法恢复（%1：%2），模板未载入，也不能修改")
                                .arg(journal_path, reason));
        QCOMPARE(names_shown(), QStringList());
        QCOMPARE(call("new_template", Q_ARG(QString, QStringLiteral("fresh"))),
                 text("模板列表有一次未完成的修改无法恢复（%1），模板未修改").arg(journal_path));
        QVERIFY(setting_files() == before);
    }
};

QTEST_MAIN(PanelRacesTest)
#include "tst_panel_races.moc"
