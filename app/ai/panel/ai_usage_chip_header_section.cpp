/*
 * Draws the context usage row and, on a click, a popup with the full usage panel. Both the row and
 * the open panel listen to the same usage-chip surface, and each discards its widgets and builds
 * new ones from the state in the assistant's tools core on every notification. A click first asks
 * for fresh usage, then spawns a coroutine that shows the popup; the popup's builder hands its
 * route back to the section. That stored route keeps a second popup from opening and lets the
 * section close the popup when it is destroyed.
 */
#include "app/ai/panel/ai_usage_chip_header_section.h"

#include "app/account/user_role.h"
#include "app/ai/composer_bar/ai_context_usage_panel.h"
#include "app/ai/composer_bar/codebase_index_chip.h"
#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_environment.h"
#include "app/ai/controller/ai_assistant_tools_core.h"
#include "app/ai/controller/ai_surface_notifier.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/ai/markup/conversation_context_helper.h"
#include "app/ai/panel/ai_context_usage_bar_chip.h"
#include "app/core/app_container.h"
#include "app/core/spawn.h"
#include "app/ui/anchored_popup_helper.h"
#include "app/ui/ide_rounded_divider.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_modal_route.h"
#include "app/ui/theme_values.h"
#include "app/workspace/controller_cursor_workspace.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace orvane {
namespace {

// The usage panel, drawn again on every usage-chip notification while open.
class UsageChipPanelHost : public QWidget {
public:
    // The first build runs before the connection is made, so the host has a panel from the start.
    // The connection uses this as its context and ends with the host, which keeps later
    // notifications from reaching a destroyed popup.
    UsageChipPanelHost(ControllerAiAssistant &assistant, OrvaneModalRoute *route)
        : m_assistant(&assistant), m_route(route)
    {
        m_layout = new QVBoxLayout(this);
        m_layout->setContentsMargins(0, 0, 0, 0);
        rebuild();
        connect(&assistant.usageChipSurface(), &ChangeNotifier::changed, this, [this] { rebuild(); });
    }

private:
    void rebuild()
    {
        // A callback of the old panel may be what led here, so it is hidden at once but deleted
        // only when control returns to the event loop. Deletion also takes it out of the layout.
        if (m_panel) {
            m_panel->hide();
            m_panel->deleteLater();
        }
        ControllerAiAssistant &assistant = *m_assistant;
        AiContextUsagePanelInputs inputs;
        const std::optional<AiContextUsageReport> &report = assistant.toolsCore()._usageChipReport;
        // Until a report has been stored, the panel shows the assistant's fallback report instead
        // of staying empty.
        inputs.report = report ? *report : assistant.usagePanelFallbackReport();
        const std::optional<ChatSessionModel> selected = assistant.chat().selectedChat();
        // With no chat selected there is nothing to exclude, so the count is 0.
        inputs.excludedMessageCount = selected ? selected->excludedFromContextMessageIds.size() : 0;
        inputs.hiddenSegmentIds = AiUsageChipHeaderSection::hiddenContextSegmentIds(assistant);
        const QPointer<OrvaneModalRoute> route(m_route);
        // The callbacks capture guarded pointers rather than this: a rebuild or the closing popup
        // can destroy the panel and host around them, and a route that is already gone makes the
        // call a no-op.
        inputs.onClose = [route] {
            if (route)
                route->pop();
        };
        const QPointer<ControllerAiAssistant> controller(m_assistant);
        // Closes the popup first, then starts clearing the exclusions as a spawned task, so the
        // work does not depend on the popup staying alive.
        inputs.onIncludeAll = [route, controller] {
            if (route)
                route->pop();
            if (controller)
                spawn(controller->clearContextExclusions(), QStringLiteral("AiUsageChipHeaderSection.includeAll"));
        };
        m_panel = new AiContextUsagePanel(std::move(inputs), this);
        m_layout->addWidget(m_panel);
    }

    ControllerAiAssistant *m_assistant;
    QPointer<OrvaneModalRoute> m_route;
    QVBoxLayout *m_layout;
    QPointer<AiContextUsagePanel> m_panel;
};

// Both parameters are taken by value because a coroutine may outlive its caller's locals; the
// copies live in its frame until the popup is done.
QCoro::Task<void> usageChipShowPanel(DialogBuilder builder, QPointer<QWidget> anchor)
{
    // The chip can be destroyed between the click and this point, and without an anchor there is
    // nowhere to place the popup.
    if (!anchor)
        co_return;
    AnchoredPopupOptions options;
    options.preferAbove = false;
    QCoro::Task<std::optional<QVariant>> showing =
        AnchoredPopupHelper::show(std::move(builder), anchor.data(), AiUsageChipHeaderSection::panelPopupMaxHeight,
                                  AiUsageChipHeaderSection::panelPopupWidth, options);
    co_await std::move(showing);
}

} // namespace

AiUsageChipHeaderSection::AiUsageChipHeaderSection(ControllerAiAssistant &assistant, QWidget *parent)
    : QWidget(parent), m_assistant(&assistant)
{
    setObjectName(QStringLiteral("AiUsageChipHeaderSection"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    rebuild();
    connect(&assistant.usageChipSurface(), &ChangeNotifier::changed, this, [this] { rebuild(); });
}

// The route is guarded, so this does nothing when no panel was opened or its route has already
// gone. Otherwise the popup closes together with the section it was opened from.
AiUsageChipHeaderSection::~AiUsageChipHeaderSection()
{
    if (m_panelRoute)
        m_panelRoute->pop();
}

// Without a signed-in user the role falls back to member, the restricted case: members do not see
// the "subagents" segment, while other roles get an empty set and see everything.
QSet<QString> AiUsageChipHeaderSection::hiddenContextSegmentIds(const ControllerAiAssistant &assistant)
{
    const std::optional<UserModel> user = assistant.environment().signedInUser();
    const UserRole role = user ? user->userRole : UserRole::member;
    if (role == UserRole::member)
        return {QStringLiteral("subagents")};
    return {};
}

// The two token counts use different formatters: the sent count the precise one, the budget the
// compact one. The percentage is printed as given and not worked out from the counts.
QString AiUsageChipHeaderSection::chipLabel(qint64 percentFull, qint64 sentTokens, qint64 budgetTokens)
{
    return QString::number(percentFull) + QStringLiteral("% · ") +
           ConversationContextHelper::formatTokenCountPrecise(sentTokens) + QStringLiteral(" / ") +
           ConversationContextHelper::_formatCompactNumber(budgetTokens);
}

void AiUsageChipHeaderSection::rebuild()
{
    ++m_builds;
    if (m_content) {
        // A click on the chip may be what notified, and the clicked chip
        // anchors the usage panel: it stays shown until it goes.
        m_layout->removeWidget(m_content);
        m_content->deleteLater();
    }
    m_content = new QWidget(this);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    const AiUsageChipSnapshot snapshot = m_assistant->toolsCore()._usageChipSnapshot;
    AiContextUsageBarChip::Inputs inputs;
    inputs.report = m_assistant->toolsCore()._usageChipReport;
    inputs.percentFull = snapshot.percentFull;
    inputs.label = chipLabel(snapshot.percentFull, snapshot.sentTokens, snapshot.budgetTokens);
    inputs.hiddenSegmentIds = hiddenContextSegmentIds(*m_assistant);
    inputs.onTap = [this] { _openContextUsagePanel(); };
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    m_chip = new AiContextUsageBarChip(std::move(inputs), m_content);
    row->addWidget(m_chip, 1);
    row->addWidget(new CodebaseIndexChip(appContainer().read<ControllerCursorWorkspace>(), m_content));
    column->addLayout(row);
    column->addWidget(new IdeRoundedDivider(rgba(OrvaneColors::hairline), 1.0, 0.0, m_content));
    // The previous label belongs to the content just scheduled for deletion, so the pointer is
    // cleared before the count decides whether a new one is made. With 0 dropped messages
    // droppedLabel() stays null.
    m_dropped = nullptr;
    if (snapshot.droppedMessageCount > 0) {
        m_dropped = new QLabel(QString::number(snapshot.droppedMessageCount) +
                                   QStringLiteral(" older message(s) outside context window"),
                               m_content);
        m_dropped->setTextFormat(Qt::PlainText);
        m_dropped->setFont(orvaneFont(11));
        QPalette pal = m_dropped->palette();
        pal.setColor(QPalette::WindowText, rgba(OrvaneColors::mutedText));
        m_dropped->setPalette(pal);
        column->addWidget(m_dropped);
    }
    m_layout->addWidget(m_content);
}

void AiUsageChipHeaderSection::_openContextUsagePanel()
{
    // While the panel's route is alive further clicks are ignored; the guarded pointer turns null
    // when the route is destroyed, and the next click opens a panel again.
    if (m_panelRoute)
        return;
    // Refreshing may draw the section anew; the chip that was clicked anchors the popup.
    const QPointer<QWidget> anchor(m_chip);
    m_assistant->ensureUsageChipFresh();
    const QPointer<AiUsageChipHeaderSection> self(this);
    // The section may be gone by the time the popup asks for its content, in which case the
    // builder returns null. Otherwise it stores the route before making the host, since the
    // reopening check and the destructor both rely on it.
    DialogBuilder builder = [self](OrvaneModalRoute *route) -> QWidget * {
        if (!self)
            return nullptr;
        self->m_panelRoute = route;
        return new UsageChipPanelHost(*self->m_assistant, route);
    };
    spawn(usageChipShowPanel(std::move(builder), anchor),
          QStringLiteral("AiUsageChipHeaderSection._openContextUsagePanel"));
}

} // namespace orvane
