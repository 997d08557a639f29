/*
 * Draws the version chip from a snapshot of the port's state and feeds local edits and writes back
 * to the port. Each changed signal first checks for newly unsaved edits and then rebuilds the
 * whole chip; the chip state's methods turn the snapshot into text, mark and colours. Refreshes
 * are requested when the write counter moves, when the window is activated and by a timer, and
 * each of these paths holds back while the port applies a git write. A tap runs the opener, by
 * default the save dialog.
 */
#include "app/project/version/cloud_sync_toolbar_widget.h"

#include "app/core/after_frame.h"
#include "app/core/spawn.h"
#include "app/project/project_open_access.h"
#include "app/project/version/cloud_sync_view_port.h"
#include "app/project/version/project_cloud_sync_dialog.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_icons.h"
#include "app/ui/orvane_shimmer.h"
#include "app/ui/orvane_toolbar_segment_button.h"

#include <QHBoxLayout>
#include <QLabel>

namespace orvane {

namespace {

constexpr QRgb kChipGreen = 0xFF3FB950;
constexpr QRgb kChipOrange = 0xFFF7951F;
constexpr QRgb kChipRed = 0xFFEF4444;
constexpr QRgb kChipLightGrey = 0xFFD5D2D0;

// The save dialog over the chip's own port.
CloudSyncToolbarWidget::Opener saveDialogOpener(CloudSyncViewPort *port)
{
    // The opener holds a guarded pointer because it is kept and called later; if the chip's port
    // has gone by then, the app's port takes its place.
    QPointer<CloudSyncViewPort> guarded(port);
    return [guarded](QWidget *context, ProjectModel project) {
        return showProjectCloudSyncDialog(context, project, guarded ? guarded.data() : CloudSyncViewPort::app());
    };
}

} // namespace

// An error outranks a running save here, while mark() and tooltip() test for busy before the
// error. With both set, the text reads "Save failed" next to the busy mark.
QString CloudSyncToolbarChipState::label() const
{
    if (lastError)
        return QStringLiteral("Save failed");
    if (!isBusy)
        return hasChanges ? QStringLiteral("Save") : QStringLiteral("Saved");
    return QStringLiteral("Saving…");
}

// View-only comes first because the chip then has no tap action, and the other texts, apart from
// an error, invite a tap.
QString CloudSyncToolbarChipState::tooltip() const
{
    if (viewOnly)
        return QStringLiteral("View-only — saving disabled");
    if (isBusy)
        return busyLabel.value_or(QStringLiteral("Saving…")) + QStringLiteral(" — tap to open");
    if (lastError)
        return *lastError;
    if (hasChanges)
        return QStringLiteral("Unsaved changes — tap to open Save");
    return QStringLiteral("All saved — tap to open Save");
}

CloudSyncToolbarChipState::Mark CloudSyncToolbarChipState::mark() const
{
    if (isBusy)
        return Mark::busy;
    if (lastError)
        return Mark::cloudOff;
    if (hasChanges)
        return Mark::save;
    return Mark::cloudDone;
}

QColor CloudSyncToolbarChipState::glyphColor() const
{
    if (lastError)
        return rgba(kChipRed);
    if (isBusy || hasChanges)
        return rgba(kChipOrange);
    return rgba(kChipGreen);
}

// Orange is kept for changes waiting to be saved; the text stays grey both while saving and when
// all is saved.
QColor CloudSyncToolbarChipState::labelColor() const
{
    if (lastError)
        return rgba(kChipRed);
    if (!isBusy && hasChanges)
        return rgba(kChipOrange);
    return rgba(kChipLightGrey);
}

// The default opener is built from m_port, which works because m_port is declared before m_opener
// and so is initialised first.
CloudSyncToolbarWidget::CloudSyncToolbarWidget(const ProjectModel &project, bool slotCompact, CloudSyncViewPort *port,
                                               Opener opener, QWidget *parent)
    : QWidget(parent), m_project(project), m_slotCompact(slotCompact), m_port(port ? port : CloudSyncViewPort::app()),
      m_opener(opener ? std::move(opener) : saveDialogOpener(m_port))
{
    setObjectName(QStringLiteral("cloudSyncToolbar"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Both starting values are read before the signals are connected, so the watchers react to
    // later changes and not to the state found here.
    m_lastUnsaved = m_port->hasVisibleUnsavedEdits();
    m_lastWriteCounter = m_port->localWriteCounter();
    connect(m_port, &CloudSyncViewPort::changed, this, [this] {
        watchUnsavedEdits();
        rebuild();
    });
    connect(m_port, &CloudSyncViewPort::localWriteCounterChanged, this, [this] { watchLocalWrites(); });
    // Edits that were already unsaved at construction make no change from false to true for
    // watchUnsavedEdits, so they are reported here.
    afterFrame(this, [this] {
        if (m_port && m_port->hasVisibleUnsavedEdits())
            m_port->noteLocalEdits();
    });
    m_outsideChangePoll = Clock::instance().periodic(kOutsideChangePollMs, this,
                                                     [this](const TimerHandle &) { pollForOutsideChanges(); });
    rebuild();
}

CloudSyncToolbarWidget::~CloudSyncToolbarWidget() { m_outsideChangePoll.cancel(); }

// A tick does nothing while the chip is hidden, its window is inactive, or the port is already
// refreshing or applying a git write.
void CloudSyncToolbarWidget::pollForOutsideChanges()
{
    if (m_port && isVisible() && isActiveWindow() && !m_port->isApplyingGitWrite() && !m_port->isRefreshing())
        m_port->scheduleRefresh();
}

QString CloudSyncToolbarWidget::labelText() const
{
    return m_label ? m_label->text() : QString();
}

QSize CloudSyncToolbarWidget::sizeHint() const
{
    return m_chip ? m_chip->sizeHint() : QSize(0, 0);
}

bool CloudSyncToolbarWidget::event(QEvent *event)
{
    // Files may have changed on disk while another program had the focus;
    // nothing else tells the history of them.
    if (event->type() == QEvent::WindowActivate && m_port && !m_port->isApplyingGitWrite())
        m_port->scheduleRefresh();
    return QWidget::event(event);
}

// Reports just the step from no unsaved edits to some. For the readings false, true, true, false,
// true, noteLocalEdits is called twice.
void CloudSyncToolbarWidget::watchUnsavedEdits()
{
    const bool unsaved = m_port->hasVisibleUnsavedEdits();
    if (unsaved && !m_lastUnsaved)
        m_port->noteLocalEdits();
    m_lastUnsaved = unsaved;
}

void CloudSyncToolbarWidget::watchLocalWrites()
{
    const qint64 counter = m_port->localWriteCounter();
    if (counter == m_lastWriteCounter)
        return;
    // The count is stored even during a git write, so those writes do not cause a refresh when the
    // next signal comes.
    m_lastWriteCounter = counter;
    if (!m_port->isApplyingGitWrite())
        m_port->scheduleRefresh();
}

void CloudSyncToolbarWidget::rebuild()
{
    if (m_chip) {
        m_chip->hide();
        // deleteLater keeps the old chip alive until control returns to the event loop, so a
        // rebuild set off from its own tap does not destroy it in mid-call. Hiding it takes it off
        // the screen at once.
        m_chip->deleteLater();
        m_chip = nullptr;
        m_label = nullptr;
    }
    const std::optional<QString> userId = m_port->userId();
    // Without a signed-in user there is no chip, and sizeHint falls to 0 by 0.
    if (!userId) {
        updateGeometry();
        return;
    }
    m_state.hasChanges = m_port->hasVisibleUnsavedEdits() || m_port->hasLocalEdits();
    m_state.isBusy = m_port->isBusy();
    m_state.busyLabel = m_port->busyLabel();
    m_state.lastError = m_port->lastError();
    m_state.viewOnly = !projectCanInitiateCloudSync(userId, m_port->openedAsSupport(), m_project);

    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    if (m_state.mark() == CloudSyncToolbarChipState::Mark::busy) {
        auto *busy = new OrvaneBusyMark(16, content);
        busy->setObjectName(QStringLiteral("chipBusyMark"));
        busy->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(busy);
    } else {
        // Indexed by the value of Mark, so the order must match the enum: cloudOff is 1 and gives
        // cloud_off. Slot 0 belongs to busy, which the branch above handles.
        static const char *const names[] = {"", "cloud_off", "save", "cloud_done"};
        const QString name = QLatin1String(names[int(m_state.mark())]);
        auto *glyph = new QLabel(content);
        glyph->setObjectName(QStringLiteral("chipGlyph"));
        glyph->setProperty("iconName", name);
        glyph->setPixmap(OrvaneIcons::pixmap(name, 16, m_state.glyphColor(), devicePixelRatioF()));
        glyph->setFixedSize(16, 16);
        row->addWidget(glyph);
    }
    m_label = new QLabel(m_state.label(), content);
    m_label->setObjectName(QStringLiteral("chipLabel"));
    m_label->setTextFormat(Qt::PlainText);
    QFont font = m_label->font();
    font.setPixelSize(12);
    font.setWeight(QFont::DemiBold);
    m_label->setFont(font);
    m_label->setStyleSheet(QStringLiteral("color: %1;").arg(m_state.labelColor().name(QColor::HexArgb)));
    row->addWidget(m_label);
    // A compact slot hides the text but keeps the label, so labelText still returns it.
    m_label->setVisible(!m_slotCompact);

    const double side = m_slotCompact ? 10 : 12;
    // Left empty for a view-only user; the chip still shows its state and tooltip.
    std::function<void()> tap;
    if (!m_state.viewOnly)
        tap = [this] { _openSavePopup(); };
    m_chip = new OrvaneToolbarSegmentButton(content, tap, m_state.tooltip(), QMarginsF(side, 8, side, 8), false, this);
    m_chip->setObjectName(QStringLiteral("cloudSyncChip"));
    layout()->addWidget(m_chip);
    updateGeometry();
}

void CloudSyncToolbarWidget::_openSavePopup()
{
    if (!isVisible())
        return;
    spawn(m_opener(window(), m_project), QStringLiteral("CloudSyncToolbarWidget._openSavePopup"));
}

} // namespace orvane
