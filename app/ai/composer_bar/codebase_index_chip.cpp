/*
 * Paints the index percentage as a small ring with text, and opens the index panel on a left
 * click. Each change notice from the workspace leads to refresh(), which renews the tooltip and
 * schedules a repaint; the paint code then reads percentage and phase straight from the workspace.
 * A click builds the panel inside a modal route, and m_panel tracks it until the dialog ends,
 * which keeps a second one from opening meanwhile. The workspace is held by reference, so it must
 * outlive the chip.
 */
#include "app/ai/composer_bar/codebase_index_chip.h"

#include "app/ai/composer_bar/codebase_index_panel.h"
#include "app/core/app_container.h"
#include "app/core/spawn.h"
#include "app/project/controller_project.h"
#include "app/ui/orvane_dialogs.h"
#include "app/ui/orvane_modal_route.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_plain_tooltip.h"
#include "app/workspace/controller_cursor_workspace.h"

#include <QMouseEvent>
#include <QPainter>

namespace orvane {
namespace {

constexpr QRgb kIndexSuccessGreen = 0xFF3FB950;

} // namespace

CodebaseIndexChip::CodebaseIndexChip(ControllerCursorWorkspace &workspace, QWidget *parent)
    : QWidget(parent), m_workspace(workspace)
{
    setCursor(Qt::PointingHandCursor);
    connect(&m_workspace, &ChangeNotifier::changed, this, &CodebaseIndexChip::refresh);
    refresh();
}

QColor CodebaseIndexChip::statusColor(CodebaseIndexPhase phase, int percent)
{
    // The percentage is tested before the phase, so 100 gives green whatever the phase, while 99
    // during indexing gives amber.
    if (percent >= 100)
        return QColor::fromRgba(kIndexSuccessGreen);
    switch (phase) {
    case CodebaseIndexPhase::indexing:
        return QColor::fromRgba(OrvaneColors::amber);
    case CodebaseIndexPhase::error:
        return QColor::fromRgba(OrvaneColors::red);
    case CodebaseIndexPhase::idle:
    case CodebaseIndexPhase::ready:
        break;
    }
    return QColor::fromRgba(OrvaneColors::mutedText);
}

QString CodebaseIndexChip::percentText() const { return QString::number(m_workspace.percentComplete()) + QLatin1Char('%'); }

QString CodebaseIndexChip::tooltipText() const
{
    return QStringLiteral("Codebase index — ") + m_workspace.statusLabel() + QStringLiteral("\nCloud workspace");
}

void CodebaseIndexChip::refresh()
{
    setOrvanePlainToolTip(this, tooltipText());
    updateGeometry();
    update();
}

QSize CodebaseIndexChip::sizeHint() const
{
    // Reserves room for "100%" whatever the current figure, so the chip keeps its width as the
    // number grows. The 12 + 4 + 8 beside the text covers the ring, its left margin and the gaps
    // used in paintEvent.
    return QSize(12 + 4 + fontMetrics().horizontalAdvance(QStringLiteral("100%")) + 8, std::max(20, fontMetrics().height() + 4));
}

void CodebaseIndexChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int percent = m_workspace.percentComplete();
    const QColor color = statusColor(m_workspace.phase(), percent);
    // The 3 wide pen straddles the outline, so the ellipse is inset by 1.5: a 9 wide ring from x
    // 5.5 paints from 4 to 16, which is 12 across.
    const QRectF ring(4 + 1.5, (height() - 12) / 2.0 + 1.5, 9, 9);
    QColor track = color;
    track.setAlphaF(0.2f);
    QPen pen(track, 3);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.drawEllipse(ring);
    pen.setColor(color);
    p.setPen(pen);
    // Qt counts arc angles in sixteenths of a degree, and a negative span runs clockwise from the
    // top. At 25 % the span is -1440, a quarter turn.
    p.drawArc(ring, 90 * 16, -int(360 * 16 * std::clamp(percent, 0, 100) / 100.0));
    p.setPen(color);
    p.drawText(QRectF(4 + 12 + 4, 0, width() - 20, height()), Qt::AlignVCenter | Qt::AlignLeft, percentText());
}

void CodebaseIndexChip::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        Q_EMIT tapped();
        _openPanel();
    }
}

CodebaseIndexPanel *CodebaseIndexChip::panel() const { return m_panel.data(); }

void CodebaseIndexChip::_openPanel()
{
    if (m_panel)
        return;
    // The builder and the coroutine may run after the chip is gone, so both hold it through a
    // QPointer and test it before use.
    QPointer<CodebaseIndexChip> self(this);
    DialogBuilder builder = [self](OrvaneModalRoute *route) -> QWidget * {
        if (!self)
            return nullptr;
        ControllerProject *project =
            appContainer().contains<ControllerProject>() ? &appContainer().read<ControllerProject>() : nullptr;
        QPointer<OrvaneModalRoute> owner(route);
        auto *panel = new CodebaseIndexPanel(self->m_workspace, project, [owner] {
            if (owner)
                owner->pop();
        });
        self->m_panel = panel;
        route->setPlacement([](const QSize &window, const QWidget *content) {
            // In a 1000 by 700 window, a 340 by 400 hint lands at x 644, y 88. The max keeps the
            // height bound from going negative in a window shorter than the top offset.
            const QSize size = content->sizeHint().boundedTo(QSize(window.width() - panelRightOffset,
                                                                   std::max(0, window.height() - panelTopOffset)));
            return QRect(window.width() - panelRightOffset - size.width(), panelTopOffset, size.width(), size.height());
        });
        return panel;
    };
    AppDialogOptions options;
    options.barrierColor = QColor::fromRgba(0x731A1A26);
    options.routeSettings = QStringLiteral("CodebaseIndexPanel");
    spawn(
        [](QPointer<CodebaseIndexChip> chip, DialogBuilder build, AppDialogOptions dialog) -> QCoro::Task<void> {
            if (!chip)
                co_return;
            QCoro::Task<std::optional<QVariant>> showing = showAppDialog(chip, std::move(build), dialog);
            co_await std::move(showing);
            if (chip)
                chip->m_panel = nullptr;
        }(self, std::move(builder), options),
        QStringLiteral("CodebaseIndexChip.openPanel"));
}

} // namespace orvane
