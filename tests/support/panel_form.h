#pragma once
// The fixture form that holds the panel (object name "panel"), built by
// QUiLoader with the plug-in from the build tree, as an application that
// loads forms at run time builds it.

#include <QFile>
#include <QUiLoader>
#include <QWidget>

namespace orv_test {

// The form, owned by the caller; null, with a warning, on failure.
inline QWidget *load_panel_form()
{
    QUiLoader loader;
    loader.clearPluginPaths();
    loader.addPluginPath(QStringLiteral(ORV_PLUGIN_DIR "/designer"));
    QFile ui(QStringLiteral(ORV_SOURCE_DIR "/tests/widget/fixtures/panel_on_form.ui"));
    if (!ui.open(QIODevice::ReadOnly)) {
        qWarning("%s: %s", qPrintable(ui.fileName()), qPrintable(ui.errorString()));
        return nullptr;
    }
    QWidget *form = loader.load(&ui);
    if (!form)
        qWarning("%s", qPrintable(loader.errorString()));
    return form;
}

} // namespace orv_test
