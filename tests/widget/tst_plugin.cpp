// The plug-in as Qt Designer and applications load it: metadata, the single
// instance, casts, the interface's answers, widgets from createWidget, from
// QUiLoader and from a form compiled with uic.

#include "panel_fixture.h"
#include "ui_panel_host.h"

#include <QBuffer>
#include <QJsonObject>
#include <QMetaMethod>
#include <QTabWidget>
#include <QUiLoader>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

#include <memory>

// Loads the built plug-in by file name and checks it along the routes an application can take:
// QPluginLoader, the Designer interface, QUiLoader and a form compiled with uic. The tests see the
// panel as a plain QWidget and recognise it by class name, object name and meta-object, so names
// and signatures are the contract tested here. The plug-in's root object is shared by the whole
// process, and two tests delete it; a test therefore fetches it anew and must not keep it for
// later. Qt Test runs the slots in the order they are declared, and a _data slot supplies the rows
// for the test of the same name.
class TestPlugin : public QObject
{
    Q_OBJECT

private slots:
    void metadata()
    {
        // metaData() reads what moc embedded in the file and needs no instance, so this test
        // creates no root object.
        QPluginLoader loader(panel::plugin_file());
        const QJsonObject meta = loader.metaData();
        QCOMPARE(meta.value(QStringLiteral("IID")).toString(),
                 QStringLiteral("org.qt-project.Qt.QDesignerCustomWidgetInterface"));
        QCOMPARE(meta.value(QStringLiteral("className")).toString(), QStringLiteral("Q_OrvCtrlPlugin"));
        // No metadata file is attached; this moc leaves the empty object out.
        QVERIFY(meta.value(QStringLiteral("MetaData")).toObject().isEmpty());
        // The plug-in follows our build and the Qt it was built against.
#ifdef QT_NO_DEBUG
        QCOMPARE(meta.value(QStringLiteral("debug")).toBool(), false);
#else
        QCOMPARE(meta.value(QStringLiteral("debug")).toBool(), true);
#endif
        // QT_VERSION is 0xMMNNPP and the mask clears the patch byte: 5.15.2 is 0x050f02 and
        // becomes 0x050f00. A newer patch release of the same minor version therefore compares
        // equal.
        QCOMPARE(meta.value(QStringLiteral("version")).toInt(), QT_VERSION & 0xffff00); // major and minor
    }

    // QPluginLoader objects for the same file share one loaded library and one root object. Qt
    // holds that object through a guarded pointer, so deleting it makes the next instance() call
    // build another.
    void single_instance_until_deleted()
    {
        QPluginLoader loader(panel::plugin_file());
        QPointer<QObject> first = loader.instance();
        QVERIFY2(first, qPrintable(loader.errorString()));
        QCOMPARE(loader.instance(), first.data());
        // The temporary loader is destroyed at the end of this line; that does not unload the
        // library, so first stays valid.
        QCOMPARE(QPluginLoader(panel::plugin_file()).instance(), first.data());
        delete first;
        QVERIFY(first.isNull());
        // The new object is not compared with the old address, because the allocator may hand the
        // same memory out again.
        QObject *second = loader.instance();
        QVERIFY(second);
        QCOMPARE(loader.instance(), second);
        QCOMPARE(second->metaObject()->className(), "Q_OrvCtrlPlugin");
    }

    // qt_metacast compares a name with the class, its interfaces and its bases, and returns the
    // matching subobject or null. qobject_cast to an interface relies on the same lookup.
    void casts()
    {
        QObject *obj = QPluginLoader(panel::plugin_file()).instance();
        QVERIFY(obj);
        auto *iface = qobject_cast<QDesignerCustomWidgetInterface *>(obj);
        QVERIFY(iface);
        QCOMPARE(obj->qt_metacast("Q_OrvCtrlPlugin"), static_cast<void *>(obj));
        // The interface is a second base beside QObject, so its address may differ from obj. The
        // expected value is therefore iface and not obj.
        QCOMPARE(obj->qt_metacast("QDesignerCustomWidgetInterface"), static_cast<void *>(iface));
        // This is the id declared with the interface, which qobject_cast passes. It is a different
        // string from the IID in the metadata, which has an extra "Qt." in it, and the two must
        // not be swapped.
        QCOMPARE(obj->qt_metacast("org.qt-project.QDesignerCustomWidgetInterface"), static_cast<void *>(iface));
        QCOMPARE(obj->qt_metacast("QObject"), static_cast<void *>(obj));
        QCOMPARE(obj->qt_metacast("Q_OrvCtrl"), nullptr);
        QCOMPARE(obj->qt_metacast(nullptr), nullptr);
        // Both counts include inherited members, so equality with QObject means the plug-in class
        // adds no signal, slot, invokable method or property of its own.
        QCOMPARE(obj->metaObject()->methodCount(), QObject::staticMetaObject.methodCount());
        QCOMPARE(obj->metaObject()->propertyCount(), QObject::staticMetaObject.propertyCount());
    }

    void interface_answers()
    {
        QDesignerCustomWidgetInterface *iface = panel::plugin();
        QVERIFY(iface);
        QCOMPARE(iface->name(), QStringLiteral("Q_OrvCtrl"));
        QCOMPARE(iface->includeFile(), QStringLiteral("q_orvctrl.h"));
        for (const QString &empty : {iface->group(), iface->toolTip(), iface->whatsThis()}) {
            QVERIFY(empty.isEmpty());
            // isEmpty() is true for a null string as well, so this second check is what tells ""
            // from QString(). The code template below is expected to be null instead.
            QVERIFY(!empty.isNull());
        }
        QVERIFY(iface->icon().isNull());
        QVERIFY(!iface->isContainer());
        QVERIFY(iface->codeTemplate().isNull());
    }

    void dropped_panel_takes_its_form_size()
    {
        // Designer wraps domXml in a form of its own when the panel is
        // dropped; the panel must come out at its form's size.
        QDesignerCustomWidgetInterface *iface = panel::plugin();
        QVERIFY(iface);
        const QString dom = iface->domXml();
        QVERIFY(dom.startsWith(QStringLiteral("<widget class=\"Q_OrvCtrl\" name=\"q_OrvCtrl\">")));
        // The fragment is pasted inside the host widget, so domXml must be a bare widget element,
        // which the check on its start confirms. A full ui document would not nest here.
        QByteArray form = "<ui version=\"4.0\"><widget class=\"QWidget\" name=\"host\">"
            + dom.toUtf8() + "</widget></ui>";
        // QBuffer keeps a pointer to form and does not copy it, so the byte array has to outlive
        // the load.
        QBuffer buffer(&form);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        QUiLoader loader;
        // Clearing the default paths first leaves one directory to search, so a copy of the
        // plug-in installed elsewhere cannot answer in its place.
        loader.clearPluginPaths();
        loader.addPluginPath(QStringLiteral(ORV_PLUGIN_DIR "/designer"));
        QScopedPointer<QWidget> host(loader.load(&buffer));
        QVERIFY2(host, qPrintable(loader.errorString()));
        QWidget *w = host->findChild<QWidget *>(QStringLiteral("q_OrvCtrl"));
        QVERIFY(w);
        QCOMPARE(w->metaObject()->className(), "Q_OrvCtrl");
        // The host has no layout and is not shown, so nothing resizes the panel after loading and
        // the geometry is the one it was built with.
        QCOMPARE(w->geometry(), QRect(0, 0, 965, 495));
    }

    // The cell strings are attributes for the item elements. A grid needs a row and a column for
    // each item, while a vertical layout takes the items in order and gets empty strings.
    void layout_keeps_the_whole_panel_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("first_cell");
        QTest::addColumn<QString>("second_cell");
        QTest::newRow("vertical") << "QVBoxLayout" << "" << "";
        QTest::newRow("grid") << "QGridLayout" << " row=\"0\" column=\"0\"" << " row=\"1\" column=\"0\"";
    }
    // A host form that lays the panel out under a label, shown in a window
    // smaller than the panel's form: the layout keeps all of the panel.
    void layout_keeps_the_whole_panel()
    {
        QFETCH(QString, layout);
        QFETCH(QString, first_cell);
        QFETCH(QString, second_cell);
        panel::SettingDir dir;
        QBuffer form;
        // The three arguments are filled in one pass; in the grid row <item%3> becomes <item
        // row="1" column="0">. The data must be set before open(), since QBuffer ignores setData()
        // while it is open. The form has no customwidgets section, so the loader has to find
        // Q_OrvCtrl through the plug-in.
        form.setData(QStringLiteral("<ui version=\"4.0\"><class>Host</class><widget class=\"QWidget\" name=\"Host\">"
                                    "<layout class=\"%1\" name=\"host_layout\">"
                                    "<item%2><widget class=\"QLabel\" name=\"title\"><property name=\"text\">"
                                    "<string>line</string></property></widget></item>"
                                    "<item%3><widget class=\"Q_OrvCtrl\" name=\"panel\"/></item>"
                                    "</layout></widget></ui>")
                         .arg(layout, first_cell, second_cell)
                         .toUtf8());
        QVERIFY(form.open(QIODevice::ReadOnly));
        QUiLoader loader;
        loader.addPluginPath(QStringLiteral(ORV_PLUGIN_DIR "/designer"));
        std::unique_ptr<QWidget> host(loader.load(&form));
        QVERIFY2(host, qPrintable(loader.errorString()));
        QWidget *w = host->findChild<QWidget *>(QStringLiteral("panel"));
        QVERIFY(w);
        QCOMPARE(w->metaObject()->className(), "Q_OrvCtrl");
        // The requested size is below 965 x 495 on purpose. By default a layout sets its minimum
        // size on its top-level widget, so the window has to grow when it is shown.
        host->resize(640, 400);
        host->show();
        QVERIFY(QTest::qWaitForWindowExposed(host.get()));
        // The layout may give the panel more room than it asks for, so this is a lower bound,
        // while the size hint below must match exactly. On failure the message prints the size
        // reached.
        QVERIFY2(w->width() >= 965 && w->height() >= 495,
                 qPrintable(QStringLiteral("%1 x %2").arg(w->width()).arg(w->height())));
        QCOMPARE(w->sizeHint(), QSize(965, 495));
    }

    void initialize_once()
    {
        // A fresh instance, since another case may have initialised the old one.
        QPluginLoader loader(panel::plugin_file());
        // instance() creates the object if there is none, so the delete always has a target, and
        // the call on the next line then builds a fresh one whose flag is still unset.
        delete loader.instance();
        auto *iface = qobject_cast<QDesignerCustomWidgetInterface *>(loader.instance());
        QVERIFY(iface);
        QVERIFY(!iface->isInitialized());
        iface->initialize(nullptr);
        QVERIFY(iface->isInitialized());
        // A repeated call must leave the flag set. Both calls pass null, so initialising has to
        // work without a form editor.
        iface->initialize(nullptr);
        QVERIFY(iface->isInitialized());
    }

    void create_widget_with_and_without_parent()
    {
        QDesignerCustomWidgetInterface *iface = panel::plugin();
        QVERIFY(iface);
        QWidget parent;
        // The child belongs to parent and is deleted with it at the end of the test, so it needs
        // no scoped pointer; the widget made without a parent does.
        QWidget *child = iface->createWidget(&parent);
        QVERIFY(child);
        QCOMPARE(child->parentWidget(), &parent);
        QCOMPARE(child->metaObject()->className(), "Q_OrvCtrl");
        // createWidget gives the class name as the object name. A form replaces it with its own
        // name, as the uic test shows with "panel".
        QCOMPARE(child->objectName(), QStringLiteral("Q_OrvCtrl"));
        QVERIFY(child->qt_metacast("Q_OrvCtrl"));
        QVERIFY(child->inherits("QWidget"));
        QCOMPARE(child->qt_metacast("Q_OrvCtrlPlugin"), nullptr);

        QScopedPointer<QWidget> orphan(iface->createWidget(nullptr));
        QVERIFY(orphan);
        QVERIFY(!orphan->parentWidget());
        QVERIFY(orphan.data() != child);
    }

    void widget_meta_object()
    {
        QScopedPointer<QWidget> w(panel::plugin()->createWidget(nullptr));
        const QMetaObject *mo = w->metaObject();
        // moc lists signals first, then slots, then invokable methods, each group in declaration
        // order, and drops const and & from by-value-like arguments. Adding, moving or renaming a
        // member in the panel means changing this list and the counts below it.
        const QStringList expected = {
            QStringLiteral("sig_mouse_mose(QPoint)"),
            QStringLiteral("sig_search_done(bool,QVariantList)"),
            QStringLiteral("sig_camera_pixel(QPoint,QVariantList)"),
            QStringLiteral("sig_search_result(QVariantMap)"),
            QStringLiteral("sig_camera_state(QString)"),
            QStringLiteral("on_pushButton_test_clicked()"),
            QStringLiteral("sl_show_roi_rc()"),
            QStringLiteral("on_pushButton_learn_select_clicked()"),
            QStringLiteral("on_pushButton_learn_select_clicked(bool)"),
            QStringLiteral("on_pushButton_learn_test_clicked()"),
            QStringLiteral("on_pushButton_learn_save_clicked()"),
            QStringLiteral("on_pushButton_temp_search_clicked()"),
            QStringLiteral("on_pushButton_temp_open_clicked()"),
            QStringLiteral("on_pushButton_temp_learn_clicked()"),
            QStringLiteral("on_tabWidget_ctrl_currentChanged(int)"),
            QStringLiteral("on_pushButton_cam_save_clicked()"),
            QStringLiteral("on_pushButton_cam_open_clicked(bool)"),
            QStringLiteral("on_pushButton_cam_close_clicked()"),
            QStringLiteral("set_cam_img(cv::Mat*)"),
            QStringLiteral("on_pushButton_software_trigger_once_clicked()"),
            QStringLiteral("on_pushButton_cam_set_clicked()"),
            QStringLiteral("new_template(QString)"),
            QStringLiteral("rename_template(int,QString)"),
            QStringLiteral("delete_template(int)"),
            QStringLiteral("set_search_settings(int,int,int)"),
            QStringLiteral("save_picture(QString)"),
            QStringLiteral("set_picture_dir(QString)"),
            QStringLiteral("open_picture(QString)"),
            QStringLiteral("show_instance_table()"),
            QStringLiteral("highlight_instance(int)"),
            QStringLiteral("open_camera()"),
            QStringLiteral("close_camera()"),
            QStringLiteral("trigger()"),
            QStringLiteral("set_exposure(int)"),
            QStringLiteral("set_gain(double)"),
            QStringLiteral("camera_status()"),
            QStringLiteral("arm_search_region()"),
            QStringLiteral("set_search_region(int,QRect)"),
            QStringLiteral("set_time_limit(int,int)"),
            QStringLiteral("arm_mask_shape(bool)"),
            QStringLiteral("clear_mask_shapes()"),
            QStringLiteral("search(int)"),
            QStringLiteral("search_settings(int)"),
            QStringLiteral("has_picture()"),
            QStringLiteral("search_region(int)"),
            QStringLiteral("time_limit(int)"),
        };
        const int signals_count = 5;
        // Methods a host reaches by name, after the slots.
        const int host_methods = 5;
        // The slots of the form come first and stay private; those for hosts follow.
        const int form_slots = 16;
        QStringList actual;
        // methodOffset() skips the methods inherited from QWidget and QObject, so index 0 of
        // actual is the panel's first own signal.
        for (int i = mo->methodOffset(); i < mo->methodCount(); ++i)
            actual << QString::fromLatin1(mo->method(i).methodSignature());
        QCOMPARE(actual, expected);
        for (int i = mo->methodOffset(); i < mo->methodOffset() + signals_count; ++i) {
            QCOMPARE(mo->method(i).methodType(), QMetaMethod::Signal);
            QCOMPARE(mo->method(i).access(), QMetaMethod::Public);
        }
        // Counted from the offset, 0 to 4 are signals, 5 to 20 the private form slots, 21 to 40
        // the public slots and 41 to 45 the invokable methods.
        for (int i = mo->methodOffset() + signals_count; i < mo->methodCount() - host_methods; ++i) {
            QCOMPARE(mo->method(i).methodType(), QMetaMethod::Slot);
            const bool form_slot = i < mo->methodOffset() + signals_count + form_slots;
            QCOMPARE(mo->method(i).access(), form_slot ? QMetaMethod::Private : QMetaMethod::Public);
        }
        // Hosts without our headers reach the search, its settings and the
        // search options by name.
        for (int i = mo->methodCount() - host_methods; i < mo->methodCount(); ++i) {
            QCOMPARE(mo->method(i).methodType(), QMetaMethod::Method);
            QCOMPARE(mo->method(i).access(), QMetaMethod::Public);
        }
        const QMetaMethod search = mo->method(mo->methodCount() - host_methods);
        QCOMPARE(search.returnType(), int(QMetaType::QVariantList));
        // The last but one method is search_region(int), number 44 from the offset;
        // time_limit(int) follows it.
        QCOMPARE(mo->method(mo->methodCount() - 2).returnType(), int(QMetaType::QRect));
    }

    void ui_loader_finds_plugin_data()
    {
        QTest::addColumn<bool>("by_library_path");
        QTest::newRow("plug-in path") << false;
        QTest::newRow("library path") << true;
    }
    void ui_loader_finds_plugin()
    {
        QFETCH(bool, by_library_path);
        QUiLoader loader;
        if (by_library_path) {
            // The added path stays for the rest of the process. The loader was built before it was
            // added and took its default paths then, so they are cleared and rebuilt from
            // libraryPaths() with the designer subdirectory.
            QCoreApplication::addLibraryPath(QStringLiteral(ORV_PLUGIN_DIR));
            loader.clearPluginPaths();
            for (const QString &dir : QCoreApplication::libraryPaths())
                loader.addPluginPath(dir + QStringLiteral("/designer"));
        } else {
            loader.clearPluginPaths();
            loader.addPluginPath(QStringLiteral(ORV_PLUGIN_DIR "/designer"));
        }
        // Asking for the class first separates a plug-in that was not found from a form that
        // failed to load.
        QVERIFY(loader.availableWidgets().contains(QStringLiteral("Q_OrvCtrl")));
        QFile ui(QStringLiteral(ORV_SOURCE_DIR "/tests/widget/fixtures/panel_on_form.ui"));
        QVERIFY(ui.open(QIODevice::ReadOnly));
        QScopedPointer<QWidget> form(loader.load(&ui));
        QVERIFY2(form, qPrintable(loader.errorString()));
        QWidget *w = form->findChild<QWidget *>(QStringLiteral("panel"));
        QVERIFY(w);
        QCOMPARE(w->metaObject()->className(), "Q_OrvCtrl");
        QCOMPARE(w->pos(), QPoint(10, 10));
        // findChild searches the whole subtree, so finding the tab widget under the panel shows
        // that it built its own contents and is no empty placeholder.
        QVERIFY(w->findChild<QWidget *>(QStringLiteral("tabWidget_ctrl")));
    }

    void form_compiled_with_uic()
    {
        QWidget host;
        // The Ui object holds plain pointers; the widgets setupUi creates belong to host and go
        // with it.
        Ui::PanelHost ui;
        ui.setupUi(&host);
        QVERIFY(ui.panel);
        QCOMPARE(ui.panel->metaObject()->className(), "Q_OrvCtrl");
        QCOMPARE(ui.panel->objectName(), QStringLiteral("panel"));
        QCOMPARE(ui.panel->parentWidget(), &host);
        auto *tabs = ui.panel->findChild<QTabWidget *>(QStringLiteral("tabWidget_ctrl"));
        QVERIFY(tabs);
        QVERIFY(!tabs->isTabEnabled(1));
    }
};

// Supplies main() with the application object the widgets need. The moc file is included below
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestPlugin)
#include "tst_plugin.moc"
