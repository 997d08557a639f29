/*
 * Shows the publish button, which acts only for the project's owner. Ownership depends on who is
 * signed in, so each change of the account controller rebuilds the button with matching colour,
 * tooltip and click handler.
 */
#include "app/ide/workbench/ide_mode_bar_publish_button.h"

#include "app/account/controller_account.h"
#include "app/core/app_container.h"
#include "app/ide/workbench/ide_toolbar_glyph_label.h"
#include "app/platform/controller_navigator.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_toolbar_segment_button.h"

#include <QHBoxLayout>
#include <QPointer>

namespace orvane {

IdeModeBarPublishButton::IdeModeBarPublishButton(ProjectModel project, bool compact, QWidget *parent)
    : QWidget(parent), m_project(std::move(project)), m_compact(compact)
{
    setObjectName(QStringLiteral("modeBarPublish"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    connect(&appContainer().read<ControllerAccount>(), &ChangeNotifier::changed, this, [this] { rebuild(); });
    rebuild();
}

void IdeModeBarPublishButton::rebuild()
{
    if (m_button) {
        layout()->removeWidget(m_button);
        // Disappears right away, while deleteLater leaves the object alive until control is back
        // in the event loop.
        m_button->hide();
        m_button->deleteLater();
    }
    const std::optional<UserModel> &user = appContainer().read<ControllerAccount>().user();
    // Without a user or a provider the uid is empty, and the next line then treats the viewer as
    // not the owner.
    const QString uid = user && user->userProvider ? user->userProvider->uid : QString();
    const bool owner = !uid.isEmpty() && m_project.isOwner(uid);
    // For others the alpha is 0.4 * 0.8 = 0.32, which dims glyph and label.
    const QColor color = owner ? rgba(OrvaneColors::mutedText) : withAlphaColor(OrvaneColors::mutedText, 0.4 * 0.8);
    auto *content = new IdeToolbarGlyphLabel(QStringLiteral("rocket_launch"),
                                             m_compact ? QString() : QStringLiteral("Publish"), color);
    // Stays empty for anyone but the owner, so the button has nothing to run and its tooltip says
    // whom to ask.
    std::function<void()> tap;
    if (owner) {
        QPointer<IdeModeBarPublishButton> self(this);
        tap = [self] {
            // Navigation starts from this widget, so it must still exist and be on screen when the
            // click arrives.
            if (self && self->isVisible())
                appContainer().read<ControllerNavigator>().goToPublishView(self);
        };
    }
    m_button = new OrvaneToolbarSegmentButton(
        content, tap, owner ? QStringLiteral("Publish & distribute") : QStringLiteral("Ask the owner of this project to publish"),
        QMarginsF(m_compact ? 10 : 12, 8, m_compact ? 10 : 12, 8), false, this);
    m_button->setObjectName(QStringLiteral("modeBarPublishButton"));
    layout()->addWidget(m_button);
    updateGeometry();
}

} // namespace orvane
