#pragma once

#include <QWidget>

namespace orvane {

class LoadingWidget;

// "/MaintenanceView": shown while the back end is in maintenance; restarts
// the start-up sequence once when maintenance is switched off.
class LoadingMaintenanceView : public QWidget {
    Q_OBJECT
public:
    static inline const QString kMessage =
        QStringLiteral("Orvane Vivodur is under maintenance.\nPlease check back soon.");

    explicit LoadingMaintenanceView(QWidget *parent = nullptr);
    bool restartRequested() const { return _restartRequested; }
    LoadingWidget *message() const { return m_message; }

private:
    LoadingWidget *m_message;
    bool _restartRequested = false;
};

} // namespace orvane
