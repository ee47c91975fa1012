#pragma once
// The panel as Qt Designer makes it: through the plug-in's interface,
// loaded by QPluginLoader from the build tree.

#include <QPluginLoader>
#include <QWidget>
#include <QtTest>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

namespace orv_test {

inline QDesignerCustomWidgetInterface *panel_plugin()
{
    static QPluginLoader loader(QStringLiteral(ORV_PLUGIN_DIR "/designer/libq_orvctrlplugin.so"));
    QObject *instance = loader.instance();
    if (!instance)
        qWarning("%s", qPrintable(loader.errorString()));
    return qobject_cast<QDesignerCustomWidgetInterface *>(instance);
}

// A new panel at the top-left of its own window, shown; null on failure.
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
