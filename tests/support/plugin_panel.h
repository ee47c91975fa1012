#pragma once
// The panel as Qt Designer makes it: through the plug-in's interface,
// loaded by QPluginLoader from the build tree.

#include <QPluginLoader>
#include <QWidget>
#include <QtTest>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

namespace orv_test {

inline QString plugin_file()
{
    return QStringLiteral(ORV_PLUGIN_DIR "/designer/libq_orvctrlplugin.so");
}

// The plug-in's interface, loaded once per process; null when it fails.
inline QDesignerCustomWidgetInterface *panel_plugin()
{
    static QPluginLoader loader(plugin_file());
    QObject *instance = loader.instance();
    if (!instance)
        qWarning("%s", qPrintable(loader.errorString()));
    return qobject_cast<QDesignerCustomWidgetInterface *>(instance);
}

// A new panel, shown at the top-left of its own window so that mouse
// positions in the window are display coordinates; null on failure.
inline QWidget *make_panel()
{
    QDesignerCustomWidgetInterface *plugin = panel_plugin();
    QWidget *w = plugin ? plugin->createWidget(nullptr) : nullptr;
    if (!w)
        return nullptr;
    w->move(0, 0);
    w->show();
    if (!QTest::qWaitForWindowExposed(w))
        qWarning("panel window not exposed");
    return w;
}

} // namespace orv_test
