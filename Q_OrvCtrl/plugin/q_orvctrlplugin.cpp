/*
 * Describes the Q_OrvCtrl widget to Qt Designer and creates it on request. The class name in
 * name() and domXml() and the header in includeFile() must match the real widget, since forms and
 * the code generated from them refer to it that way. The descriptive texts and the icon are left
 * empty.
 */
#include "q_orvctrlplugin.h"

#include "q_orvctrl.h"

#include <QIcon>

Q_OrvCtrlPlugin::Q_OrvCtrlPlugin(QObject *parent)
    : QObject(parent)
{
}

QString Q_OrvCtrlPlugin::name() const
{
    return QStringLiteral("Q_OrvCtrl");
}

QString Q_OrvCtrlPlugin::group() const
{
    return QLatin1String("");
}

QString Q_OrvCtrlPlugin::toolTip() const
{
    return QLatin1String("");
}

QString Q_OrvCtrlPlugin::whatsThis() const
{
    return QLatin1String("");
}

QString Q_OrvCtrlPlugin::includeFile() const
{
    return QStringLiteral("q_orvctrl.h");
}

QIcon Q_OrvCtrlPlugin::icon() const
{
    return QIcon();
}

bool Q_OrvCtrlPlugin::isContainer() const
{
    // False tells Designer not to accept other widgets dropped inside this one.
    return false;
}

QWidget *Q_OrvCtrlPlugin::createWidget(QWidget *parent)
{
    // The parent passed in owns the new widget; the plug-in keeps no pointer to it.
    return new Q_OrvCtrl(parent);
}

bool Q_OrvCtrlPlugin::isInitialized() const
{
    return initialized;
}

void Q_OrvCtrlPlugin::initialize(QDesignerFormEditorInterface *)
{
    // Repeated calls change nothing; only the flag is kept.
    if (initialized)
        return;
    initialized = true;
}

// The size of the panel's own form, so that a panel dropped on a form
// shows all of it.
QString Q_OrvCtrlPlugin::domXml() const
{
    return QStringLiteral("<widget class=\"Q_OrvCtrl\" name=\"q_OrvCtrl\">\n"
                          " <property name=\"geometry\">\n"
                          "  <rect>\n"
                          "   <x>0</x>\n"
                          "   <y>0</y>\n"
                          "   <width>965</width>\n"
                          "   <height>495</height>\n"
                          "  </rect>\n"
                          " </property>\n"
                          "</widget>\n");
}

QString Q_OrvCtrlPlugin::codeTemplate() const
{
    return QString();
}
