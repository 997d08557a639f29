/*
 * Draws one project as a card, a preview with icon and badges over a strip with name and time, and
 * turns input into the callbacks held in its arguments. The constructor and setArgs() go through
 * apply(), which fills the children and then lays them out; hover ticks repeat the layout. A click
 * or key press opens the project, while the menu leads to open, team access, rename or delete.
 * Rename swaps the name label for a field until finishRename(); delete looks up what belongs to
 * the project, asks in a dialog and awaits the callback.
 */
#include "app/project/dashboard/project_card_widget.h"

#include "app/core/spawn.h"
#include "app/firebase/connect/firebase_project_setup_helper.h"
#include "app/platform/project_type.h"
#include "app/project/dashboard/dashboard_glyph.h"
#include "app/project/dashboard/dashboard_hooks.h"
#include "app/project/dashboard/dashboard_text.h"
#include "app/project/dashboard/delete_project_dialog_widget.h"
#include "app/project/dashboard/project_icon_widget.h"
#include "app/project/project_export_helper.h"
#include "app/toolchain/dart_package_name_helper.h"
#include "app/ui/custom_text_size.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_curves.h"
#include "app/ui/orvane_focus_ring.h"
#include "app/ui/orvane_inline_rename_field.h"
#include "app/ui/orvane_modal_route.h"
#include "app/ui/orvane_ink_well.h"
#include "app/ui/orvane_popup_menu_row.h"
#include "app/ui/orvane_popup_panel.h"
#include "app/ui/theme_values.h"

#include <QApplication>
#include <QFuture>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <qcoro/qcorofuture.h>

#include <algorithm>

namespace orvane {

namespace {

constexpr int kProjectCardStripHeight = 64;
constexpr double kProjectCardRadius = 14.0;
constexpr int kProjectCardMenuWidth = 200;

// Labels let the mouse through, so a press on the name or a badge reaches the card, whose handlers
// compare the position with the name's geometry themselves.
QLabel *projectCardLabel(QWidget *parent, QRgb color, double size, int weight)
{
    QLabel *label = dashboardPlainLabel(QString(), parent, color, size, weight);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

QString projectCardBadgeStyle(const QString &name, QRgb text, QRgb fill, QRgb border)
{
    const auto css = [](QRgb c) {
        const QColor q = rgba(c);
        return QStringLiteral("rgba(%1,%2,%3,%4)").arg(q.red()).arg(q.green()).arg(q.blue()).arg(q.alpha());
    };
    return QStringLiteral("#%1 { color: %2; background: %3; border: 1px solid %4; border-radius: 6px; padding: 1px 6px; }")
        .arg(name, css(text), css(fill), css(border));
}

TextInputFormatter projectCardPackageNameFormatter() { return DartPackageNameInputFormatter(); }

} // namespace

// The round "more" button in the preview's top-right corner.
class ProjectCardMenuButton : public QWidget {
public:
    explicit ProjectCardMenuButton(ProjectCardWidget *card) : QWidget(card), m_card(card)
    {
        setObjectName(QStringLiteral("projectCardMenuButton"));
        setFixedSize(28, 28);
        setCursor(Qt::PointingHandCursor);
        setToolTip(QStringLiteral("More"));
        setAccessibleName(QStringLiteral("More"));
        setFocusPolicy(Qt::TabFocus);
    }
    bool hovered = false;

protected:
    // Painting reads the hover state from the card, which the button reports to and which holds it
    // still while the menu is open.
    void enterEvent(QEnterEvent *) override { m_card->_setMenuButtonHovered(true); }
    void leaveEvent(QEvent *) override { m_card->_setMenuButtonHovered(false); }
    // Accepting the press keeps it from the card beneath, which would take it for the start of a
    // click that opens the project.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            spawn(m_card->openMenuUnderButton(), QStringLiteral("ProjectCardWidget.menu"));
        event->accept();
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (!OrvaneFocusRing::pressesControl(event)) {
            QWidget::keyPressEvent(event);
            return;
        }
        // Accepted before the repeat test, so a held key neither reopens the menu nor travels on
        // to the card.
        event->accept();
        if (!event->isAutoRepeat())
            spawn(m_card->openMenuUnderButton(), QStringLiteral("ProjectCardWidget.menu"));
    }
    void focusInEvent(QFocusEvent *event) override
    {
        QWidget::focusInEvent(event);
        update();
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        QWidget::focusOutEvent(event);
        update();
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (m_card->isMenuButtonHovered()) {
            painter.setBrush(QColor(0, 0, 0, 90));
            painter.setPen(QPen(withAlphaColor(OrvaneColors::text, 0.12), 1));
        } else {
            painter.setBrush(QColor(0, 0, 0, 40));
            painter.setPen(Qt::NoPen);
        }
        painter.drawRoundedRect(box, 8, 8);
        const bool bright = m_card->isCardHovered() || m_card->isMenuButtonHovered();
        paintDashboardGlyph(painter, QRectF(rect()), QStringLiteral("more_horiz"), 18,
                            bright ? rgba(OrvaneColors::text) : rgba(OrvaneColors::faintText));
        OrvaneFocusRing::paintIfShown(this, painter, QRectF(rect()), 8);
    }

private:
    ProjectCardWidget *m_card;
};

// The icon reads m_args because args has been moved from by then, so m_args must be declared ahead
// of m_icon. apply() runs last, once the children exist and have their styles.
ProjectCardWidget::ProjectCardWidget(ProjectCardArgs args, QWidget *parent)
    : QWidget(parent), m_args(std::move(args)), m_icon(new ProjectIconWidget(m_args.project, iconSize, this)),
      m_menuButton(new ProjectCardMenuButton(this)),
      m_busyBadge(projectCardLabel(this, OrvaneColors::text, 11, 600)),
      m_name(projectCardLabel(this, OrvaneColors::text, CustomTextSize::size14(this), 600)),
      m_typeBadge(projectCardLabel(this, OrvaneColors::accent, 11, 600)),
      m_premiumBadge(projectCardLabel(this, OrvaneColors::amber, 11, 600)),
      m_time(projectCardLabel(this, OrvaneColors::faintText, CustomTextSize::size11(this), 400))
{
    setObjectName(QStringLiteral("ProjectCardWidget"));
    setAttribute(Qt::WA_Hover);
    // The card opens from the keyboard as from a click; a click does not
    // take the focus from a field being typed in.
    setFocusPolicy(Qt::TabFocus);
    OrvaneFocusRing::track();
    // The preview moves by up to 2 pixels as the hover runs, and the children are placed from it,
    // so a tick lays them out again as well as repainting.
    m_hover.setOnTick([this] {
        layoutChildren();
        update();
    });
    m_name->setObjectName(QStringLiteral("projectCardName"));
    m_busyBadge->setObjectName(QStringLiteral("projectCardBusyBadge"));
    m_busyBadge->setStyleSheet(projectCardBadgeStyle(m_busyBadge->objectName(), OrvaneColors::text, 0xB3101018,
                                                     withAlpha(OrvaneColors::accent, 0.6)));
    m_typeBadge->setObjectName(QStringLiteral("projectCardTypeBadge"));
    m_typeBadge->setStyleSheet(projectCardBadgeStyle(m_typeBadge->objectName(), 0xFFF28A4F,
                                                     withAlpha(OrvaneColors::accent, 0.14), OrvaneColors::transparent));
    m_premiumBadge->setObjectName(QStringLiteral("projectCardPremiumBadge"));
    m_premiumBadge->setText(QStringLiteral("Premium"));
    m_premiumBadge->setStyleSheet(projectCardBadgeStyle(m_premiumBadge->objectName(), OrvaneColors::amber,
                                                        withAlpha(OrvaneColors::amber, 0.14),
                                                        OrvaneColors::transparent));
    m_time->setObjectName(QStringLiteral("projectCardTime"));
    m_time->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Both the hook and the widget it returns may be absent, and the layout tests for that. The
    // dot is made once, from the first arguments; apply() does not touch it.
    if (const auto &dot = DashboardHooks::installed().createMachinePresenceDot) {
        m_presenceDot = dot(m_args.project);
        if (m_presenceDot)
            m_presenceDot->setParent(this);
    }
    apply();
}

// A click on the name may still be waiting out the double-click interval; it must not fire for a
// card that is gone.
ProjectCardWidget::~ProjectCardWidget() { m_pendingOpen.cancel(); }

QWidget *ProjectCardWidget::menuButton() const { return m_menuButton; }

OrvaneInlineRenameField *ProjectCardWidget::renameField() const { return m_renameField; }

void ProjectCardWidget::setArgs(ProjectCardArgs args)
{
    m_args = std::move(args);
    apply();
}

// Each unit is a whole division of the one before, so remainders are dropped: 90 minutes give "1h
// ago" and 13 days "1w ago". Days are spans of 24 hours, not calendar days. A moment ahead of now
// has a negative span and reads "just now". From 30 days on, the local date is shown in English
// without a year.
QString ProjectCardWidget::relativeTimeText(const QDateTime &moment, const QDateTime &now)
{
    const qint64 elapsedMs = moment.msecsTo(now);
    const qint64 minutes = elapsedMs / 60000;
    if (elapsedMs < 60000)
        return QStringLiteral("just now");
    if (minutes < 60)
        return QStringLiteral("%1m ago").arg(minutes);
    const qint64 hours = minutes / 60;
    if (hours < 24)
        return QStringLiteral("%1h ago").arg(hours);
    const qint64 days = hours / 24;
    if (days < 7)
        return QStringLiteral("%1d ago").arg(days);
    if (days < 30)
        return QStringLiteral("%1w ago").arg(days / 7);
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(moment.toLocalTime().date(), QStringLiteral("MMM d"));
}

QString ProjectCardWidget::busyAgentsText(int count)
{
    return count == 1 ? QStringLiteral("1 agent running") : QStringLiteral("%1 agents running").arg(count);
}

// The order here is the order in the menu. The values are the strings _showMenu() compares the
// choice with, so the two must change together. Team access is listed always; the others depend on
// the arguments.
QList<ProjectCardMenuEntry> ProjectCardWidget::menuEntries() const
{
    QList<ProjectCardMenuEntry> entries;
    if (m_args.canOpen)
        entries.append({QStringLiteral("open"), QStringLiteral("Open")});
    entries.append({QStringLiteral("team_access"), QStringLiteral("Team & access")});
    if (m_args.onRename)
        entries.append({QStringLiteral("rename"), QStringLiteral("Rename")});
    if (m_args.onDelete)
        entries.append({QStringLiteral("delete"), QStringLiteral("Delete")});
    return entries;
}

// Texts and visibility come before layoutChildren(), which sizes the badges to their text and
// gives the premium badge room only when it is not hidden.
void ProjectCardWidget::apply()
{
    m_icon->setProject(m_args.project);
    m_typeBadge->setText(ProjectType::fromId(m_args.project.typeId).label);
    m_premiumBadge->setVisible(m_args.project.supportTier == SupportTier::premium);
    m_busyBadge->setVisible(m_args.busyAgentCount > 0);
    m_busyBadge->setText(busyAgentsText(m_args.busyAgentCount));
    m_name->setVisible(!m_isRenaming);
    setCursor(m_args.canOpen ? Qt::PointingHandCursor : Qt::ForbiddenCursor);
    refreshTime();
    layoutChildren();
    update();
}

// Falls back from the last opening to the creation date; an invalid moment leaves the label blank.
// It writes the full text, which layoutChildren() may then shorten, so it has to run first
// whenever the width can have changed.
void ProjectCardWidget::refreshTime()
{
    const QDateTime moment = m_args.lastOpenedAt.value_or(m_args.project.createdAt);
    m_time->setText(moment.isValid() ? relativeTimeText(moment, Clock::instance().now()) : QString());
}

double ProjectCardWidget::hoverAmount() const { return OrvaneCurves::easeOut(m_hover.value()); }

// At rest the preview starts 2 pixels down and at full hover at 0, its height unchanged. For a
// card 200 high it spans 2 to 136, then 0 to 134, and the strip follows from its bottom edge. A
// card too short for the strip gets a preview of height 0.
QRectF ProjectCardWidget::previewRect() const
{
    const double lift = 2.0 * (1.0 - hoverAmount());
    return QRectF(0, lift, width(), std::max(0, height() - 2 - kProjectCardStripHeight));
}

void ProjectCardWidget::layoutChildren()
{
    const QRectF preview = previewRect();
    m_icon->move(int(preview.center().x() - iconSize / 2.0), int(preview.center().y() - iconSize / 2.0));
    m_menuButton->move(int(preview.right()) - 10 - m_menuButton->width(), int(preview.top()) + 10);
    int cornerX = 12;
    if (m_presenceDot) {
        m_presenceDot->adjustSize();
        m_presenceDot->move(cornerX, int(preview.top()) + 14);
        cornerX += m_presenceDot->width() + 6;
    }
    m_busyBadge->adjustSize();
    m_busyBadge->move(cornerX, int(preview.top()) + 12);

    const int stripTop = int(preview.bottom());
    const int inner = std::max(0, width() - 28);
    // Elided from the stored name, not from the label's current text, so widening the card brings
    // letters back.
    const QString elided = m_name->fontMetrics().elidedText(m_args.project.name, Qt::ElideRight, inner);
    m_name->setText(elided);
    m_name->setToolTip(elided == m_args.project.name ? QString() : m_args.project.name);
    m_name->setGeometry(14, stripTop + 10, inner, 20);
    if (m_renameField)
        m_renameField->setGeometry(10, stripTop + 6, std::max(0, width() - 20), 28);

    int x = 14;
    const int badgeTop = stripTop + 36;
    m_typeBadge->adjustSize();
    m_typeBadge->move(x, badgeTop);
    x += m_typeBadge->width() + 6;
    // isVisibleTo() rather than isVisible(): the layout also runs from the constructor, when the
    // card itself is not shown yet and isVisible() would be false for its children.
    if (m_premiumBadge->isVisibleTo(this)) {
        m_premiumBadge->adjustSize();
        m_premiumBadge->move(x, badgeTop);
        x += m_premiumBadge->width() + 6;
    }
    // The time takes what the badges leave. At width 240 with badges 60 and 70 wide, x ends at 156
    // and 70 pixels remain; on a narrow card the width stops at 0.
    const int timeWidth = std::max(0, width() - 14 - x);
    m_time->setText(m_time->fontMetrics().elidedText(m_time->text(), Qt::ElideRight, timeWidth));
    m_time->setGeometry(x, badgeTop, timeWidth, m_typeBadge->height());
}

void ProjectCardWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The label may hold a shortened time from the last layout, so the full text is restored
    // before it is elided to the new width.
    refreshTime();
    layoutChildren();
}

void ProjectCardWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double h = hoverAmount();
    const double lift = 2.0 * (1.0 - h);
    // The half-pixel inset puts the 1-pixel border on whole pixels when the lift is whole. Of the
    // height, 2 pixels are kept free for the lift, so the card moves within the widget without
    // changing size.
    const QRectF card(0.5, lift + 0.5, width() - 1, height() - 2 - 1);
    QPainterPath shape;
    shape.addRoundedRect(card, kProjectCardRadius, kProjectCardRadius);
    painter.setPen(Qt::NoPen);
    // The shadow deepens and gains a faint accent glow as the card lifts.
    painter.setBrush(QColor(0, 0, 0, int(30 + 40 * h)));
    painter.drawRoundedRect(card.adjusted(0, 1 + h, 0, 1 + h), kProjectCardRadius, kProjectCardRadius);
    if (h > 0) {
        painter.setBrush(withAlphaColor(OrvaneColors::accent, 0.10 * h));
        painter.drawRoundedRect(card.adjusted(-1, 1, 1, 3), kProjectCardRadius + 1, kProjectCardRadius + 1);
    }
    painter.fillPath(shape, rgba(OrvaneColors::raisedSurface));
    painter.save();
    // The clip rounds the preview's top corners. It is lifted by restore() before the border is
    // drawn, or the outer half of the border's line would be cut off.
    painter.setClipPath(shape);
    const QRectF preview = previewRect();
    QLinearGradient gradient(preview.topLeft(), preview.bottomRight());
    gradient.setColorAt(0, QColor(0x2A, 0x2D, 0x3C));
    gradient.setColorAt(1, QColor(0x16, 0x17, 0x20));
    painter.fillRect(preview, gradient);
    // The icon's rounded frame with a soft shadow.
    const QRectF frame(preview.center().x() - iconSize / 2.0 - 6, preview.center().y() - iconSize / 2.0 - 6,
                       iconSize + 12, iconSize + 12);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 60));
    painter.drawRoundedRect(frame.translated(0, 3), 18, 18);
    painter.setBrush(withAlphaColor(OrvaneColors::text, 0.05));
    painter.drawRoundedRect(frame, 18, 18);
    painter.setPen(QPen(rgba(OrvaneColors::hairline), 1));
    painter.drawLine(QPointF(card.left(), preview.bottom()), QPointF(card.right(), preview.bottom()));
    painter.restore();
    const QColor border = rgba(lerpRgb(OrvaneColors::hairline, withAlpha(OrvaneColors::text, 0.22), h));
    painter.setPen(QPen(border, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
    OrvaneFocusRing::paintIfShown(this, painter, card, kProjectCardRadius);
}

void ProjectCardWidget::keyPressEvent(QKeyEvent *event)
{
    if (!OrvaneFocusRing::pressesControl(event)) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    if (event->isAutoRepeat() || !m_args.canOpen || m_isRenaming)
        return;
    // A click on the name may be waiting to open the project; without the cancel it would open a
    // second time after this.
    m_pendingOpen.cancel();
    if (m_args.onOpen)
        m_args.onOpen();
}

void ProjectCardWidget::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    update();
}

void ProjectCardWidget::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

void ProjectCardWidget::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    _setCardHovered(true);
}

void ProjectCardWidget::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    _setCardHovered(false);
}

// While the menu is open the hover state is held, so the card does not sink back when the pointer
// goes to the menu. The menu button is repainted because its glyph is brighter on a hovered card.
void ProjectCardWidget::_setCardHovered(bool hovered)
{
    if (m_isContextMenuOpen || hovered == m_isCardHovered)
        return;
    m_isCardHovered = hovered;
    if (hovered)
        m_hover.forward();
    else
        m_hover.reverse();
    m_menuButton->update();
}

void ProjectCardWidget::_setMenuButtonHovered(bool hovered)
{
    if (m_isContextMenuOpen || hovered == m_isMenuButtonHovered)
        return;
    m_isMenuButtonHovered = hovered;
    m_menuButton->update();
}

void ProjectCardWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        spawn(openMenuAt(event->position().toPoint()), QStringLiteral("ProjectCardWidget.menu"));
        event->accept();
        return;
    }
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void ProjectCardWidget::mouseReleaseEvent(QMouseEvent *event)
{
    // The second release of a double click finds m_pressed false, because mouseDoubleClickEvent()
    // does not set it, so it does not open the project.
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (!click || !m_args.canOpen || m_isRenaming)
        return;
    if (m_args.onRename && m_name->geometry().contains(event->position().toPoint())) {
        // The name also answers a double click; the open waits to see
        // whether a second click comes.
        m_pendingOpen.cancel();
        // The state is tested again when the timer fires, since a rename may have begun or
        // setArgs() may have changed the callbacks during the wait.
        m_pendingOpen = Clock::instance().singleShot(QApplication::doubleClickInterval(), this, [this] {
            if (m_args.canOpen && !m_isRenaming && m_args.onOpen)
                m_args.onOpen();
        });
        return;
    }
    if (m_args.onOpen)
        m_args.onOpen();
}

void ProjectCardWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() != Qt::LeftButton || !m_name->geometry().contains(event->position().toPoint()))
        return;
    m_pendingOpen.cancel();
    startRename();
}

QCoro::Task<void> ProjectCardWidget::openMenuUnderButton()
{
    if (!m_menuButton->isVisible() || m_menuButton->size().isEmpty())
        co_return;
    const QPoint below = m_menuButton->mapTo(window(), QPoint(0, m_menuButton->height() + 4));
    auto menu = _showMenu(below);
    co_await std::move(menu);
}

QCoro::Task<void> ProjectCardWidget::openMenuAt(QPoint cardPos)
{
    const QPoint at = mapTo(window(), cardPos);
    auto menu = _showMenu(at);
    co_await std::move(menu);
}

// Shows the menu and carries out the choice. There is one menu at a time: a second call returns at
// once. The card can be destroyed while the choice is awaited, so self is checked before a member
// is used again.
QCoro::Task<void> ProjectCardWidget::_showMenu(QPoint windowPos)
{
    if (m_isContextMenuOpen)
        co_return;
    QPointer<ProjectCardWidget> self(this);
    m_isContextMenuOpen = true;
    const QList<ProjectCardMenuEntry> entries = menuEntries();

    ModalRouteOptions options;
    options.routeName = QStringLiteral("ProjectCardMenu");
    options.barrierColor = QColor(Qt::transparent);
    options.transitionMs = OrvaneModalRoute::popupTransitionMs;
    options.contentCurve = &OrvaneCurves::linear;
    auto *route = new OrvaneModalRoute(this, options);
    QFuture<std::optional<QVariant>> result = route->result();
    auto *column = new QWidget;
    auto *rows = new QVBoxLayout(column);
    rows->setContentsMargins(4, 4, 4, 4);
    rows->setSpacing(0);
    for (const ProjectCardMenuEntry &entry : entries) {
        OrvanePopupMenuRow::Options row;
        row.label = entry.label;
        row.emphasized = entry.value == QStringLiteral("delete");
        if (row.emphasized)
            row.labelColor = rgba(OrvaneColors::accent);
        row.sizingContext = this;
        const QString value = entry.value;
        auto *widget = new OrvanePopupMenuRow(row, [route, value] { route->pop(value); });
        widget->setObjectName(value);
        widget->setAccessibleName(entry.label);
        rows->addWidget(widget);
    }
    auto *panel = new OrvanePopupPanel(column, kProjectCardMenuWidth);
    panel->setObjectName(QStringLiteral("projectCardMenu"));
    route->setContent(panel);
    // Keeps the menu 8 pixels inside the window: in a window 800 wide, a click at x 700 gives 592,
    // that is 800 - 200 - 8. The inner max() keeps the upper bound at 8 or more, because
    // std::clamp() needs its bounds in order even when the window is smaller than the menu.
    route->setPlacement([windowPos](const QSize &window, const QWidget *content) {
        const QSize size(kProjectCardMenuWidth, content->sizeHint().height());
        const int x = std::clamp(windowPos.x(), 8, std::max(8, window.width() - size.width() - 8));
        const int y = std::clamp(windowPos.y(), 8, std::max(8, window.height() - size.height() - 8));
        return QRect(QPoint(x, y), size);
    });
    route->show();
    // The menu holds the keyboard while it is open: its first entry takes
    // the focus, Tab moves through the entries and Enter chooses.
    if (OrvanePopupMenuRow *first = column->findChild<OrvanePopupMenuRow *>())
        first->inkWell()->setFocus(Qt::TabFocusReason);

    std::optional<QVariant> chosen;
    try {
        chosen = co_await result;
    } catch (...) {
        // If the flag stayed set after a failure, the card would refuse later menus and ignore
        // hover changes. The error itself goes on to the caller.
        if (self) {
            m_isContextMenuOpen = false;
            m_isMenuButtonHovered = false;
            m_menuButton->update();
        }
        throw;
    }
    if (!self)
        co_return;
    m_isContextMenuOpen = false;
    m_isMenuButtonHovered = false;
    m_menuButton->update();
    if (!chosen)
        co_return;
    // The callbacks are read now, not when the menu was built, so a setArgs() in between counts.
    const QString value = chosen->toString();
    if (value == QStringLiteral("open")) {
        if (m_args.onOpen)
            m_args.onOpen();
    } else if (value == QStringLiteral("team_access")) {
        if (m_args.onTeamAccess)
            m_args.onTeamAccess();
    } else if (value == QStringLiteral("rename")) {
        startRename();
    } else if (value == QStringLiteral("delete")) {
        auto deletion = confirmDelete();
        co_await std::move(deletion);
    }
}

// The field opens with the name in package form, not as displayed. Both callbacks end in
// finishRename(), with the text or with nothing for a cancel, and hold a guarded pointer in case
// the card goes first.
void ProjectCardWidget::startRename()
{
    if (!m_args.onRename || m_isRenaming)
        return;
    m_isRenaming = true;
    TextStyleSpec style;
    style.size = CustomTextSize::size14(this);
    style.weight = 600;
    style.color = rgba(OrvaneColors::text);
    QPointer<ProjectCardWidget> self(this);
    m_renameField = new OrvaneInlineRenameField(
        DartPackageNameHelper::fromProjectName(m_args.project.name), style,
        [self](const QString &text) {
            if (self)
                self->finishRename(text);
        },
        [self] {
            if (self)
                self->finishRename(std::nullopt);
        },
        true, {projectCardPackageNameFormatter()}, this);
    m_renameField->setObjectName(QStringLiteral("projectCardRenameField"));
    m_name->hide();
    layoutChildren();
    m_renameField->show();
}

// Ends the rename once: the flag falls before the field is hidden, so a further callback from it
// returns at the top. No text means cancelled, and blank text leaves the name as it was.
void ProjectCardWidget::finishRename(const std::optional<QString> &text)
{
    if (!m_isRenaming)
        return;
    m_isRenaming = false;
    if (m_renameField) {
        m_renameField->hide();
        // This runs inside the field's own callback, so deleting it at once would destroy an
        // object whose code is still on the stack.
        m_renameField->deleteLater();
        m_renameField = nullptr;
    }
    m_name->show();
    layoutChildren();
    if (!text || text->trimmed().isEmpty() || !m_args.onRename)
        return;
    // The text is converted again and compared with the stored name, not with what the field
    // opened with; an equal name makes no call.
    const QString newName = DartPackageNameHelper::fromProjectName(*text);
    if (newName != m_args.project.name)
        m_args.onRename(newName);
}

// Gathers what would be deleted, asks, then awaits the callback. The project and the choice flag
// are copied first because setArgs() can replace m_args during the awaits.
QCoro::Task<void> ProjectCardWidget::confirmDelete()
{
    QPointer<ProjectCardWidget> self(this);
    const ProjectModel project = m_args.project;
    const bool offerChoice = m_args.offerLocalFilesChoice;
    std::optional<QString> linkedId;
    std::optional<QString> linkedName;
    // The project's files are the agent's to write: they never choose what
    // gets deleted.
    try {
        auto lookup = FirebaseProjectSetupHelper::resolveLinkedFirebaseProject(project.localDiskPath, project.uid, false);
        const std::optional<FirebaseLinkedProjectInfo> linked = co_await std::move(lookup);
        if (linked) {
            linkedId = linked->projectId;
            linkedName = linked->displayName;
        }
    } catch (...) {
        linkedId.reset();
    }
    std::optional<QString> managed;
    try {
        auto lookup = ProjectExportHelper::resolveManagedProjectPath(project.localDiskPath, project.uid);
        managed = co_await std::move(lookup);
    } catch (...) {
        managed.reset();
    }
    // The card may be gone after the two lookups, and the dialog needs it as its context.
    if (!self)
        co_return;
    DeleteProjectDialogArgs args;
    args.projectName = project.name;
    // A managed path that is missing or failed to resolve falls back to the path stored in the
    // project; hasLocalFiles() in the dialog judges whichever is given.
    args.localDiskPath = managed ? managed : project.localDiskPath;
    args.firebaseProjectId = linkedId;
    args.firebaseDisplayName = linkedName;
    args.offerLocalFilesChoice = offerChoice;
    auto dialog = showDeleteProjectDialog(this, args);
    const std::optional<DeleteProjectDialogResult> answer = co_await std::move(dialog);
    if (!answer || !self || !m_args.onDelete)
        co_return;
    // Copied out of the card, which may be destroyed while the deletion runs, taking m_args with
    // it. linkedId is passed whether or not the Firebase box was ticked; the first flag carries
    // that decision.
    const auto onDelete = m_args.onDelete;
    auto deletion = onDelete(answer->deleteFirebaseProject, answer->deleteLocalFiles, linkedId);
    co_await std::move(deletion);
}

} // namespace orvane
