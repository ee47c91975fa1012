#pragma once
// Whether the windowing platform the demo would start on has a display to
// show on. Without one, Qt ends the process with an abort; the demo says
// instead how to run it.

#include <QString>
#include <QStringList>

// False, with the explanation for the operator in `message`, when the
// platform named by -platform or QT_QPA_PLATFORM (or Qt's default) needs an
// X or Wayland display and the environment names none.
bool display_available(const QStringList &arguments, QString &message);
