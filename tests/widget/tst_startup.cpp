// Start-up with and without the files beside the application, the filled
// combo boxes, and the behaviour of the tab change.

#include "log_capture.h"
#include "panel_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTabWidget>

namespace {

// Creates the panel widget from a chosen set of setting files and compares its controls and log
// with what those files should give. Each test calls make_harness() first, writes the files it
// wants, and only then asks the harness for the widget, because the files are read while the
// widget is being created. Controls are looked up by object name through child(), and combo box
// texts are gathered by items(). The harness and the widget pointer are shared by the tests but
// live for one test or data row, as cleanup() drops them.
QStringList items(QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// Object name and type must both match, or findChild gives null. Callers use the result at once,
// so a control renamed in the form has to be renamed here too.
template <class T>
T *child(QWidget *w, const char *name)
{
    return w->findChild<T *>(QLatin1String(name));
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

    std::unique_ptr<panel::PanelHarness> rig;
    // Comes from the harness; the tests never delete it themselves.
    QWidget *w = nullptr;

    // Called by each test instead of from an init(), because the state of the setting directory
    // differs from test to test and must be fixed before the widget exists.
    void make_harness(panel::Settings settings = panel::Settings::empty)
    {
        rig = std::make_unique<panel::PanelHarness>(panel::Camera::process_default, settings);
    }

private slots:
    void cleanup()
    {
        // Cleared before the harness goes, so that it never points at a widget that is gone.
        w = nullptr;
        rig.reset();
    }

    // The flag has two uses: it picks Settings::none or Settings::empty, and it is the expected
    // answer at the end to whether the directory exists.
    void without_settings_files_data()
    {
        QTest::addColumn<bool>("directory");
        QTest::newRow("no setting directory") << false;
        QTest::newRow("empty setting directory") << true;
    }
    void without_settings_files()
    {
        QFETCH(bool, directory);
        make_harness(directory ? panel::Settings::empty : panel::Settings::none);
        // Has to exist before make_widget(), since the messages checked below are written while
        // the widget is created.
        LogCapture log;
        w = rig->make_widget();
        QVERIFY(w);
        QVERIFY(log.contains(QStringLiteral("read_template_pro open error\n")));
        QVERIFY(log.contains(QStringLiteral("read_sys_set open error\n")));
        QVERIFY(log.contains(QStringLiteral("192.168.0.50")));
        QVERIFY(!log.contains(QStringLiteral("show_template_pro_list \n")));

        // With nothing to read, the controls hold the built-in defaults. Trigger mode index 1 is
        // the second entry, 软件, in the list that combo_items() checks.
        QCOMPARE(child<QLineEdit>(w, "lineEdit_cam_ip")->text(), QStringLiteral("192.168.0.50"));
        QCOMPARE(child<QLineEdit>(w, "lineEdit_cam_exp")->text(), QStringLiteral("100"));
        QCOMPARE(child<QLineEdit>(w, "lineEdit_cam_filter_para")->text(), QStringLiteral("1"));
        QVERIFY(child<QCheckBox>(w, "checkBox_cam_2_gray")->isChecked());
        QVERIFY(!child<QCheckBox>(w, "checkBox_cam_trigger_on")->isChecked());
        QCOMPARE(child<QComboBox>(w, "comboBox_cam_trigger_mode")->currentIndex(), 1);
        QCOMPARE(child<QComboBox>(w, "comboBox_cam_filter")->currentIndex(), 0);
        QVERIFY(!child<QListView>(w, "listView_temp")->model());
        auto *tabs = child<QTabWidget>(w, "tabWidget_ctrl");
        QVERIFY(!tabs->isTabEnabled(1));
        QCOMPARE(tabs->currentIndex(), 0);
        QCOMPARE(child<QLabel>(w, "label_show_image")->alignment(), Qt::AlignTop | Qt::AlignLeft);
        // Nothing is created beside the application.
        QCOMPARE(QFileInfo::exists(panel::setting_dir()), directory);
        // An existing but empty directory stays empty too: start-up does not write its defaults to
        // a file.
        QVERIFY(!QFileInfo::exists(panel::SettingDir::file(QStringLiteral("sys_setting.xml"))));
    }

    // The order counts as much as the texts, because the other tests compare these boxes by index:
    // a stored cam_mode of 2 must land on 硬件, the third entry.
    void combo_items()
    {
        make_harness();
        w = rig->make_widget();
        QVERIFY(w);
        QCOMPARE(items(child<QComboBox>(w, "comboBox_learn_pos_mode")),
                 QStringList({QString::fromUtf8("形状"), QString::fromUtf8("质量"), QString::fromUtf8("双L"),
                              QString::fromUtf8("单L"), QString::fromUtf8("H点"), QString::fromUtf8("交点")}));
        QCOMPARE(items(child<QComboBox>(w, "comboBox_cam_filter")),
                 QStringList({QString::fromUtf8("类型0"), QString::fromUtf8("类型1"), QString::fromUtf8("类型2")}));
        QCOMPARE(items(child<QComboBox>(w, "comboBox_cam_trigger_mode")),
                 QStringList({QString::fromUtf8("自由"), QString::fromUtf8("软件"), QString::fromUtf8("硬件")}));
    }

    // Each camera value differs from the default seen in without_settings_files(), for example
    // exposure 2500 against 100 and filter 2 against 0, so a control that was never filled from
    // the file fails the comparison.
    void with_settings_files()
    {
        make_harness();
        panel::CameraFile cam;
        cam.ip_str = "10.1.2.3";
        cam.exp_time = 2500;
        cam.filter_type = 2;
        cam.filter_para = 7;
        cam.triger_mode_on = 1;
        cam.cam_mode = 2;
        cam.gray = 0;
        panel::write_camera_file(cam);
        panel::write_template_file(panel::three_templates());
        LogCapture log;
        w = rig->make_widget();
        QVERIFY(w);
        QVERIFY(log.contains(QStringLiteral("read_sys_set ok\n")));
        QVERIFY(log.contains(QStringLiteral("read_template_pro ok\n")));
        QVERIFY(log.contains(QStringLiteral("show_template_pro_list \n")));
        QVERIFY(log.contains(QStringLiteral("10.1.2.3")));
        QCOMPARE(child<QLineEdit>(w, "lineEdit_cam_ip")->text(), QStringLiteral("10.1.2.3"));
        QCOMPARE(child<QLineEdit>(w, "lineEdit_cam_exp")->text(), QStringLiteral("2500"));
        QCOMPARE(child<QLineEdit>(w, "lineEdit_cam_filter_para")->text(), QStringLiteral("7"));
        QVERIFY(!child<QCheckBox>(w, "checkBox_cam_2_gray")->isChecked());
        QVERIFY(child<QCheckBox>(w, "checkBox_cam_trigger_on")->isChecked());
        QCOMPARE(child<QComboBox>(w, "comboBox_cam_trigger_mode")->currentIndex(), 2);
        QCOMPARE(child<QComboBox>(w, "comboBox_cam_filter")->currentIndex(), 2);
        QAbstractItemModel *model = child<QListView>(w, "listView_temp")->model();
        QVERIFY(model);
        QCOMPARE(model->rowCount(), 3);
        QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("alpha"));
        QCOMPARE(model->index(2, 0).data().toString(), QStringLiteral("gamma"));
        // A loaded list alone does not open the learning page; tab_changes() shows that the learn
        // button does.
        QVERIFY(!child<QTabWidget>(w, "tabWidget_ctrl")->isTabEnabled(1));
    }

    void tab_changes()
    {
        make_harness();
        auto list = panel::three_templates();
        // The second record gets values that can be recognised on the learning page: 44 must
        // appear as the threshold, 12 as the free field, 6 as the scale, and positive 0 as a
        // cleared check box.
        list[1].grad_th = 44;
        list[1].degree_start = 12;
        list[1].scale_start = 6;
        list[1].positive = 0;
        panel::write_template_file(list);
        w = rig->make_widget();
        QVERIFY(w);
        auto *tabs = child<QTabWidget>(w, "tabWidget_ctrl");
        auto *view = child<QListView>(w, "listView_temp");
        auto *name = child<QLineEdit>(w, "lineEdit_learn_name");

        // The learn button works on the current row, so the row is selected before the click.
        view->setCurrentIndex(view->model()->index(1, 0));
        QTest::mouseClick(child<QPushButton>(w, "pushButton_temp_learn"), Qt::LeftButton);
        QVERIFY(tabs->isTabEnabled(1));
        // The click only unlocks the learning page; the panel stays on the first tab until the tab
        // is changed.
        QCOMPARE(tabs->currentIndex(), 0);
        tabs->setCurrentIndex(1);
        QCOMPARE(name->text(), QStringLiteral("beta"));
        QCOMPARE(child<QComboBox>(w, "comboBox_learn_pos_mode")->currentIndex(), 1);
        QCOMPARE(child<QLineEdit>(w, "lineEdit_learn_thresh")->text(), QStringLiteral("44"));
        QCOMPARE(child<QLineEdit>(w, "lineEdit_learn_free")->text(), QStringLiteral("12"));
        QCOMPARE(child<QLineEdit>(w, "lineEdit_learn_scale")->text(), QStringLiteral("6"));
        QVERIFY(!child<QCheckBox>(w, "checkBox_learn_positive")->isChecked());

        // Started only now, because creating the widget has already logged the same list message
        // once and that one must not count.
        LogCapture log;
        tabs->setCurrentIndex(0);
        QVERIFY(!tabs->isTabEnabled(1));
        QVERIFY(log.contains(QStringLiteral("show_template_pro_list \n")));
        QCOMPARE(view->model()->rowCount(), 3);
        // The rebuilt list keeps the template worked on, for the next 搜索.
        QCOMPARE(view->currentIndex().row(), 1);

        // Back to the learning page with no row selected: the page keeps its fields.
        view->setCurrentIndex(QModelIndex());
        // A text no template has, so a page refilled from the list would show.
        name->setText(QStringLiteral("typed"));
        // Going back to the first tab locked this page, and with no row selected it is unlocked
        // here by hand.
        tabs->setTabEnabled(1, true);
        tabs->setCurrentIndex(1);
        QCOMPARE(name->text(), QStringLiteral("typed"));
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
