/*
 * Draws the button that shows the current branch, opens a menu of branches below it and reports
 * what the user picked. A click spawns a coroutine that shows the menu in a popup; the tapped row
 * packs its action and branch name into the popup's result, and the coroutine unpacks that and
 * calls the button's callback. No branch is changed here: that is left to the callback. An open
 * menu works on copies of the names, so a later setBranchState() does not alter it.
 */
#include "app/project/version/cloud_sync_branch_menu.h"

#include "app/core/spawn.h"
#include "app/project/git_workflow_helper.h"
#include "app/ui/anchored_popup_helper.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_focus_ring.h"
#include "app/ui/orvane_icons.h"
#include "app/ui/orvane_popup_menu_row.h"
#include "app/ui/orvane_popup_panel.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

namespace orvane {

namespace {

constexpr QRgb kBranchRed = 0xFFEF4444;

bool branchMenuIsMain(const QString &name)
{
    // Ignores surrounding spaces but not case: " main " matches, "Main" does not. The result
    // decides the glyph, the subtitle and whether a delete button is offered.
    return name.trimmed() == QLatin1String("main");
}

QString branchGlyphFor(const QString &name)
{
    return branchMenuIsMain(name) ? QStringLiteral("arrow_upward") : QStringLiteral("call_split");
}

QVariant branchMenuAnswer(const SaveBranchMenuResult &result)
{
    // A route's result is a single QVariant, so the action travels as an int followed by the name.
    // runBranchMenu() reads them back by position, so the order must match on both sides.
    return QVariantList{int(result.kind), result.branch};
}

DialogBuilder branchMenuBuilder(const QStringList &branches, const QString &current)
{
    // Captures copies of the names, because the references passed in may be gone by the time the
    // popup calls the builder.
    return [branches, current](OrvaneModalRoute *route) -> QWidget * {
        QPointer<OrvaneModalRoute> target(route);
        QWidget *content = buildCloudSyncBranchMenu(branches, current, [target](SaveBranchMenuResult result) {
            // The route may already be gone when a tap is handled; the tap is then ignored.
            if (target)
                target->pop(branchMenuAnswer(result));
        });
        auto *scroll = new QScrollArea;
        OrvaneFocusRing::leaveOutOfTabOrder(scroll);
        // Lets the menu stretch to the width of the view, so rows fill the panel. Without it the
        // menu would keep its own size.
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(content);
        return new OrvanePopupPanel(scroll, 280.0);
    };
}

// The arguments are held by value because the coroutine outlives the click that started it, and
// the anchor is a QPointer because the button can be destroyed while the menu is open.
QCoro::Task<void> runBranchMenu(QPointer<QWidget> anchor, QStringList branches, QString current,
                                std::function<void(SaveBranchMenuResult)> onResult)
{
    AnchoredPopupOptions options;
    options.preferAbove = false;
    options.gap = 4;
    const std::optional<QVariant> answer =
        co_await AnchoredPopupHelper::show(branchMenuBuilder(branches, current), anchor, 420, 280, options);
    // No answer means the menu was closed without a choice. The anchor is tested after the wait,
    // so a choice made for a button that has since gone does not reach the callback.
    if (!answer || !anchor)
        co_return;
    const QVariantList parts = answer->toList();
    // toList() gives an empty list for a result of another type, so anything not packed by
    // branchMenuAnswer() ends here and the indexing below stays in range.
    if (parts.size() != 2 || !onResult)
        co_return;
    onResult({SaveBranchMenuKind(parts.at(0).toInt()), parts.at(1).toString()});
}

} // namespace

CloudSyncBranchIconButton::CloudSyncBranchIconButton(const QString &glyph, const QString &tooltip, bool destructive,
                                                     std::function<void()> onTap, QWidget *parent)
    : QWidget(parent), m_glyph(glyph), m_destructive(destructive), m_onTap(std::move(onTap))
{
    setFixedSize(28, 28);
    setToolTip(tooltip);
    setCursor(Qt::PointingHandCursor);
}

QColor CloudSyncBranchIconButton::glyphColor() const
{
    // Both conditions are needed for red, so at rest a delete button looks as muted as the one
    // beside it.
    return m_destructive && m_hovered ? rgba(kBranchRed) : rgba(OrvaneColors::mutedText);
}

void CloudSyncBranchIconButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_hovered) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_destructive ? withAlphaColor(kBranchRed, 0.12) : rgba(OrvaneColors::hoverTint));
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
    }
    // The 16-pixel glyph sits centred in the fixed 28-pixel square: 6 + 16 + 6.
    OrvaneIcons::paint(painter, QRectF(6, 6, 16, 16), m_glyph, 16, glyphColor());
}

void CloudSyncBranchIconButton::enterEvent(QEnterEvent *)
{
    m_hovered = true;
    update();
}

void CloudSyncBranchIconButton::leaveEvent(QEvent *)
{
    m_hovered = false;
    update();
}

void CloudSyncBranchIconButton::mousePressEvent(QMouseEvent *event)
{
    // An ignored press would pass on to the menu row underneath, whose own tap means switching
    // branch.
    event->accept();
}

void CloudSyncBranchIconButton::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    // Acts on release inside the button, so a user can still back out by dragging away. The
    // callback comes last because it may close the menu this button belongs to, and no member is
    // used after it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
        m_onTap();
}

// Builds the menu without any knowledge of the popup around it: each choice goes through answer,
// which is copied into every row and called unchecked, so it must not be empty. Rows keep the
// order of branchNames, and the "New branch…" row is there even when that list is empty.
QWidget *buildCloudSyncBranchMenu(const QStringList &branchNames, const QString &currentBranch,
                                  std::function<void(SaveBranchMenuResult)> answer)
{
    auto *menu = new QWidget;
    menu->setObjectName(QStringLiteral("branchMenu"));
    auto *column = new QVBoxLayout(menu);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(0);
    for (const QString &name : branchNames) {
        const bool isCurrent = name == currentBranch;
        QWidget *actions = nullptr;
        // The current branch gets no buttons: it cannot be combined with itself, and deleting the
        // branch in use is not offered.
        if (!isCurrent) {
            actions = new QWidget;
            actions->setObjectName(QStringLiteral("branchRowActions"));
            auto *row = new QHBoxLayout(actions);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(2);
            // The row's branch goes into the current one. With "main" current, the row "dev" says
            // "Bring dev into main" and answers with "dev" alone, so the receiver must know the
            // target itself.
            auto *combine = new CloudSyncBranchIconButton(
                QStringLiteral("merge_type"), QStringLiteral("Bring ") + name + QStringLiteral(" into ") + currentBranch,
                false, [answer, name] { answer({SaveBranchMenuKind::combine, name}); }, actions);
            combine->setObjectName(QStringLiteral("combineBranch"));
            row->addWidget(combine);
            // The main branch can be combined into another but gets no delete button.
            if (!branchMenuIsMain(name)) {
                auto *remove = new CloudSyncBranchIconButton(QStringLiteral("delete_outline"),
                                                             QStringLiteral("Delete ") + name, true,
                                                             [answer, name] {
                                                                 answer({SaveBranchMenuKind::remove, name});
                                                             },
                                                             actions);
                remove->setObjectName(QStringLiteral("deleteBranch"));
                row->addWidget(remove);
            }
        }
        OrvanePopupMenuRow::Options options;
        options.icon = branchGlyphFor(name);
        options.label = name;
        if (branchMenuIsMain(name))
            options.subtitle = QStringLiteral("Default branch");
        options.selected = isCurrent;
        options.emphasized = branchMenuIsMain(name);
        // Null for the current branch, whose row therefore ends without buttons.
        options.trailing = actions;
        auto *row = new OrvanePopupMenuRow(options, [answer, name] { answer({SaveBranchMenuKind::switchTo, name}); });
        row->setObjectName(QStringLiteral("branchRow"));
        // All rows share one object name, so this property is what tells them apart in a lookup.
        row->setProperty("branch", name);
        column->addWidget(row);
    }
    auto *divider = new QWidget(menu);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: rgba(213,210,208,0.17);"));
    column->addWidget(divider);
    // The branch is empty because the new one has no name yet; the receiver has to obtain it.
    auto *create = new OrvanePopupMenuActionRow(QStringLiteral("add"), QStringLiteral("New branch…"),
                                                [answer] { answer({SaveBranchMenuKind::create, QString()}); });
    create->setObjectName(QStringLiteral("newBranchRow"));
    column->addWidget(create);
    return menu;
}

CloudSyncBranchButton::CloudSyncBranchButton(const QString &currentBranch, const QStringList &branchNames, bool enabled,
                                             std::function<void(SaveBranchMenuResult)> onResult, QWidget *parent)
    : QWidget(parent), m_onResult(std::move(onResult))
{
    setObjectName(QStringLiteral("branchButton"));
    setFixedHeight(32);
    setBranchState(currentBranch, branchNames, enabled);
}

void CloudSyncBranchButton::setBranchState(const QString &currentBranch, const QStringList &branchNames, bool enabled)
{
    m_current = currentBranch;
    m_branches = branchNames;
    m_enabled = enabled;
    setToolTip(enabled ? QStringLiteral("Change branch") : QStringLiteral("Branch actions unavailable"));
    setCursor(enabled ? Qt::PointingHandCursor : Qt::ForbiddenCursor);
    const QFontMetrics metrics(font());
    // Left margin, icon, gap, text, gap, arrow, right margin: 64 pixels plus the text, which is
    // capped at 120. A 40-pixel name gives 104, a very long one 184. paintEvent() lays out with
    // the same numbers, so change both together.
    setFixedWidth(10 + 16 + 6 + qMin(120, metrics.horizontalAdvance(currentBranch)) + 4 + 18 + 10);
    QWidget::update();
}

QString CloudSyncBranchButton::glyph() const
{
    return branchGlyphFor(m_current);
}

void CloudSyncBranchButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(rgba(OrvaneColors::hairline), 1));
    painter.setBrush(Qt::NoBrush);
    // The half-pixel inset centres the one-pixel line on whole pixels, which keeps it crisp and
    // inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    const QColor content = m_enabled ? rgba(OrvaneColors::text) : rgba(OrvaneColors::faintText);
    OrvaneIcons::paint(painter, QRectF(10, (height() - 16) / 2.0, 16, 16), glyph(), 16, content);
    const QFontMetrics metrics(font());
    const QString shown = metrics.elidedText(m_current, Qt::ElideRight, 120);
    painter.setPen(content);
    // The 10 + 16 + 6 from the width sum in setBranchState().
    const double textLeft = 32;
    const double textWidth = qMin(120, metrics.horizontalAdvance(m_current));
    painter.drawText(QRectF(textLeft, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::TextSingleLine, shown);
    // The arrow follows the text and has no fixed place: a 40-pixel name puts it at 32 + 40 + 4 =
    // 76, leaving its own 18 pixels and the margin of 10 to the edge at 104.
    OrvaneIcons::paint(painter, QRectF(textLeft + textWidth + 4, (height() - 18) / 2.0, 18, 18),
                       QStringLiteral("arrow_drop_down"), 18, m_enabled ? rgba(OrvaneColors::text)
                                                                        : rgba(OrvaneColors::faintText));
}

void CloudSyncBranchButton::mouseReleaseEvent(QMouseEvent *event)
{
    // m_enabled is the button's own flag and not the widget's enabled state, so clicks still
    // arrive while it is off and must be turned away here.
    if (!m_enabled || event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    _openMenu();
}

void CloudSyncBranchButton::_openMenu()
{
    // An event handler cannot wait for the menu, so the coroutine is spawned with copies of the
    // names and the callback as they are at the click.
    spawn(runBranchMenu(QPointer<QWidget>(this), m_branches, m_current, m_onResult),
          QStringLiteral("CloudSyncBranchButton._openMenu"));
}

} // namespace orvane
