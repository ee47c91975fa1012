#pragma once
// A main window made in Qt Designer that carries the Q_OrvCtrl panel.

#include <QMainWindow>
#include <QPoint>
#include <QString>
#include <QVariantList>
#include <memory>

namespace Ui {
class PanelWindow;
}

class PanelWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit PanelWindow(QWidget *parent = nullptr);
    ~PanelWindow() override;

private:
    void show_mouse_position(QPoint pt);
    void show_search_result(bool found, const QVariantList &matches);
    void show_camera_state(const QString &state);

    std::unique_ptr<Ui::PanelWindow> ui;
};
