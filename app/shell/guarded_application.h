#pragma once

#include <QApplication>

namespace orvane {

// Qt cannot carry an exception through its event loop: anything an event
// handler throws is caught here and reported (the framework error path once
// crash reporting is installed, the guarded zone before).
class GuardedApplication : public QApplication {
    Q_OBJECT
public:
    GuardedApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace orvane
