#pragma once
// The camera side of a panel as a host and an operator read it: the info
// line, the open button, and camera_status() by name.

#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QString>
#include <QVariantMap>
#include <QWidget>

namespace panel {

inline QString info_text(QWidget *w)
{
    return w->findChild<QLabel *>(QStringLiteral("label_test_info"))->text();
}

inline bool open_button_down(QWidget *w)
{
    return w->findChild<QPushButton *>(QStringLiteral("pushButton_cam_open"))->isChecked();
}

inline QVariantMap camera_status(QWidget *w)
{
    QVariantMap map;
    QMetaObject::invokeMethod(w, "camera_status", Qt::DirectConnection, Q_RETURN_ARG(QVariantMap, map));
    return map;
}

inline QString camera_state(QWidget *w)
{
    return camera_status(w).value(QStringLiteral("state")).toString();
}

} // namespace panel
