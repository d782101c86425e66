#pragma once

#include <QObject>
#include <QTimer>
#include <QtGlobal>

#include "core/Global.h"

// A run whose stop went astray is ended rather than hanging the test: past `steps` steps, from
// the run's event pump, while `owner` lives.
inline void StopRunawayRuns(QObject& owner, StepNumber steps = 100000) {
    auto* watchdog = new QTimer(&owner);
    watchdog->setInterval(0);
    QObject::connect(watchdog, &QTimer::timeout, watchdog, [steps] {
        if (!Sim.Stopped && Sim.StepCount > steps) {
            Sim.Stopped = true;
            qWarning("a run did not stop");
        }
    });
    watchdog->start();
}
