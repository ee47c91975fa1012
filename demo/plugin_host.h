#pragma once
// Loads the Q_OrvCtrl Designer plug-in the way Qt Designer does: QPluginLoader
// on the library file, the custom-widget interface (or a collection of them)
// through qobject_cast, then createWidget.

#include <QPluginLoader>
#include <QString>
#include <QStringList>

class QDesignerCustomWidgetInterface;
class QWidget;

class PluginHost
{
public:
    PluginHost() = default;
    PluginHost(const PluginHost &) = delete;
    PluginHost &operator=(const PluginHost &) = delete;

    // Directories searched for the plug-in, in order: the build tree's
    // plugins/designer beside the executable's bin/, `installed_dir` (the
    // directory the install put it into; relative to `app_dir` unless
    // absolute; empty to skip), then designer/ under each of Qt's library
    // paths (QT_PLUGIN_PATH and Qt's own plug-in directory), as Designer
    // searches them.
    static QStringList search_dirs(const QString &app_dir, const QString &installed_dir);

    // Loads `file` and finds the interface whose name() is `widget_name`.
    bool load_file(const QString &file, const QString &widget_name);
    // Tries every plug-in file named like q_orvctrlplugin in `dirs`; the
    // first one that offers `widget_name` is kept.
    bool load_from(const QStringList &dirs, const QString &widget_name);

    // A new widget from the loaded plug-in, initialising the plug-in first
    // as Designer does. Null when nothing is loaded.
    QWidget *create_widget(QWidget *parent);

    QString file_name() const { return m_loader.fileName(); }
    // Why the last load failed.
    QString error() const { return m_error; }

private:
    QPluginLoader m_loader;
    QDesignerCustomWidgetInterface *m_widget_interface = nullptr;
    QString m_error;
};
