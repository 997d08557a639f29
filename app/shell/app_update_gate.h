#pragma once

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

namespace orvane {

// The root layer around the application view. It brings the update
// requirement up once start-up is ready and puts the outdated-version screen
// in place of whatever is shown as soon as an update is required, except on
// the first view, which routes by itself. It draws nothing: it shows its
// child.
class AppUpdateGate : public QWidget {
    Q_OBJECT
public:
    // Takes `child` over and fills itself with it.
    explicit AppUpdateGate(QWidget *child, QWidget *parent = nullptr);

    QWidget *child() const { return m_child; }
    bool bootstrapStarted() const { return m_bootstrapStarted; }
    bool changelogCheckStarted() const { return m_changelogCheckStarted; }

private:
    QCoro::Task<void> _bootstrap();
    QCoro::Task<void> _refreshAfterConfigChange();
    void _maybeForceUpdateScreen();
    // Once per process, after an update: the installed version's notes.
    QCoro::Task<void> _maybeShowChangelog();

    QPointer<QWidget> m_child;
    bool m_bootstrapStarted = false;
    bool m_changelogCheckStarted = false;
};

} // namespace orvane
