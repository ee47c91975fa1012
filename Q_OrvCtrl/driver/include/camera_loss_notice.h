#pragma once
// The driver's word that it took its camera for lost and let go of it.
// A QObject of its own: the driver's meta-object keeps exactly its one
// signal and one slot. Emitted on the GUI thread, by the driver only.

#include "q_orvdriver_export.h"

#include <QObject>
#include <QString>

class Q_ORVDRIVER_EXPORT CameraLossNotice : public QObject
{
    Q_OBJECT

signals:
    // `camera` names the camera as the provider lists it; `reason` says how
    // the loss showed.
    void sig_camera_lost(const QString &camera, const QString &reason);
};
