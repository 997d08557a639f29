#pragma once

#include "app/core/clock.h"
#include "app/project/project_model.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QStackedLayout;

namespace orvane {

class CloudSyncViewPort;
class OrvaneToolbarSegmentButton;

// The look of the version chip for one state of the version history.
struct CloudSyncToolbarChipState {
    enum class Mark { busy, cloudOff, save, cloudDone };

    bool hasChanges = false;
    bool isBusy = false;
    std::optional<QString> busyLabel;
    std::optional<QString> lastError;
    bool viewOnly = false;

    QString label() const;
    QString tooltip() const;
    Mark mark() const;
    QColor glyphColor() const;
    QColor labelColor() const;
};

// The version chip of the editor toolbar: whether the open project has
// unsaved changes, whether a save runs or failed; a tap opens the save
// dialog. It also tells the version history about local edits and asks it
// for a refresh after local writes.
class CloudSyncToolbarWidget : public QWidget {
    Q_OBJECT
public:
    // Files may appear on disk from another program while this window keeps
    // the focus, and nothing reports them: the chip asks the history this
    // often while it shows in the active window.
    static constexpr qint64 kOutsideChangePollMs = 10000;

    using Opener = std::function<QCoro::Task<void>(QWidget *context, ProjectModel project)>;

    // Without an opener the chip opens the save dialog.
    CloudSyncToolbarWidget(const ProjectModel &project, bool slotCompact, CloudSyncViewPort *port = nullptr,
                           Opener opener = {}, QWidget *parent = nullptr);
    ~CloudSyncToolbarWidget() override;

    const CloudSyncToolbarChipState &chipState() const { return m_state; }
    // Null while no user is signed in.
    OrvaneToolbarSegmentButton *chip() const { return m_chip; }
    QString labelText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool event(QEvent *event) override;

private:
    void rebuild();
    void watchUnsavedEdits();
    void watchLocalWrites();
    void pollForOutsideChanges();
    void _openSavePopup();

    ProjectModel m_project;
    bool m_slotCompact;
    QPointer<CloudSyncViewPort> m_port;
    Opener m_opener;
    CloudSyncToolbarChipState m_state;
    OrvaneToolbarSegmentButton *m_chip = nullptr;
    QLabel *m_label = nullptr;
    bool m_lastUnsaved = false;
    qint64 m_lastWriteCounter = 0;
    TimerHandle m_outsideChangePoll;
};

} // namespace orvane
