/*
 * Shows a support button that opens the support view for one project and marks unread replies with
 * a colour and a small dot. The dot is a sibling laid over the button, not part of its layout, so
 * it is placed by hand. Each change of the support controller runs showUnread, which makes or
 * drops the dot and then calls placeDot; a resize calls placeDot alone.
 */
#include "app/ide/workbench/ide_mode_bar_support_button.h"

#include "app/core/app_container.h"
#include "app/core/spawn.h"
#include "app/ide/workbench/ide_toolbar_glyph_label.h"
#include "app/platform/controller_navigator.h"
#include "app/support/controller_support.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_toolbar_segment_button.h"
#include "app/ui/support_unread_badge_dot.h"

#include <QHBoxLayout>
#include <QPointer>

namespace orvane {

IdeModeBarSupportButton::IdeModeBarSupportButton(ProjectModel project, bool compact, QWidget *parent)
    : QWidget(parent), m_project(std::move(project)), m_compact(compact)
{
    setObjectName(QStringLiteral("modeBarSupport"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_content = new IdeToolbarGlyphLabel(QStringLiteral("support_agent"),
                                         m_compact ? QString() : QStringLiteral("Support"),
                                         rgba(OrvaneColors::mutedText));
    QPointer<IdeModeBarSupportButton> self(this);
    // The id is copied into the callback, so the press needs the guarded pointer only for the
    // widget itself.
    const QString projectId = m_project.uid;
    m_button = new OrvaneToolbarSegmentButton(
        m_content,
        [self, projectId] {
            if (self)
                spawn(appContainer().read<ControllerNavigator>().openSupportView(self, std::nullopt, projectId),
                      QStringLiteral("IdeModeBarSupportButton.openSupportView"));
        },
        QStringLiteral("Support"), QMarginsF(m_compact ? 10 : 12, 8, m_compact ? 10 : 12, 8), false, this);
    m_button->setObjectName(QStringLiteral("modeBarSupportButton"));
    row->addWidget(m_button);
    connect(&appContainer().read<ControllerSupport>(), &ChangeNotifier::changed, this, [this] { showUnread(); });
    // The first call sets the state that was already there before the connection; it needs
    // m_content, so it comes after the row is built.
    showUnread();
}

void IdeModeBarSupportButton::showUnread()
{
    // Only the colour and the dot follow what is unread; the button stays.
    const bool unread = appContainer().read<ControllerSupport>().hasSupportUnread();
    m_content->setColor(rgba(unread ? OrvaneColors::accent : OrvaneColors::mutedText));
    if (unread && !m_dot) {
        m_dot = new SupportUnreadBadgeDot(dotSize, QColor::fromRgba(0xFF1A1A26), this);
        m_dot->setObjectName(QStringLiteral("modeBarSupportDot"));
        // Presses on the dot go through to the button beneath it.
        m_dot->setAttribute(Qt::WA_TransparentForMouseEvents);
    } else if (!unread && m_dot) {
        // Hidden at once because deleteLater waits for the event loop; the cleared pointer lets
        // the next unread reply make a new dot.
        m_dot->hide();
        m_dot->deleteLater();
        m_dot = nullptr;
    }
    placeDot();
}

void IdeModeBarSupportButton::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeDot();
}

void IdeModeBarSupportButton::placeDot()
{
    if (!m_dot)
        return;
    // At width 100 in compact form the dot starts at 100 - 4 - 7 = 89, which leaves 4 free on its
    // right.
    m_dot->setGeometry(width() - dotRightInset() - dotSize, dotTop, dotSize, dotSize);
    m_dot->raise();
    m_dot->show();
}

} // namespace orvane
