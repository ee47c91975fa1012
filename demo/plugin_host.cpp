/*
 * Locates a Designer plug-in library on disk, loads it and makes widgets from it. The list built
 * by search_dirs is meant for load_from, which hands each candidate file to load_file until one
 * succeeds. load_file stores the matching interface, and create_widget works on that stored
 * pointer, so a load has to succeed first. A failing load_file leaves the pointer null and its
 * reason in m_error.
 */
#include "plugin_host.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QLibrary>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

namespace {

const QString kDesignerIid = QStringLiteral("org.qt-project.Qt.QDesignerCustomWidgetInterface");
const QString kDesignerCollectionIid =
    QStringLiteral("org.qt-project.Qt.QDesignerCustomWidgetCollectionInterface");
const QString kPluginBaseName = QStringLiteral("q_orvctrlplugin");

QDesignerCustomWidgetInterface *find_widget(QObject *instance, const QString &widget_name)
{
    // An instance that is a collection is judged by its members alone; without a match the
    // single-widget cast below is not tried.
    if (auto *collection = qobject_cast<QDesignerCustomWidgetCollectionInterface *>(instance)) {
        const QList<QDesignerCustomWidgetInterface *> widgets = collection->customWidgets();
        for (QDesignerCustomWidgetInterface *widget : widgets) {
            if (widget->name() == widget_name)
                return widget;
        }
        return nullptr;
    }
    auto *widget = qobject_cast<QDesignerCustomWidgetInterface *>(instance);
    return widget && widget->name() == widget_name ? widget : nullptr;
}

} // namespace

QStringList PluginHost::search_dirs(const QString &app_dir, const QString &installed_dir)
{
    QStringList dirs{app_dir + QStringLiteral("/../plugins/designer")};
    // With app_dir "/opt/demo/bin", an installed_dir of "../designer" becomes
    // "/opt/demo/bin/../designer", which the loop below cleans to "/opt/demo/designer".
    if (!installed_dir.isEmpty())
        dirs << (QDir::isAbsolutePath(installed_dir) ? installed_dir
                                                      : app_dir + QLatin1Char('/') + installed_dir);
    const QStringList library_paths = QCoreApplication::libraryPaths();
    for (const QString &path : library_paths)
        dirs << path + QStringLiteral("/designer");

    QStringList unique;
    for (const QString &dir : qAsConst(dirs)) {
        // Cleaning comes before the comparison so that two spellings of one path count as a
        // duplicate. The first occurrence stays, which keeps the search order.
        const QString clean = QDir::cleanPath(dir);
        if (!unique.contains(clean))
            unique << clean;
    }
    return unique;
}

bool PluginHost::load_file(const QString &file, const QString &widget_name)
{
    m_widget_interface = nullptr;
    m_loader.setFileName(file);
    // The metadata is readable without loading the library, so a file with the wrong IID is turned
    // away before any of its code runs.
    const QString iid = m_loader.metaData().value(QStringLiteral("IID")).toString();
    if (iid.isEmpty()) {
        m_error = QStringLiteral("%1: not a Qt plug-in (%2)").arg(file, m_loader.errorString());
        return false;
    }
    if (iid != kDesignerIid && iid != kDesignerCollectionIid) {
        m_error = QStringLiteral("%1: not a Qt Designer plug-in (IID %2)").arg(file, iid);
        return false;
    }
    QObject *instance = m_loader.instance();
    if (!instance) {
        m_error = QStringLiteral("%1: cannot be loaded: %2").arg(file, m_loader.errorString());
        return false;
    }
    m_widget_interface = find_widget(instance, widget_name);
    if (!m_widget_interface) {
        m_error = QStringLiteral("%1: offers no widget %2").arg(file, widget_name);
        return false;
    }
    m_error.clear();
    return true;
}

bool PluginHost::load_from(const QStringList &dirs, const QString &widget_name)
{
    QStringList failures;
    for (const QString &dir : dirs) {
        const QFileInfoList entries = QDir(dir).entryInfoList(QDir::Files, QDir::Name);
        for (const QFileInfo &entry : entries) {
            // A substring match accepts platform prefixes and suffixes, such as
            // libq_orvctrlplugin.so; isLibrary judges by the file name's suffix only.
            if (!entry.fileName().contains(kPluginBaseName) || !QLibrary::isLibrary(entry.filePath()))
                continue;
            if (load_file(entry.filePath(), widget_name))
                return true;
            // The next load_file overwrites m_error, so each reason is collected here for the
            // joined report.
            failures << m_error;
        }
    }
    m_error = failures.isEmpty()
                  ? QStringLiteral("no %1 plug-in in %2").arg(kPluginBaseName, dirs.join(QStringLiteral(", ")))
                  : failures.join(QStringLiteral("; "));
    return false;
}

QWidget *PluginHost::create_widget(QWidget *parent)
{
    if (!m_widget_interface)
        return nullptr;
    // Designer hands its form editor core here; this plug-in does not use it.
    if (!m_widget_interface->isInitialized())
        m_widget_interface->initialize(nullptr);
    return m_widget_interface->createWidget(parent);
}
