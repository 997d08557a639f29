/*
 * Shows one toolbar button that either opens or connects Firebase, depending on the account link
 * and on a remembered answer for this project. Construction draws it from the link alone and
 * starts a query; the query's answer, a tap's result and each change of the integrations then lead
 * to rebuild. The coroutines are static and hold the widget through a QPointer, because it can be
 * destroyed while they wait.
 */
#include "app/ide/workbench/ide_mode_bar_firebase_button.h"

#include "app/core/app_container.h"
#include "app/core/spawn.h"
#include "app/firebase/integrations/controller_integration.h"
#include "app/firebase/integrations/firebase_toolbar_action_helper.h"
#include "app/ide/workbench/ide_toolbar_glyph_label.h"
#include "app/ui/orvane_toolbar_segment_button.h"

#include <QHBoxLayout>

namespace orvane {

IdeModeBarFirebaseButton::IdeModeBarFirebaseButton(ProjectModel project, bool compact, QWidget *parent)
    : QWidget(parent), m_project(std::move(project)), m_compact(compact)
{
    setObjectName(QStringLiteral("modeBarFirebase"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    ControllerIntegration &integrations = appContainer().read<ControllerIntegration>();
    // Records the starting state, so that followLink can tell a link that went away from one that
    // was never there.
    m_wasLinked = integrations.hasLinkedFirebase();
    connect(&integrations, &ChangeNotifier::changed, this, [this] { followLink(); });
    rebuild();
    spawn(askConnected(QPointer<IdeModeBarFirebaseButton>(this), m_project.uid),
          QStringLiteral("IdeModeBarFirebaseButton.askConnected"));
}

bool IdeModeBarFirebaseButton::shownConnected() const
{
    return appContainer().read<ControllerIntegration>().hasLinkedFirebase() || m_connected;
}

QCoro::Task<void> IdeModeBarFirebaseButton::askConnected(QPointer<IdeModeBarFirebaseButton> self, QString projectId)
{
    ++self->m_queries;
    QCoro::Task<bool> asking = FirebaseToolbarActionHelper::isConnected(projectId);
    const bool connected = co_await std::move(asking);
    // The widget may have gone during the wait, so no member may be touched before this check.
    if (!self)
        co_return;
    self->m_connected = connected;
    self->rebuild();
}

QCoro::Task<void> IdeModeBarFirebaseButton::tap(QPointer<IdeModeBarFirebaseButton> self)
{
    const ProjectModel &project = self->m_project;
    // Gathers the project's values before the wait; a project without a local path passes an empty
    // string.
    const ToolchainOpenProject open{project.uid, project.name, project.localDiskPath.value_or(QString()), project.typeId};
    QCoro::Task<bool> tapping = FirebaseToolbarActionHelper::handleTap(QPointer<QWidget>(self.data()), open);
    const bool connected = co_await std::move(tapping);
    if (!self)
        co_return;
    self->m_connected = connected;
    self->rebuild();
}

void IdeModeBarFirebaseButton::followLink()
{
    const bool linked = appContainer().read<ControllerIntegration>().hasLinkedFirebase();
    // Unlinked elsewhere: what was known connected is no longer, without asking again.
    if (m_wasLinked && !linked && m_connected)
        m_connected = false;
    // Updated after the comparison above, which needs the previous value. Going from linked to
    // unlinked with m_connected true clears the answer, and the button goes back to "Connect
    // Firebase".
    m_wasLinked = linked;
    rebuild();
}

void IdeModeBarFirebaseButton::rebuild()
{
    if (m_button) {
        layout()->removeWidget(m_button);
        // Hidden at once but deleted later: a tap that finishes without waiting gets here from
        // inside the old button's own click.
        m_button->hide();
        m_button->deleteLater();
    }
    const bool shown = shownConnected();
    auto *content = new IdeToolbarGlyphLabel(shown ? QStringLiteral("open_in_new") : QStringLiteral("local_fire_department"),
                                             m_compact ? QString() : QStringLiteral("Firebase"),
                                             QColor::fromRgba(firebaseColor));
    // The click handler holds a QPointer and starts tap only while the widget still exists.
    QPointer<IdeModeBarFirebaseButton> self(this);
    m_button = new OrvaneToolbarSegmentButton(
        content,
        [self] {
            if (self)
                spawn(tap(self), QStringLiteral("IdeModeBarFirebaseButton.tap"));
        },
        shown ? QStringLiteral("Open Firebase console") : QStringLiteral("Connect Firebase"),
        QMarginsF(m_compact ? 10 : 12, 8, m_compact ? 10 : 12, 8), false, this);
    m_button->setObjectName(QStringLiteral("modeBarFirebaseButton"));
    layout()->addWidget(m_button);
    updateGeometry();
}

} // namespace orvane
