/*
 * Draws one chat as a row of the history popup and turns clicks into calls of the actions its
 * owner passed in. The constructor lays the row out from a copy of the inputs that no method
 * changes later, so a changed chat needs a new row. Hover, press and rename flags drive the look
 * through updateTitleLook and paintEvent. A click selects after a wait, and a double click or the
 * edit icon swaps the title for a rename field until that field commits or cancels. Actions may
 * lead to the row's destruction, so they are copied to a local before the call and nothing of the
 * row is touched afterwards.
 */
#include "app/ai/panel/ai_conversation_history_row_widget.h"

#include "app/ai/panel/ai_chat_session_status_icon.h"
#include "app/ai/panel/ai_chat_tab_strip_rules.h"
#include "app/ai/sessions/ai_chat_timestamp_helper.h"
#include "app/ui/ide_panel_header.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_icons.h"
#include "app/ui/orvane_inline_rename_field.h"
#include "app/ui/orvane_plain_tooltip.h"
#include "app/ui/orvane_shimmer.h"
#include "app/ui/theme_values.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace orvane {
namespace {

constexpr int kHistoryRowHeight = 32;
// Both fills are white with the alpha in the top byte: 0x1F is 31 of 255, about 12 percent, and
// 0x0F is 15 of 255, about 6 percent. They have to be read with QColor::fromRgba, since fromRgb
// would drop the alpha and paint solid white.
constexpr QRgb kHistoryRowPressed = 0x1FFFFFFF;
constexpr QRgb kHistoryRowHover = 0x0FFFFFFF;

// A mark that only shows something and takes no clicks.
class HistoryRowGlyph : public QWidget {
public:
    HistoryRowGlyph(const QString &icon, QWidget *parent) : QWidget(parent), m_icon(icon)
    {
        setFixedSize(14, 14);
        // A click on the mark goes through to the row below and selects the chat like a click on
        // the title.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        OrvaneIcons::paint(p, QRectF(rect()), m_icon, 12.0, rgba(OrvaneColors::mutedText));
    }

private:
    QString m_icon;
};

} // namespace

AiConversationHistoryRowWidget::AiConversationHistoryRowWidget(const Inputs &inputs, Actions actions, QWidget *parent)
    : QWidget(parent), m_inputs(inputs), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("AiConversationHistoryRowWidget"));
    setFixedHeight(kHistoryRowHeight);
    setAttribute(Qt::WA_Hover);
    m_timeLabel = AiChatTimestampHelper::formatLocalDateTime(m_inputs.chat.lastChatAt(), PreciseDateTime::now());
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(8, 0, 4, 0);
    m_layout->setSpacing(0);
    if (m_inputs.done) {
        m_layout->addWidget(new AiChatSessionStatusIcon(true, this));
        m_layout->addSpacing(6);
    }
    if (m_inputs.chat.isPinned) {
        m_layout->addWidget(new HistoryRowGlyph(QStringLiteral("push_pin"), this));
        m_layout->addSpacing(4);
    }
    const QString title = m_inputs.chat.title;
    // m_title is the widget that sits in the layout and is hidden for a rename, m_titleLabel the
    // label that holds the text. For a busy chat the label lies inside the shimmer; otherwise both
    // point to the same label.
    if (m_inputs.busy) {
        auto *shimmer = new OrvaneShimmerText(QString(), this);
        shimmer->label()->setTextFormat(Qt::PlainText);
        m_titleLabel = shimmer->label();
        m_title = shimmer;
    } else {
        m_titleLabel = new QLabel(this);
        m_titleLabel->setTextFormat(Qt::PlainText);
        m_title = m_titleLabel;
    }
    // Ignored keeps the text's own width out of the layout: a long title cannot push the icons out
    // of the row, and eliding it does not change the space it is given.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_titleLabel->installEventFilter(this);
    setOrvanePlainToolTip(m_title, m_timeLabel);
    m_layout->addWidget(m_title, 1);

    m_actionSlot = new QWidget(this);
    // The slot keeps its width while the icons are hidden, so the rename field gets exactly the
    // room the title had. 104 is four icons of 26.
    m_actionSlot->setFixedWidth(actionSlotWidth);
    auto *icons = new QHBoxLayout(m_actionSlot);
    icons->setContentsMargins(0, 0, 0, 0);
    icons->setSpacing(0);
    icons->addStretch(1);
    const bool pinned = m_inputs.chat.isPinned;
    const bool favorite = m_inputs.chat.isFavorite;
    const auto call = [this](std::function<void()> Actions::*member) {
        return [this, member] {
            // The copy keeps the callable alive while it runs, even if the action destroys this
            // row and m_actions with it. An action left empty makes the icon do nothing.
            const auto action = m_actions.*member;
            if (action)
                action();
        };
    };
    // The buttons are created as children of m_actionSlot, so the slot must exist by now. The
    // order here is the order on screen and the one actionIcons() returns.
    m_icons = {
        actionIcon(pinned ? QStringLiteral("Unpin conversation") : QStringLiteral("Pin conversation"),
                   QStringLiteral("push_pin"), pinned, false, call(&Actions::togglePin)),
        actionIcon(favorite ? QStringLiteral("Remove from favorites") : QStringLiteral("Add to favorites"),
                   favorite ? QStringLiteral("star") : QStringLiteral("star_border"), favorite, false,
                   call(&Actions::toggleFavorite)),
        actionIcon(QStringLiteral("Rename conversation"), QStringLiteral("edit"), false, false, [this] { startRename(); }),
        actionIcon(QStringLiteral("Delete conversation"), QStringLiteral("delete_outline"), false, true,
                   call(&Actions::remove)),
    };
    for (IdePanelHeaderIconButton *icon : std::as_const(m_icons))
        icons->addWidget(icon);
    m_layout->addWidget(m_actionSlot);
    updateTitleLook();
}

IdePanelHeaderIconButton *AiConversationHistoryRowWidget::actionIcon(const QString &tooltip, const QString &icon,
                                                                     bool active, bool destructive,
                                                                     std::function<void()> action)
{
    IdePanelHeaderIconButton::Options options;
    options.tooltip = tooltip;
    options.icon = icon;
    options.iconScale = 14.0 / 16.0;
    if (destructive)
        options.color = active ? rgba(OrvaneColors::accent) : withAlphaColor(OrvaneColors::accent, 0.8);
    else
        options.color = rgba(active ? OrvaneColors::accent : OrvaneColors::mutedText);
    auto *button = new IdePanelHeaderIconButton(options, std::move(action), m_actionSlot);
    button->setFixedSize(26, 26);
    return button;
}

QString AiConversationHistoryRowWidget::shownTitle() const
{
    // Outside a rename this is the text as elided for the current width, not the full title, which
    // stays in inputs().
    return isRenaming() ? QString() : m_titleLabel->text();
}

void AiConversationHistoryRowWidget::updateTitleLook()
{
    const bool bright = m_hovered || m_pressed || m_inputs.selected;
    const QFont font = orvaneFont(12, bright ? 500 : 400);
    m_titleLabel->setFont(font);
    QPalette pal = m_titleLabel->palette();
    pal.setColor(QPalette::WindowText, rgba(bright ? OrvaneColors::text : OrvaneColors::mutedText));
    m_titleLabel->setPalette(pal);
    // Has to follow setFont: weight 500 can run wider than 400, so a title that just fitted at
    // rest may need an earlier cut once hovered.
    _elideTitle();
    update();
}

void AiConversationHistoryRowWidget::_elideTitle()
{
    // The label's own width is the row's free width once laid out; a guess
    // made from the row's width before its first layout cut titles short.
    const int room = m_titleLabel->contentsRect().width();
    // Cuts from the full title rather than from the shown text, so that a wider row brings the
    // lost characters back.
    const QString shown = m_titleLabel->fontMetrics().elidedText(m_inputs.chat.title, Qt::ElideRight, room);
    if (m_titleLabel->text() != shown)
        m_titleLabel->setText(shown);
}

bool AiConversationHistoryRowWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_titleLabel && event->type() == QEvent::Resize)
        _elideTitle();
    return QWidget::eventFilter(watched, event);
}

void AiConversationHistoryRowWidget::startRename()
{
    if (isRenaming())
        return;
    m_title->hide();
    for (IdePanelHeaderIconButton *icon : std::as_const(m_icons))
        icon->hide();
    TextStyleSpec style;
    style.size = 12;
    style.weight = 600;
    style.color = rgba(OrvaneColors::text);
    m_renameField = new OrvaneInlineRenameField(
        m_inputs.chat.title, style, [this](const QString &text) { _commitRename(text); }, [this] { _cancelRename(); },
        true, {}, this);
    // The hidden title stays in the layout and takes no room there, so its index is still valid
    // and the field appears in its place with the same stretch.
    m_layout->insertWidget(m_layout->indexOf(m_title), m_renameField, 1);
    update();
}

void AiConversationHistoryRowWidget::endRename()
{
    OrvaneInlineRenameField *field = m_renameField;
    // Cleared before the field is hidden: isRenaming() is then already false, and a report the
    // field might make while it goes away is dropped by _commitRename and _cancelRename.
    m_renameField = nullptr;
    if (field) {
        // The field may be the one reporting right now: it goes once it is done.
        field->hide();
        field->deleteLater();
    }
    m_title->show();
    for (IdePanelHeaderIconButton *icon : std::as_const(m_icons))
        icon->show();
    update();
}

void AiConversationHistoryRowWidget::_commitRename(const QString &text)
{
    if (!isRenaming())
        return;
    // Closes the field before the action runs, as the action may replace the row. The text may
    // belong to the field, which is still there because endRename deletes it later. Without a
    // title from renameToPass nothing is reported, and the old title shows again.
    endRename();
    const std::optional<QString> title = AiChatTabStripRules::renameToPass(m_inputs.chat.title, text);
    const auto rename = m_actions.rename;
    if (title && rename)
        rename(*title);
}

void AiConversationHistoryRowWidget::_cancelRename()
{
    if (isRenaming())
        endRename();
}

void AiConversationHistoryRowWidget::paintEvent(QPaintEvent *)
{
    QRgb fill = 0;
    // Pressed wins over hovered. A selected row at rest has the same fill as a hovered one, and
    // the row stays lit during a rename even when the pointer has left.
    if (m_pressed && !isRenaming())
        fill = kHistoryRowPressed;
    else if (m_hovered || m_inputs.selected || isRenaming())
        fill = kHistoryRowHover;
    if (!fill)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 6, 6);
    p.fillPath(shape, QColor::fromRgba(fill));
}

void AiConversationHistoryRowWidget::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    m_hovered = true;
    updateTitleLook();
}

void AiConversationHistoryRowWidget::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_hovered = false;
    m_pressed = false;
    updateTitleLook();
}

void AiConversationHistoryRowWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && !isRenaming()) {
        m_pressed = true;
        update();
    }
}

void AiConversationHistoryRowWidget::mouseReleaseEvent(QMouseEvent *event)
{
    // Both flags are read and cleared before any check, so a release that is turned down leaves
    // nothing behind for the next click.
    const bool wasPressed = m_pressed;
    const bool swallow = m_swallowRelease;
    m_pressed = false;
    m_swallowRelease = false;
    update();
    if (event->button() != Qt::LeftButton || !wasPressed || swallow || isRenaming() ||
        !rect().contains(event->position().toPoint()))
        return;
    // Restarts the wait, so two quick clicks that the system does not report as a double click
    // still select once: releases at 0 and 250 ms give one selection at 550 ms.
    m_pendingSelect.cancel();
    m_pendingSelect = Clock::instance().singleShot(doubleClickWaitMs, this, [this] {
        const auto select = m_actions.select;
        if (select)
            select();
    });
}

void AiConversationHistoryRowWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || isRenaming())
        return;
    // Qt sends press, release, double click, release. The first release has started the wait for a
    // selection, which is cancelled here, and the last one must not start another.
    m_swallowRelease = true;
    m_pendingSelect.cancel();
    startRename();
}

} // namespace orvane
