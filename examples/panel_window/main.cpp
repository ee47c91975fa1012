// Shows the Designer form that carries the panel. The panel keeps its files in
// "setting" beside this executable (create the directory to save settings).
//
//   panel_window [--quit-after <ms>]   the option ends scripted runs

#include "panel_window.h"

#include <QApplication>
#include <QStringList>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    const int quit_index = args.indexOf(QStringLiteral("--quit-after"));
    if (quit_index > 0 && quit_index + 1 < args.size())
        QTimer::singleShot(args.at(quit_index + 1).toInt(), &app, &QCoreApplication::quit);

    PanelWindow window;
    window.show();
    return app.exec();
}
