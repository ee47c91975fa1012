#pragma once
// Q_OrvCtrlPlugin: offers Q_OrvCtrl to Qt Designer and to applications that
// load Designer plug-ins. The widget itself lives in the q_orvctrl library.

#include <QObject>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

class Q_OrvCtrlPlugin : public QObject, public QDesignerCustomWidgetInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QDesignerCustomWidgetInterface")
    Q_INTERFACES(QDesignerCustomWidgetInterface)

public:
    explicit Q_OrvCtrlPlugin(QObject *parent = nullptr);

    QString name() const override;
    QString group() const override;
    QString toolTip() const override;
    QString whatsThis() const override;
    QString includeFile() const override;
    QIcon icon() const override;
    bool isContainer() const override;
    QWidget *createWidget(QWidget *parent) override;
    bool isInitialized() const override;
    void initialize(QDesignerFormEditorInterface *core) override;
    QString domXml() const override;
    QString codeTemplate() const override;

private:
    bool initialized = false;
};
