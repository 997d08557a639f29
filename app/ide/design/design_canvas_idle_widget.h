#pragma once

#include "app/core/clock.h"
#include "app/toolchain/hosted_preview_error_location.h"

#include <QDateTime>
#include <QList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace orvane {

class DesignCanvasProject;

// The canvas while no preview shows: the prompt to press Play, the wait of a
// cloud build with its countdown, or the failure with its error locations and
// the request to the assistant to fix it.
class DesignCanvasIdleWidget : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        QString message;
        bool failed = false;
        bool building = false;
        bool waitingForMachine = false;
        std::optional<QDateTime> buildStartedAt;
        QList<HostedPreviewErrorLocation> locations;
        // The error's places are links to them; "Fix it now" asks the
        // assistant. Both need the project's actions.
        bool opensLocations = false;
        bool offersFix = false;
    };
    static constexpr int maxLocationLinks = 5;

    explicit DesignCanvasIdleWidget(QWidget *parent = nullptr);

    // The project's actions are not owned and outlive the screen; none: no
    // links and no button.
    void setInputs(Inputs inputs, DesignCanvasProject *project = nullptr);
    // What the screen reads, top to bottom (title, body and status line while
    // building; the prompt, links and button otherwise).
    QStringList shownTexts() const;
    QList<QPushButton *> locationLinks() const { return m_links; }
    QPushButton *fixButton() const { return m_fix; }

private:
    void rebuild();
    void tick();
    QCoro::Task<void> pressFix();

    Inputs m_inputs;
    DesignCanvasProject *m_project = nullptr;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_column = nullptr;
    QList<QPushButton *> m_links;
    QPushButton *m_fix = nullptr;
    QLabel *m_status = nullptr;
    TimerHandle m_ticker;
    bool m_busy = false;
};

} // namespace orvane
