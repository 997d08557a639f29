/*
 * Shows the assistant's queued prompts as a foldable list of rows that can be sent, edited,
 * removed or dragged to a new place. The widget keeps a copy of the queue and of the edited
 * prompt's id, and rebuilds all rows when either differs from the assistant's. Row actions go to
 * the assistant and never touch the copy; the list changes when the assistant reports back. A drag
 * takes two steps: the drop is noted in m_pendingDrop while the drag is still running, and the
 * handle's callback applies it afterwards. Because rows are thrown away so freely, rebuildRows()
 * also carries keyboard focus and Tab order over to the new ones.
 */
#include "app/ai/composer_bar/ai_prompt_queue_widget.h"

#include "app/ai/composer_bar/ai_composer_chip_pill_widget.h"
#include "app/ai/composer_bar/ai_composer_context_chips_row_widget.h"
#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/core/spawn.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_focus_ring.h"
#include "app/ui/orvane_form_keys.h"
#include "app/ui/orvane_icons.h"
#include "app/ui/orvane_ink_well.h"
#include "app/ui/orvane_plain_tooltip.h"
#include "app/ui/orvane_scaffold_messenger.h"
#include "app/ui/theme_helper.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QFocusEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace orvane {
namespace {

constexpr QRgb kQueueBoxColor = 0xFF242736;
// A private type, so that the list reacts only to its own rows and lets dragged text or files
// pass. The data is the row's position from 0, written as decimal digits.
const QString kQueueRowDragMime = QStringLiteral("application/x-orvane-queued-prompt-position");

// Only the handle starts a drag, at once on press.
class QueueDragHandle final : public QLabel {
public:
    QueueDragHandle(int position, std::function<void()> onDragEnded, QWidget *parent)
        : QLabel(parent), m_position(position), m_onDragEnded(std::move(onDragEnded))
    {
        setTextFormat(Qt::PlainText);
        setCursor(Qt::OpenHandCursor);
        setObjectName(QStringLiteral("queue-row-handle"));
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return QLabel::mousePressEvent(event);
        // The picture under the pointer is the whole row, although only the handle was pressed.
        QWidget *row = parentWidget();
        auto *drag = new QDrag(this);
        auto *data = new QMimeData;
        data->setData(kQueueRowDragMime, QByteArray::number(m_position));
        drag->setMimeData(data);
        if (row)
            drag->setPixmap(row->grab());
        // Does not return until the button is released or the drag is cancelled. The list's
        // eventFilter() sees the drop from inside this call.
        drag->exec(Qt::MoveAction);
        // The drop rebuilds the rows, this handle with them: only once the
        // drag's loop has returned and this press is over.
        QTimer::singleShot(0, qApp, m_onDragEnded);
    }

private:
    // The place this row had when it was built. It stays right without updates because a changed
    // queue rebuilds the rows.
    int m_position;
    std::function<void()> m_onDragEnded;
};

// The header flips the list open and closed when clicked anywhere.
class QueueHeader final : public QWidget {
public:
    explicit QueueHeader(std::function<void()> onClick) : m_onClick(std::move(onClick))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // Acts on release, and only inside the header, so a press can still be taken back by moving
    // off it.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_onClick();
    }

private:
    std::function<void()> m_onClick;
};

// One queued prompt. Its actions show while the pointer is over it, and
// while the keyboard is on the row or on one of them: Tab stops at the row,
// which brings them out, and then at each of them, so none needs a pointer.
// They lie over the row's corner, so showing them moves nothing under a drag.
class QueueRow final : public QWidget {
public:
    // The actions may arrive without a parent; buildRow() gives them to this row right afterwards.
    // They are in no layout, so resizeEvent() places them.
    QueueRow(bool editing, QWidget *actions) : m_editing(editing), m_actions(actions)
    {
        setAttribute(Qt::WA_Hover);
        // Tab alone: a press on the row (its handle starts a drag) leaves the
        // focus where it was.
        setFocusPolicy(Qt::TabFocus);
        OrvaneFocusRing::track();
        m_actions->hide();
        // The row's own focus events say nothing about focus moving between its buttons or leaving
        // from one of them. The application's signal covers those moves too.
        m_focusWatch = connect(qApp, &QApplication::focusChanged, this, [this] { refreshActions(); });
    }
    // The children's destruction moves the focus, and by then this row is
    // only a QWidget: the watch must not outlive this body.
    ~QueueRow() override { disconnect(m_focusWatch); }

protected:
    void enterEvent(QEnterEvent *event) override
    {
        m_hovered = true;
        refreshActions();
        update();
        QWidget::enterEvent(event);
    }
    void leaveEvent(QEvent *event) override
    {
        m_hovered = false;
        refreshActions();
        update();
        QWidget::leaveEvent(event);
    }
    void focusInEvent(QFocusEvent *event) override
    {
        // Has to be read before refreshActions() brings the actions out, or it would always be
        // true. It tells focus arriving from outside from focus stepping back out of the row's own
        // buttons.
        const bool actionsWereShown = !m_actions->isHidden();
        QWidget::focusInEvent(event);
        refreshActions();
        update();
        // Shift+Tab from below meets the actions before the row, as Tab
        // meets them after it.
        if (event->reason() == Qt::BacktabFocusReason && !actionsWereShown) {
            // Hidden buttons cannot be reached, so Shift+Tab from below lands on the row first and
            // is passed on to the last button, "Remove". Going back from "Send now" the actions
            // are already shown, so focus stays on the row; without that test it would be sent
            // down again and never get out upwards.
            const QList<OrvaneInkWell *> buttons = m_actions->findChildren<OrvaneInkWell *>();
            if (!buttons.isEmpty())
                buttons.last()->setFocus(Qt::BacktabFocusReason);
        }
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        QWidget::focusOutEvent(event);
        update();
    }
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        const QSize hint = m_actions->sizeHint();
        // Pinned 4 pixels from the top and right edges: in a row 300 wide with actions 80 wide,
        // they start at 216.
        m_actions->setGeometry(width() - hint.width() - 4, 4, hint.width(), hint.height());
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor border = withAlphaColor(OrvaneColors::text, m_hovered ? 0.22 : 0.08);
        // The row being edited keeps its accent border under the pointer too, so hovering cannot
        // hide which one it is.
        if (m_editing)
            border = withAlphaColor(OrvaneColors::accent, 0.65);
        p.setPen(QPen(border, 1.0));
        p.setBrush(Qt::NoBrush);
        // The half pixel inset keeps the one pixel line inside the widget, where it is neither cut
        // off nor blurred.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        OrvaneFocusRing::paintIfShown(this, p, QRectF(rect()), 6);
    }

private:
    void refreshActions()
    {
        const QWidget *focused = QApplication::focusWidget();
        // Focus on one of the row's buttons counts as much as on the row itself; otherwise tabbing
        // onto a button would hide it.
        const bool keyboardHere = focused && (focused == this || isAncestorOf(focused));
        const bool show = m_hovered || keyboardHere;
        // isHidden() tells whether the actions themselves were hidden, whatever their parents do,
        // so the test also holds while the list is not on screen.
        if (show == !m_actions->isHidden())
            return;
        m_actions->setVisible(show);
        // The row's labels are created after the actions and would lie on top of them.
        if (show)
            m_actions->raise();
    }

    bool m_editing;
    QWidget *m_actions;
    QMetaObject::Connection m_focusWatch;
    bool m_hovered = false;
};

OrvaneInkWell *queueActionButton(const QString &tooltip, const QString &icon, const QColor &color, QWidget *parent)
{
    auto *glyph = new QLabel;
    glyph->setTextFormat(Qt::PlainText);
    glyph->setPixmap(OrvaneIcons::pixmap(icon, 14, color));
    glyph->setContentsMargins(4, 4, 4, 4);
    auto *button = new OrvaneInkWell(glyph, parent);
    button->setBorderRadius(4);
    // The tooltip doubles as the object name, so rewording one also changes what a lookup by name
    // finds.
    button->setObjectName(tooltip);
    setOrvanePlainToolTip(button, tooltip);
    return button;
}

} // namespace

AiPromptQueueWidget::AiPromptQueueWidget(ControllerAiAssistant &assistant, QWidget *parent)
    : QWidget(parent), m_assistant(assistant)
{
    setObjectName(QStringLiteral("AiPromptQueue"));
    setStyleSheet(QStringLiteral("#AiPromptQueue { background: %1; border: 1px solid %2; border-radius: 8px; }")
                      .arg(QColor::fromRgba(kQueueBoxColor).name(), withAlphaColor(OrvaneColors::text, 0.08).name(QColor::HexArgb)));
    // A subclass of QWidget paints its style sheet background and border only with this attribute
    // set.
    setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 6, 8, 8);
    column->setSpacing(6);

    m_header = new QueueHeader([this] { setExpanded(!m_expanded); });
    auto *header = new QHBoxLayout(m_header);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(6);
    auto *queueIcon = new QLabel(m_header);
    queueIcon->setTextFormat(Qt::PlainText);
    queueIcon->setPixmap(OrvaneIcons::pixmap(QStringLiteral("queue"), 14, QColor::fromRgba(OrvaneColors::accent)));
    header->addWidget(queueIcon);
    m_chevron = new QLabel(m_header);
    m_chevron->setTextFormat(Qt::PlainText);
    header->addWidget(m_chevron);
    m_headerLabel = new QLabel(m_header);
    m_headerLabel->setTextFormat(Qt::PlainText);
    QFont headerFont = m_headerLabel->font();
    headerFont.setWeight(QFont::DemiBold);
    m_headerLabel->setFont(headerFont);
    header->addWidget(m_headerLabel);
    header->addStretch(1);
    // The button sits inside the clickable header but takes its own mouse events, so clearing the
    // queue does not also fold the list.
    m_clear = new OrvaneButton(QStringLiteral("Clear all"),
                               ThemeHelper::orvaneToolbarChipButtonStyle(QMarginsF(8, 2, 8, 2),
                                                                         QColor::fromRgba(OrvaneColors::accent)),
                               m_header);
    setOrvanePlainToolTip(m_clear, QStringLiteral("Clear queue"));
    connect(m_clear, &QAbstractButton::clicked, this, [this] { m_assistant.clearPromptQueue(); });
    header->addWidget(m_clear);
    column->addWidget(m_header);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    // A scroll area accepts focus by default and would be a Tab stop of its own between the header
    // and the rows.
    OrvaneFocusRing::leaveOutOfTabOrder(m_scroll);
    m_rowsHost = new QWidget;
    m_rowsHost->setAutoFillBackground(false);
    m_rowsLayout = new QVBoxLayout(m_rowsHost);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(6);
    m_scroll->setWidget(m_rowsHost);
    m_rowsHost->setAcceptDrops(true);
    // The host is a plain widget with no drop handling of its own. Its drag events are caught in
    // eventFilter(), where positions are already in the rows' coordinates.
    m_rowsHost->installEventFilter(this);
    column->addWidget(m_scroll);

    connect(&m_assistant, &ChangeNotifier::changed, this, &AiPromptQueueWidget::onAssistantChanged);
    // The first copy is taken by hand, since onAssistantChanged() runs only on a later change.
    m_queue = m_assistant.promptQueue();
    m_editingId = m_assistant.editingQueuedPromptId();
    rebuildRows();
}

AiPromptQueueWidget::~AiPromptQueueWidget() = default;

void AiPromptQueueWidget::setExpanded(bool expanded)
{
    m_expanded = expanded;
    rebuildRows();
}

QWidget *AiPromptQueueWidget::rowFor(const QString &promptId) const
{
    // Null for an unknown id, and for each id while the list is folded, since rows exist only when
    // it is open.
    return m_rowsHost->findChild<QWidget *>(QStringLiteral("queue-row-") + promptId);
}

void AiPromptQueueWidget::onAssistantChanged()
{
    QList<AiPromptQueueItem> queue = m_assistant.promptQueue();
    std::optional<QString> editing = m_assistant.editingQueuedPromptId();
    // The signal does not say what changed. Rebuilding for unrelated changes would destroy the
    // rows under the pointer, along with any drag just begun.
    if (queue == m_queue && editing == m_editingId)
        return;
    m_queue = std::move(queue);
    m_editingId = std::move(editing);
    rebuildRows();
}

// Replaces the rows in a fixed order: find where the keyboard is, delete the old rows, build and
// link the new ones, then put the keyboard back. The first step cannot move, because deleting a
// focused row loses the place.
void AiPromptQueueWidget::rebuildRows()
{
    ++m_rebuilds;
    // The keyboard on a row that goes stays in the list, on the row now at
    // that place; with the list gone it goes on to what Tab reaches next.
    QWidget *focused = QApplication::focusWidget();
    int focusedRow = -1;
    for (int i = 0; focused && i < m_rowsLayout->count(); ++i) {
        const QWidget *row = m_rowsLayout->itemAt(i)->widget();
        if (row && (row == focused || row->isAncestorOf(focused)))
            focusedRow = i;
    }
    // Must happen before the list is hidden below: hiding a widget that holds the focus makes Qt
    // move the focus on its own.
    if (focusedRow >= 0 && m_queue.isEmpty()) {
        if (QWidget *next = OrvaneFocusRing::tabStopOutside(this, focused, true))
            next->setFocus(Qt::TabFocusReason);
    }
    setVisible(!m_queue.isEmpty());
    m_headerLabel->setText(QString::number(m_queue.size()) + QStringLiteral(" queued"));
    m_chevron->setPixmap(OrvaneIcons::pixmap(m_expanded ? QStringLiteral("expand_more") : QStringLiteral("chevron_right"),
                                             16, QColor::fromRgba(OrvaneColors::mutedText)));
    while (QLayoutItem *item = m_rowsLayout->takeAt(0)) {
        // The rows go at once, not on a later turn of the event loop. That is why a drag handle
        // waits for its press to end before its drop is applied.
        delete item->widget();
        delete item;
    }
    m_scroll->setVisible(m_expanded && !m_queue.isEmpty());
    if (m_expanded) {
        // Rows made now would stand last in the window's Tab order: each
        // row, then what Tab reaches inside it, comes after the header.
        QList<QWidget *> order{m_clear};
        for (int i = 0; i < m_queue.size(); ++i) {
            QWidget *row = buildRow(m_queue[i], i);
            m_rowsLayout->addWidget(row);
            // A layout shows what it is given only on the next turn of the
            // event loop, and a hidden row adds no height to the list's
            // size, which is taken below.
            row->show();
            order << row;
            // The order list starts at "Clear all" and takes each row followed by the buttons in
            // it, so Tab visits a row before its actions. Hidden actions are linked as well and
            // are ready when the row brings them out.
            for (QWidget *inside : row->findChildren<QWidget *>()) {
                if (inside->focusPolicy() & Qt::TabFocus)
                    order << inside;
            }
        }
        OrvaneFormKeys::setTabOrder(order);
        m_rowsHost->adjustSize();
        // The list is as tall as its rows up to maxRowsHeight and scrolls beyond that. Below the
        // limit, three rows of 40 with two gaps of 6 make 132.
        m_scroll->setFixedHeight(std::min(maxRowsHeight, m_rowsHost->sizeHint().height()));
    }
    if (focusedRow < 0 || m_queue.isEmpty())
        return;
    // With the last of three rows focused and then removed, focusedRow is 2 and two rows remain,
    // so the row at 1 gets the keyboard. The neutral reason matters: with the Shift+Tab reason the
    // row would pass the focus on to its last button.
    if (m_rowsLayout->count() > 0)
        m_rowsLayout->itemAt(std::min(focusedRow, m_rowsLayout->count() - 1))->widget()->setFocus(Qt::OtherFocusReason);
    else
        m_clear->setFocus(Qt::OtherFocusReason);
}

QWidget *AiPromptQueueWidget::buildRow(const AiPromptQueueItem &item, int position)
{
    // With no prompt being edited the optional is empty and equals no id.
    const bool editing = m_editingId == item.id;
    auto *actions = new QWidget;
    actions->setObjectName(QStringLiteral("queue-row-actions"));
    actions->setAttribute(Qt::WA_StyledBackground);
    actions->setStyleSheet(QStringLiteral("#queue-row-actions { background: #E6181A24; border-radius: 6px; }"));
    auto *actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(2, 2, 2, 2);
    actionRow->setSpacing(2);
    auto *row = new QueueRow(editing, actions);
    row->setObjectName(QStringLiteral("queue-row-") + item.id);
    actions->setParent(row);
    // The buttons name their prompt by id, which still fits if the order has changed. The drag
    // handle works by position instead.
    const QString id = item.id;
    auto *sendNow = queueActionButton(QStringLiteral("Send now — stop current response and send this"),
                                      QStringLiteral("near_me"), QColor::fromRgba(OrvaneColors::accent), actions);
    connect(sendNow, &OrvaneInkWell::tapped, this, [this, id] { this->sendNow(id); });
    auto *edit = queueActionButton(QStringLiteral("Edit in composer"), QStringLiteral("edit"),
                                   QColor::fromRgba(OrvaneColors::mutedText), actions);
    connect(edit, &OrvaneInkWell::tapped, this, [this, id] { m_assistant.restoreQueuedPromptToComposer(id); });
    auto *remove = queueActionButton(QStringLiteral("Remove"), QStringLiteral("delete_outline"),
                                     QColor::fromRgba(OrvaneColors::mutedText), actions);
    connect(remove, &OrvaneInkWell::tapped, this, [this, id] { m_assistant.removeQueuedPrompt(id); });
    actionRow->addWidget(sendNow);
    actionRow->addWidget(edit);
    actionRow->addWidget(remove);

    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(6, 6, 8, 6);
    line->setSpacing(6);
    QPointer<AiPromptQueueWidget> self(this);
    auto *handle = new QueueDragHandle(
        position,
        [self] {
            // Runs after each drag, also one that was cancelled or released elsewhere; those leave
            // no pending drop. The widget itself may be gone by then, because the timer belongs to
            // the application.
            if (!self || !self->m_pendingDrop)
                return;
            const auto [from, dropIndex] = *self->m_pendingDrop;
            // Copied out and cleared before the move, so that a drop is applied once and a later
            // cancelled drag cannot repeat it.
            self->m_pendingDrop.reset();
            self->dropRow(from, dropIndex);
        },
        row);
    handle->setPixmap(OrvaneIcons::pixmap(QStringLiteral("drag_indicator"), 18, QColor::fromRgba(OrvaneColors::faintText)));
    line->addWidget(handle, 0, Qt::AlignTop);
    auto *badge = new QLabel(QString::number(position + 1), row);
    badge->setTextFormat(Qt::PlainText);
    badge->setFixedSize(20, 20);
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 4px; font-weight: bold;")
                             .arg(withAlphaColor(OrvaneColors::accent, 0.2).name(QColor::HexArgb),
                                  QColor::fromRgba(OrvaneColors::accent).name()));
    line->addWidget(badge, 0, Qt::AlignTop);

    auto *content = new QVBoxLayout;
    content->setSpacing(6);
    if (editing) {
        auto *label = new QLabel(QStringLiteral("Editing in composer"), row);
        label->setTextFormat(Qt::PlainText);
        label->setObjectName(QStringLiteral("queue-row-editing"));
        label->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(QColor::fromRgba(OrvaneColors::accent).name()));
        content->addWidget(label);
    }
    // A prompt may consist of attachments alone; it then gets no empty text line above its chips.
    if (!item.text.trimmed().isEmpty()) {
        auto *text = new QLabel(row);
        text->setTextFormat(Qt::PlainText);
        text->setObjectName(QStringLiteral("queue-row-text"));
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        // At most four lines; the rest of a long prompt is left out.
        text->setText(item.text.section(QLatin1Char('\n'), 0, 3));
        // The cut above counts line breaks only, and a single long paragraph can still wrap into
        // more lines. The height is therefore limited as well: with a line spacing of 16 it is 66.
        text->setMaximumHeight(text->fontMetrics().lineSpacing() * 4 + 2);
        text->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(OrvaneColors::text).name()));
        content->addWidget(text);
    }
    if (!item.attachments.isEmpty()) {
        auto *chips = new QHBoxLayout;
        chips->setSpacing(6);
        for (const ChatPendingAttachmentModel &attachment : item.attachments)
            chips->addWidget(
                new AiComposerChipPillWidget(AiComposerContextChipsRowWidget::attachmentPill(this, attachment), row));
        chips->addStretch(1);
        content->addLayout(chips);
    }
    line->addLayout(content, 1);
    return row;
}

// A drop index names a gap between rows, from 0 to the row count, while the result names a place
// in the finished list. With A, B, C, dragging A to the end gives from 0 and gap 3, so it lands at
// 2. Dragging C to the front gives gap 0 and stays 0.
int AiPromptQueueWidget::finalPositionForDrop(int from, int dropIndex)
{
    // Places after the dragged row count it still; the move takes it out.
    return dropIndex > from ? dropIndex - 1 : dropIndex;
}

void AiPromptQueueWidget::dropRow(int from, int dropIndex)
{
    // The queue can change while a drag is under way, so the positions are checked against its
    // present size. A dropIndex equal to the count is valid and means behind the last row.
    const int count = int(m_queue.size());
    if (from < 0 || from >= count || dropIndex < 0 || dropIndex > count)
        return;
    const int to = finalPositionForDrop(from, dropIndex);
    // The gaps on both sides of a row lead back to its own place: for row 1, gap 1 gives 1 and gap
    // 2 gives 2 - 1 = 1.
    if (to == from)
        return;
    m_assistant.reorderQueuedPrompt(from, to);
}

// Each row's middle is the border between dropping before and after it. With rows at 0 to 39 and
// 46 to 85 the middles are 19 and 65, so y = 30 gives 1, between the two. Below the last middle,
// or with no rows, the result is the row count.
int AiPromptQueueWidget::dropIndexAt(int y) const
{
    int index = 0;
    for (int i = 0; i < m_rowsLayout->count(); ++i) {
        QWidget *row = m_rowsLayout->itemAt(i)->widget();
        if (!row)
            continue;
        if (y < row->geometry().center().y())
            return index;
        ++index;
    }
    return index;
}

bool AiPromptQueueWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_rowsHost)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // An enter event is a kind of move event in Qt, so one cast serves both. Both must be
        // accepted, or no drop will follow.
        auto *drag = static_cast<QDragMoveEvent *>(event);
        if (!drag->mimeData()->hasFormat(kQueueRowDragMime))
            return false;
        drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        bool ok = false;
        // Data that is empty or not a number leaves ok false, and the drop is not taken.
        const int from = drop->mimeData()->data(kQueueRowDragMime).toInt(&ok);
        if (!ok)
            return false;
        drop->acceptProposedAction();
        // The drag's own loop is still running: the handle moves the row
        // once it returned.
        m_pendingDrop = std::make_pair(from, dropIndexAt(int(drop->position().y())));
        return true;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void AiPromptQueueWidget::sendNow(const QString &promptId)
{
    QPointer<AiPromptQueueWidget> self(this);
    // The pointers and the id are passed as arguments, not captured. The lambda object is gone
    // once this statement ends, while the coroutine may still be waiting; arguments are kept in
    // its own frame, captures are not.
    spawn([](QPointer<AiPromptQueueWidget> self, ControllerAiAssistant *assistant, QString promptId) -> QCoro::Task<void> {
        QCoro::Task<std::optional<QString>> sending = assistant->sendQueuedPromptNow(promptId);
        const std::optional<QString> message = co_await std::move(sending);
        // The widget may have been destroyed during the wait, so it is checked before it is used
        // to find a messenger. With no message returned there is nothing to show.
        if (!self || !message)
            co_return;
        if (OrvaneScaffoldMessenger *messenger = OrvaneScaffoldMessenger::of(self))
            messenger->showSnackBar(SnackBarRequest{.content = *message});
    }(self, &m_assistant, promptId),
          QStringLiteral("AiPromptQueueWidget.sendNow"));
}

} // namespace orvane
