/*
 * Builds the prompt composer and keeps it in step with three sources: the state handed to
 * setState, the text controller, and the assistant when there is one. State changes end in
 * refresh, which derives the hint, chips and buttons from m_state. Text and caret changes run
 * through syncSlashTriggerFromController, which opens, updates or closes the slash and mention
 * menu. Keys reach composerKeyHandler ahead of the editor, so an open menu can take arrows, Enter,
 * Tab and Escape. User actions leave through m_callbacks, whose entries may be unset and are
 * tested before each call.
 */
#include "app/ai/composer_bar/ai_assistant_composer_bar_widget.h"

#include "app/ai/composer/ai_composer_context_history.h"
#include "app/ai/composer/ai_composer_mention_text_editing_controller.h"
#include "app/ai/composer/ai_composer_slash_catalog.h"
#include "app/ai/composer_bar/ai_composer_context_chips_row_widget.h"
#include "app/ai/composer_bar/ai_composer_slash_menu_widget.h"
#include "app/ai/composer_bar/ai_composer_toolbar_widget.h"
#include "app/ai/composer_bar/ai_prompt_queue_widget.h"
#include "app/ai/controller/ai_assistant_composer.h"
#include "app/ai/controller/ai_assistant_environment.h"
#include "app/ai/controller/ai_assistant_send.h"
#include "app/ai/controller/ai_ide_port.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/core/after_frame.h"
#include "app/core/app_container.h"
#include "app/platform/app_constant.h"
#include "app/project/controller_project.h"
#include "app/project/project_disk_read_cache.h"
#include "app/remote/clipboard_paste_helper.h"
#include "app/ui/hardware_keyboard.h"
#include "app/ui/custom_text_size.h"
#include "app/ui/ide_rounded_divider.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_plain_tooltip.h"
#include "app/ui/orvane_text_field.h"
#include "app/ui/theme_helper.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace orvane {
namespace {

// Opaque base colour of the input box; the accent tints are blended onto it, and the resting
// border is a translucent version of it.
constexpr QRgb kComposerBoxBase = 0xFF242736;
const QString kContextHintLine = QStringLiteral("\n(@ or / for context)");

QColor composerOver(QRgb base, QRgb tint, double alpha)
{
    const QColor b = QColor::fromRgba(base);
    const QColor t = QColor::fromRgba(tint);
    return QColor::fromRgbF(float(b.redF() * (1 - alpha) + t.redF() * alpha),
                            float(b.greenF() * (1 - alpha) + t.greenF() * alpha),
                            float(b.blueF() * (1 - alpha) + t.blueF() * alpha));
}

// The rounded box around chips, field and controls; it is the drop target
// and shows drag-over, focus and hover in its border and fill.
class ComposerInputBox final : public QWidget {
public:
    explicit ComposerInputBox(AiAssistantComposerBarWidget *bar) : QWidget(bar), m_bar(bar)
    {
        setAcceptDrops(true);
        setAttribute(Qt::WA_Hover);
        setObjectName(QStringLiteral("AiComposerInputBox"));
    }

    // Stored here rather than read in paintEvent because the focus belongs to the editor inside
    // the box, not to the box itself.
    void setFocused(bool focused)
    {
        m_focused = focused;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor border = withAlphaColor(kComposerBoxBase, 0.35);
        QColor fill = QColor::fromRgba(kComposerBoxBase);
        // The order sets the priority: a drag wins over focus, and focus over hover, so a focused
        // box does not change its look when the pointer enters it.
        if (m_bar->isDragOver()) {
            border = withAlphaColor(OrvaneColors::accent, 0.85);
            fill = composerOver(kComposerBoxBase, OrvaneColors::accent, 0.08);
        } else if (m_focused) {
            border = withAlphaColor(OrvaneColors::accent, 0.55);
            fill = composerOver(kComposerBoxBase, OrvaneColors::accent, 0.06);
        } else if (underMouse()) {
            border = withAlphaColor(OrvaneColors::accent, 0.35);
            fill = composerOver(kComposerBoxBase, OrvaneColors::accent, 0.06);
        }
        p.setPen(QPen(border, 1.0));
        p.setBrush(fill);
        // The half-pixel inset centres the 1 px pen inside the widget; without it the outer half
        // of the stroke would be clipped at the edges.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }
    void enterEvent(QEnterEvent *event) override
    {
        update();
        QWidget::enterEvent(event);
    }
    void leaveEvent(QEvent *event) override
    {
        update();
        QWidget::leaveEvent(event);
    }
    void dragEnterEvent(QDragEnterEvent *event) override
    {
        // A drag without URLs, such as plain text, is left unaccepted, so the highlight does not
        // come on for it. Accepting here is also what makes Qt deliver the later move, leave and
        // drop events to this box.
        if (!event->mimeData()->hasUrls())
            return;
        event->acceptProposedAction();
        m_bar->setDragOver(true);
    }
    void dragMoveEvent(QDragMoveEvent *event) override
    {
        if (event->mimeData()->hasUrls())
            event->acceptProposedAction();
    }
    void dragLeaveEvent(QDragLeaveEvent *) override { m_bar->setDragOver(false); }
    void dropEvent(QDropEvent *event) override
    {
        // toLocalFile gives an empty string for a URL that is not a local file. Those entries are
        // passed on as they are and dropped in handleDroppedPaths.
        QStringList paths;
        for (const QUrl &url : event->mimeData()->urls())
            paths << url.toLocalFile();
        event->acceptProposedAction();
        m_bar->handleDroppedPaths(paths);
    }

private:
    // The bar is also the parent widget and owns this box.
    AiAssistantComposerBarWidget *m_bar;
    bool m_focused = false;
};

OrvaneButton *composerIconButton(const QString &icon, const QString &tooltip, const ButtonStyle &style,
                                 QWidget *parent)
{
    auto *button = new OrvaneButton(QString(), style, parent);
    button->setIconName(icon);
    button->setFixedSize(32, 32);
    setOrvanePlainToolTip(button, tooltip);
    return button;
}

OrvaneButton *composerTextAction(const QString &label, const QString &tooltip, QWidget *parent)
{
    auto *button = new OrvaneButton(
        label, ThemeHelper::orvaneToolbarChipButtonStyle(QMarginsF(10, 4, 10, 4), QColor::fromRgba(OrvaneColors::accent)),
        parent);
    setOrvanePlainToolTip(button, tooltip);
    return button;
}

// Turns a toolbar or dialog style into a circle: radius 16 is half of the 32 px side that
// composerIconButton fixes, so the two numbers have to change together. The style is taken by
// value, so the caller's copy stays as it was.
ButtonStyle composerRoundStyle(ButtonStyle style)
{
    style.shape = RoundedShape{.radius = 16};
    style.padding = QMarginsF();
    style.minimumSize = QSizeF(32, 32);
    return style;
}

} // namespace

// The assistant is not a parameter: it is taken from the queue view, if that view is an
// AiPromptQueueWidget. Without one the bar still edits and sends through the callbacks, but it has
// no toolbar, no menu lookups and no video toggle. The controller may be null as well, hence the
// checks on it here and in the methods below.
AiAssistantComposerBarWidget::AiAssistantComposerBarWidget(AiComposerMentionTextEditingController *promptController,
                                                           QWidget *queueView, AiComposerBarCallbacks callbacks,
                                                           QWidget *parent)
    : QWidget(parent), m_promptController(promptController), m_callbacks(std::move(callbacks))
{
    setObjectName(QStringLiteral("AiAssistantComposerBar"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 4, 12, 12);
    column->setSpacing(6);
    column->addWidget(new IdeRoundedDivider(rgba(OrvaneColors::hairline), 2.0, 10.0, this));
    if (queueView) {
        // Reparenting hands ownership of the queue view to the bar through Qt's parent-child rule.
        queueView->setParent(this);
        column->addWidget(queueView);
        if (auto *queue = qobject_cast<AiPromptQueueWidget *>(queueView))
            m_assistant = &queue->assistant();
    }
    AiComposerSlashMenuWidget::Callbacks menuCallbacks;
    menuCallbacks.onSelect = [this](const AiComposerSlashItem &item) { applySlashItem(item); };
    menuCallbacks.onSelectedIndexChanged = [this](int index) {
        m_highlight = index;
        refreshSlashMenu();
    };
    // The menu reports rows again when its own lookups change them. A report that arrives after
    // the trigger has gone is ignored, since storing it would leave rows without a token they
    // belong to.
    menuCallbacks.onItemsChanged = [this](const QList<AiComposerSlashItem> &items) {
        if (!m_trigger)
            return;
        // Lists count as equal when their ids match in order. Returning early for an equal list
        // keeps a repeated report from refreshing the menu again, which in turn hands the rows
        // back to it through setInputs.
        bool same = items.size() == m_items.size();
        for (qsizetype i = 0; same && i < items.size(); ++i)
            same = items[i].id == m_items[i].id;
        if (same)
            return;
        m_items = items;
        // Keeps the highlight on an existing row when the list shrinks: index 4 with three rows
        // left becomes 2, and with no rows it becomes 0.
        if (m_highlight >= m_items.size())
            m_highlight = std::max(0, int(m_items.size()) - 1);
        refreshSlashMenu();
    };
    menuCallbacks.buildItems = [this](const AiComposerSlashTrigger &trigger) { return buildSlashItems(trigger); };
    if (m_assistant) {
        m_toolbar = new AiComposerToolbarWidget(*m_assistant, this);
        column->addWidget(m_toolbar);
    }
    m_slashMenu = new AiComposerSlashMenuWidget(std::move(menuCallbacks), this);
    if (m_assistant)
        m_slashMenu->setLookups(AiComposerSlashMenuLookups::standard(m_assistant->environment()));
    m_slashMenu->hide();

    auto *box = new ComposerInputBox(this);
    m_inputBox = box;
    auto *boxColumn = new QVBoxLayout(box);
    boxColumn->setContentsMargins(0, 0, 0, 8);
    boxColumn->setSpacing(4);
    m_chipsRow = new AiComposerContextChipsRowWidget(
        [this](const QString &id) {
            if (m_callbacks.removeChip)
                m_callbacks.removeChip(id);
        },
        [this](const QString &id) {
            if (m_callbacks.removeAttachment)
                m_callbacks.removeAttachment(id);
        },
        box);
    boxColumn->addWidget(m_chipsRow);

    m_field = new OrvaneTextField(m_promptController, box);
    TextStyleSpec textStyle;
    textStyle.size = CustomTextSize::size12(this);
    textStyle.lineHeight = 1.45;
    textStyle.color = QColor::fromRgba(OrvaneColors::text);
    m_field->setTextStyle(textStyle)
        .setMinLines(1)
        .setMaxLines(15)
        .setSubmitOnEnter(true)
        .setRoundedSelection(true)
        .setInputFormatters({AiComposerMentionTextInputFormatter()});
    m_promptField = m_field;
    // The whole box takes dropped files; the editor would take them as text.
    m_field->editor()->setAcceptDrops(false);
    m_field->editor()->viewport()->setAcceptDrops(false);
    m_field->editor()->installEventFilter(this);
    boxColumn->addWidget(m_field);
    connect(m_field, &OrvaneTextField::submitted, this, [this] { submitPrompt(); });
    connect(m_field, &OrvaneTextField::changed, this, [this](const QString &text) {
        if (m_callbacks.textChanged)
            m_callbacks.textChanged(text);
        syncSlashTriggerFromController();
    });
    if (m_promptController)
        connect(m_promptController, &OrvaneTextController::changed, this, [this] { refreshSendButton(); });
    // focusChanged fires for the whole application, so the handler ignores its arguments and asks
    // the editor whether it has the focus now.
    connect(qApp, &QApplication::focusChanged, this,
            [this, box] { box->setFocused(m_field->editor()->hasFocus()); });

    auto *controls = new QHBoxLayout;
    controls->setContentsMargins(8, 0, 8, 0);
    controls->setSpacing(6);
    m_attach = composerIconButton(QStringLiteral("attach_file"), QStringLiteral("Attach file"),
                                  composerRoundStyle(ThemeHelper::orvaneToolbarGhostChipButtonStyle(QMarginsF())), box);
    connect(m_attach, &QAbstractButton::clicked, this, [this] {
        if (m_callbacks.attach)
            m_callbacks.attach();
    });
    controls->addWidget(m_attach);
    m_videoFrames = composerIconButton(QStringLiteral("video_camera_back"), QString(),
                                       composerRoundStyle(ThemeHelper::orvaneToolbarGhostChipButtonStyle(QMarginsF())),
                                       box);
    m_videoFrames->setObjectName(QStringLiteral("AiComposerVideoFramesToggle"));
    connect(m_videoFrames, &QAbstractButton::clicked, this, [this] {
        if (m_assistant)
            m_assistant->setVideoKeyframeVisionOptIn(!m_assistant->videoKeyframeVisionOptIn());
    });
    controls->addWidget(m_videoFrames);
    controls->addStretch(1);
    m_cancelEdit = composerTextAction(QStringLiteral("Cancel"), QStringLiteral("Cancel editing"), box);
    connect(m_cancelEdit, &QAbstractButton::clicked, this, [this] {
        if (m_callbacks.cancelEdit)
            m_callbacks.cancelEdit();
    });
    controls->addWidget(m_cancelEdit);
    m_stop = composerTextAction(QStringLiteral("Stop"), QStringLiteral("Stop response"), box);
    connect(m_stop, &QAbstractButton::clicked, this, [this] {
        if (m_callbacks.stop)
            m_callbacks.stop();
    });
    controls->addWidget(m_stop);
    m_optimize = composerIconButton(QStringLiteral("auto_fix_high"), QStringLiteral("Optimize your prompt with AI"),
                                    composerRoundStyle(ThemeHelper::orvaneOutlinedButtonStyle()), box);
    connect(m_optimize, &QAbstractButton::clicked, this, [this] {
        if (m_callbacks.optimize)
            m_callbacks.optimize();
    });
    controls->addWidget(m_optimize);
    m_send = composerIconButton(QStringLiteral("arrow_upward"), QStringLiteral("Send"),
                                composerRoundStyle(ThemeHelper::orvaneFilledButtonStyle()), box);
    connect(m_send, &QAbstractButton::clicked, this, [this] {
        if (m_callbacks.send)
            m_callbacks.send();
    });
    controls->addWidget(m_send);
    boxColumn->addLayout(controls);
    // The menu sits directly above the box in the column, so it pushes the layout apart when shown
    // instead of floating over other widgets.
    column->addWidget(m_slashMenu);
    column->addWidget(box);

    // The position is mapped into the bar's coordinates because geometry() of the menu and the box
    // is relative to the bar, their parent. Presses inside either one keep the menu open;
    // otherwise clicking a row could close the menu before the row is applied.
    connect(m_field, &OrvaneTextField::tappedOutside, this, [this](const QPointF &globalPosition) {
        const QPoint local = mapFromGlobal(globalPosition.toPoint());
        const bool inMenu = m_slashMenu->isVisible() && m_slashMenu->geometry().contains(local);
        if (!inMenu && !m_inputBox->geometry().contains(local))
            dismissSlashMenu();
    });
    m_field->setOnPasteIntercept([this] { return handleClipboardPaste(); });

    if (m_promptController) {
        m_promptController->setPendingAttachments(m_state.pendingAttachments);
        // The last text and caret are recorded before the change signal is connected, so the first
        // change is compared with the real starting state and not with the members' initial
        // values.
        m_lastText = m_promptController->text();
        m_lastCaret = m_promptController->selection().extentOffset;
        connect(m_promptController, &OrvaneTextController::changed, this, [this] { onPromptControllerChanged(); });
    }
    if (m_assistant)
        connect(m_assistant, &ChangeNotifier::changed, this, [this] { refreshVideoFramesToggle(); });
    // Registered before the field's own key handling, which runs after the
    // application's filters.
    m_keyHandler = HardwareKeyboard::instance().addHandler(
        [this](const QKeyEvent &event, HardwareKeyboard::KeyPhase phase) {
            return composerKeyHandler(event, phase == HardwareKeyboard::KeyPhase::down);
        });
    // Has to come last: refresh touches the field, the chips row and the buttons without null
    // checks, so they must all exist by now.
    refresh();
}

AiAssistantComposerBarWidget::~AiAssistantComposerBarWidget()
{
    // The handler captures this and is held by a shared instance, not by the bar. Left registered,
    // it would be called with a dangling pointer on the next key press.
    HardwareKeyboard::instance().removeHandler(m_keyHandler);
}

void AiAssistantComposerBarWidget::setState(const AiComposerBarState &state)
{
    // The comparison must come before m_state is overwritten. The controller is told about
    // attachments when they differ, so unrelated state updates, such as a busy flag, do not
    // disturb it.
    const bool attachmentsChanged = state.pendingAttachments != m_state.pendingAttachments;
    m_state = state;
    if (attachmentsChanged && m_promptController)
        m_promptController->setPendingAttachments(m_state.pendingAttachments);
    refresh();
}

// Derives the button's look from its arguments alone. Optimizing disables sending outright;
// editing or an available queue then needs some content and nothing more; otherwise a pending
// queue also blocks. So content with queuePending set and canQueue unset gives a disabled button
// that says queued messages are sending.
AiComposerSendButtonLook AiAssistantComposerBarWidget::sendButtonLook(const AiComposerBarState &state,
                                                                     bool hasContent)
{
    AiComposerSendButtonLook look;
    if (state.optimizing)
        look.enabled = false;
    else if (state.editing || state.canQueue)
        look.enabled = hasContent;
    else
        look.enabled = hasContent && !state.queuePending;
    // Editing takes precedence over queueing, in the icon as well as in the tooltip below: an
    // edited message is sent at once even while new ones would be queued.
    look.queues = state.canQueue && !state.editing;
    if (state.editing)
        look.tooltip = QStringLiteral("Send edited message now");
    else if (state.queuePending && !state.canQueue)
        look.tooltip = QStringLiteral("Queued messages are sending");
    else if (!state.canQueue)
        look.tooltip = QStringLiteral("Send");
    else if (state.queuedPromptCount <= 0)
        look.tooltip = QStringLiteral("Queue message");
    else
        look.tooltip = QStringLiteral("Queue message (") + QString::number(state.queuedPromptCount) +
                       QStringLiteral(" waiting)");
    return look;
}

// The first match wins: drag-over, editing, a queue being sent, a possible follow-up, and last the
// agent mode. The line about @ and / is left off for the drag and sending hints, where typing is
// not what the hint asks for.
QString AiAssistantComposerBarWidget::hintFor(const AiComposerBarState &state, bool dragOver)
{
    if (dragOver)
        return QStringLiteral("Drop files or folders to add context…");
    if (state.editing)
        return QStringLiteral("Edit message…") + kContextHintLine;
    if (state.queuePending && !state.canQueue)
        return QStringLiteral("Queued messages are sending…");
    if (state.canQueue)
        return QStringLiteral("Add a follow-up…") + kContextHintLine;
    switch (state.agentMode) {
    case AiAgentMode::auto_:
        return QStringLiteral("Ask Orvane AI anything…") + kContextHintLine;
    // Agent mode leaves the switch and takes the general hint after it.
    case AiAgentMode::agent:
        break;
    case AiAgentMode::plan:
        return QStringLiteral("Describe a feature to plan — Build when ready…") + kContextHintLine;
    case AiAgentMode::debug:
        return QStringLiteral("Describe the bug or paste an error…") + kContextHintLine;
    case AiAgentMode::multitask:
        return QStringLiteral("List independent tasks to run in parallel…") + kContextHintLine;
    case AiAgentMode::ask:
        return QStringLiteral("Ask a question (read-only)…") + kContextHintLine;
    }
    return QStringLiteral("Ask Orvane AI to build or change something…") + kContextHintLine;
}

bool AiAssistantComposerBarWidget::hasContent() const
{
    // Whitespace does not count as typed text, but a single attachment or context chip is enough
    // to send with an empty field.
    const bool typed = m_promptController && !m_promptController->text().trimmed().isEmpty();
    return typed || !m_state.pendingAttachments.isEmpty() || !m_state.contextChips.isEmpty();
}

void AiAssistantComposerBarWidget::setDragOver(bool dragOver)
{
    // Dragging can report the same state repeatedly; the early return saves a full refresh each
    // time.
    if (m_dragOver == dragOver)
        return;
    m_dragOver = dragOver;
    refresh();
}

void AiAssistantComposerBarWidget::handleDroppedPaths(const QStringList &paths)
{
    // Qt sends no leave event after a drop, so the highlight has to be cleared here, including
    // when no usable path remains.
    setDragOver(false);
    QStringList kept;
    for (const QString &path : paths) {
        if (!path.trimmed().isEmpty())
            kept << path;
    }
    if (!kept.isEmpty() && m_callbacks.drop)
        m_callbacks.drop(kept);
}

// Rebuilds the visible state from m_state and m_dragOver, so it can be called at any time after
// construction and more than once. The slash menu is not covered; refreshSlashMenu handles that
// separately.
void AiAssistantComposerBarWidget::refresh()
{
    FieldDecoration decoration;
    decoration.hintText = hintFor(m_state, m_dragOver);
    decoration.hintColor = QColor::fromRgba(m_dragOver ? OrvaneColors::accent : OrvaneColors::mutedText);
    decoration.filled = false;
    decoration.contentPadding = QMarginsF(12, 10, 12, 4);
    m_field->setDecoration(decoration);
    m_chipsRow->setItems(m_state.contextChips, m_state.pendingAttachments);
    m_cancelEdit->setVisible(m_state.editing);
    m_stop->setVisible(m_state.busy);
    // Optimizing is refused during a response too, while sending then depends on the queue rules
    // in sendButtonLook.
    m_optimize->setEnabled(!m_state.optimizing && !m_state.busy);
    m_optimize->setBusy(m_state.optimizing);
    m_inputBox->update();
    refreshVideoFramesToggle();
    refreshSendButton();
}

void AiAssistantComposerBarWidget::refreshVideoFramesToggle()
{
    // While the switch is off the slot stays empty.
    const bool shown = AppConstant::videoKeyframeVisionEnabled() && m_assistant;
    m_videoFrames->setVisible(shown);
    // Besides skipping needless work, this return protects the dereference below: shown is false
    // whenever there is no assistant.
    if (!shown)
        return;
    const bool on = m_assistant->videoKeyframeVisionOptIn();
    setOrvanePlainToolTip(m_videoFrames, on ? QStringLiteral("Sample video frames for AI vision (on)")
                                            : QStringLiteral("Sample video frames for AI vision (off)"));
    // On: the accent's chip; off: the ghost chip of the attach button.
    m_videoFrames->setButtonStyle(composerRoundStyle(
        on ? ThemeHelper::orvaneToolbarChipButtonStyle(QMarginsF(), QColor::fromRgba(OrvaneColors::accent))
           : ThemeHelper::orvaneToolbarGhostChipButtonStyle(QMarginsF())));
}

// Runs on text changes as well as from refresh, because the typed text is part of hasContent but
// not of m_state.
void AiAssistantComposerBarWidget::refreshSendButton()
{
    const AiComposerSendButtonLook look = sendButtonLook(m_state, hasContent());
    m_send->setEnabled(look.enabled);
    m_send->setIconName(look.queues ? QStringLiteral("queue") : QStringLiteral("arrow_upward"));
    setOrvanePlainToolTip(m_send, look.tooltip);
}

bool AiAssistantComposerBarWidget::eventFilter(QObject *watched, QEvent *event)
{
    return QWidget::eventFilter(watched, event);
}

// ---- Slash and mention menu ---------------------------------------------------------------------

bool AiAssistantComposerBarWidget::composerKeyHandler(const QKeyEvent &event, bool keyDown)
{
    // The handler is registered for the whole application, so it must step aside for key releases
    // and for keys typed while another widget has the focus. It returns true for the keys it has
    // acted on.
    if (!keyDown || !m_field->editor()->hasFocus())
        return false;
    const int key = event.key();
    if (m_trigger) {
        const QList<AiComposerSlashItem> items = currentSlashItems();
        if (!items.isEmpty()) {
            const int last = int(items.size()) - 1;
            const Qt::KeyboardModifiers mods = event.modifiers();
            const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
            if (key == Qt::Key_Up || key == Qt::Key_Down) {
                // currentSlashItems may just have built this list because m_items was empty.
                // Storing it makes the highlight index and the menu refer to the same rows.
                m_items = items;
                // The highlight stops at both ends and does not wrap: with five rows, Down on
                // index 4 stays at 4, and Up on index 0 stays at 0.
                m_highlight = std::clamp(m_highlight + (key == Qt::Key_Up ? -1 : 1), 0, last);
                refreshSlashMenu();
                return true;
            }
            if (key == Qt::Key_Escape) {
                dismissSlashMenu();
                return true;
            }
            // Enter with Shift, Control or Meta is not taken as a choice and passes on to the
            // field, whereas Tab picks the row whatever the modifiers.
            if (key == Qt::Key_Tab ||
                (enter && !(mods & (Qt::MetaModifier | Qt::ControlModifier | Qt::ShiftModifier)))) {
                m_items = items;
                // The argument refers into the local list, not into m_items. applySlashItem clears
                // m_items while it works, so the local copy keeps the item alive.
                applySlashItem(items[std::clamp(m_highlight, 0, last)]);
                return true;
            }
            return false;
        }
    }
    // Reached when no menu rows are showing. While rows are up, Escape closes the menu first, and
    // a second press is needed to cancel the edit.
    if (key == Qt::Key_Escape && m_state.editing) {
        if (m_callbacks.cancelEdit)
            m_callbacks.cancelEdit();
        return true;
    }
    return false;
}

bool AiAssistantComposerBarWidget::isSlashMenuActive() const
{
    // A trigger alone is not enough: a token that matches nothing leaves Enter free to submit the
    // prompt.
    return m_trigger && !currentSlashItems().isEmpty();
}

QList<AiComposerSlashItem> AiAssistantComposerBarWidget::currentSlashItems() const
{
    if (!m_trigger)
        return {};
    // An empty m_items is treated as not built yet, so while a trigger has no matches each call
    // runs the build again.
    return m_items.isEmpty() ? buildSlashItems(*m_trigger) : m_items;
}

QList<AiComposerSlashItem> AiAssistantComposerBarWidget::buildSlashItems(const AiComposerSlashTrigger &trigger) const
{
    QList<AiComposerSlashItem> items;
    // A source set in m_itemsSource replaces the catalogue entirely. With neither a source nor an
    // assistant the list stays empty.
    if (m_itemsSource) {
        items = m_itemsSource(trigger);
    } else if (m_assistant) {
        const AiAssistantEnvironment &environment = m_assistant->environment();
        AiIdePort &ide = environment.ide();
        AiComposerSlashCatalogInput input;
        input.projectId = environment.openProjectId();
        input.projectTypeId = environment.openProjectTypeId();
        if (input.projectId && appContainer().contains<ControllerProject>()) {
            const std::optional<ProjectModel> &project = appContainer().read<ControllerProject>().currentProject();
            // The environment and the project controller are separate sources. The name is used
            // when both point to the same project, so a mismatch yields no name rather than that
            // of another project.
            if (project && project->uid == *input.projectId)
                input.projectName = project->name;
        }
        input.openTabPaths = ide.openFilePaths();
        input.activeFilePath = ide.activeFilePath();
        input.projectRoot = ide.projectRoot();
        const QString root = input.projectRoot.value_or(QString());
        // Without a project root there is nothing to list, and projectPaths keeps its default.
        if (!root.isEmpty())
            input.projectPaths = ProjectDiskReadCache::cachedDiskPaths(ide.diskRevision(), root);
        // The projects an "@" token may name, with their files, are what the
        // menu has looked up for this appearance.
        if (m_slashMenu) {
            input.projects = m_slashMenu->mentionProjects();
            input.otherProjectPaths = m_slashMenu->otherProjectPaths();
            input.expandedOtherProjectIds = m_slashMenu->expandedOtherProjectIds();
        }
        input.pinnedProjectIds = AiComposerContextHistory::instance().pinnedProjectIds();
        input.query = trigger.query;
        input.trigger = trigger.trigger;
        items = AiComposerSlashCatalog::instance().build(input);
    }
    // The menu's row order, so that an index names the same row here and there.
    return AiComposerSlashMenuWidget::rowOrder(items);
}

void AiAssistantComposerBarWidget::onPromptControllerChanged()
{
    refreshSendButton();
    syncSlashTriggerFromController();
}

// Compares the controller with the last text and caret seen, then settles the menu into one of
// three states: no trigger, a trigger the user dismissed, or a trigger to show. Both the field's
// and the controller's change signals lead here, so it has to tolerate being called twice for one
// edit.
void AiAssistantComposerBarWidget::syncSlashTriggerFromController()
{
    if (!m_promptController)
        return;
    const QString text = m_promptController->text();
    const int caret = m_promptController->selection().extentOffset;
    // A moved caret with unchanged text means navigation, not typing; that combination is passed
    // to the detection as its second argument.
    const bool caretMoved = caret != m_lastCaret;
    const bool textUnchanged = text == m_lastText;
    // Stored before any return below, so a second call for the same edit sees no movement and does
    // not take the change for a new one.
    m_lastCaret = caret;
    m_lastText = text;

    const std::optional<AiComposerSlashTrigger> trigger =
        AiComposerSlashTrigger::detectFromController(*m_promptController, caretMoved && textUnchanged);
    if (!trigger) {
        // Once the token is gone, so is the memory of its dismissal; a new token at the same
        // position can open the menu again.
        if (m_trigger || m_dismissedStart) {
            clearSlashMenuState();
            refreshSlashMenu();
        }
        return;
    }
    if (m_dismissedStart) {
        // A dismissal is remembered by the token's start. While the caret stays put, a repeated
        // call for that token keeps the menu closed; a caret move or a token with another start
        // ends the dismissal.
        if (!caretMoved && trigger->start == *m_dismissedStart) {
            if (m_trigger) {
                m_trigger.reset();
                m_highlight = 0;
                m_items.clear();
                refreshSlashMenu();
            }
            return;
        }
        m_dismissedStart.reset();
    }
    // An unchanged trigger keeps its rows and highlight. This is what makes the second call for
    // one edit cheap and preserves rows the menu has reported since.
    if (m_trigger && *m_trigger == *trigger)
        return;
    m_trigger = trigger;
    m_items = buildSlashItems(*trigger);
    if (m_highlight >= m_items.size())
        m_highlight = std::max(0, int(m_items.size()) - 1);
    refreshSlashMenu();
}

// Also forgets the dismissed token, unlike dismissSlashMenu, which records it so that the menu
// stays closed.
void AiAssistantComposerBarWidget::clearSlashMenuState()
{
    m_trigger.reset();
    m_highlight = 0;
    m_items.clear();
    m_dismissedStart.reset();
}

void AiAssistantComposerBarWidget::dismissSlashMenu()
{
    if (!m_trigger)
        return;
    // Must be read before the trigger is reset on the next line.
    m_dismissedStart = m_trigger->start;
    m_trigger.reset();
    m_highlight = 0;
    m_items.clear();
    refreshSlashMenu();
}

// Replaces the token with the command's text, or with nothing for the other categories, and puts
// the caret behind it. In "fix /te now" the token spans 4 to 7; a command inserting "/test" gives
// "fix /test now" with the caret at 4 + 5 = 9. Any other item gives "fix  now" with the caret at
// 4.
void AiAssistantComposerBarWidget::applySlashItem(const AiComposerSlashItem &item)
{
    if (!m_trigger || !m_promptController)
        return;
    // A copy, because m_trigger is cleared further down and can also change when an edit of the
    // text runs the sync.
    const AiComposerSlashTrigger trigger = *m_trigger;
    QString text;
    if (m_assistant) {
        // The assistant performs the edit itself, and its resulting text is read back so that the
        // field and the assistant agree.
        m_assistant->applyComposerSlashSelection(item, trigger.start, trigger.end);
        text = m_assistant->composer()._promptText;
    } else {
        // The bar alone: the same edit of the text, without a chip.
        const QString current = m_promptController->text();
        // The stored offsets may lie beyond the current text. Clamping the end to no less than the
        // start keeps the replaced range from being reversed.
        const int from = std::clamp(trigger.start, 0, int(current.size()));
        const int to = std::clamp(trigger.end, from, int(current.size()));
        const QString inserted =
            item.category == AiComposerSlashCategory::commands ? item.insertText.value_or(QString()) : QString();
        text = current.left(from) + inserted + current.mid(to);
    }
    // Computed before the menu state is cleared, since item may refer to a row held in that state.
    const int insertLength =
        item.category == AiComposerSlashCategory::commands ? int(item.insertText.value_or(QString()).size()) : 0;
    const int caret = std::clamp(trigger.start + insertLength, 0, int(text.size()));
    clearSlashMenuState();
    TextEditingValue value;
    value.text = text;
    value.selection = TextSelection::collapsed(caret);
    m_promptController->setValue(value);
    if (m_callbacks.textChanged)
        m_callbacks.textChanged(text);
    // Cleared a second time because setValue and the callback can run the sync, which may find a
    // trigger in the inserted text and open the menu again right after a choice.
    clearSlashMenuState();
    refreshSlashMenu();
    // The focus is given back after the frame, when the bar may already be gone, so the callback
    // goes through a guarded pointer.
    QPointer<AiAssistantComposerBarWidget> self(this);
    afterFrame(this, [self] {
        if (self)
            self->m_field->editor()->setFocus();
    });
}

void AiAssistantComposerBarWidget::refreshSlashMenu()
{
    // While rows are showing, Enter belongs to the menu, so the field must not submit on it. Each
    // path that changes the trigger or the rows has to end here, or this setting would go stale.
    m_field->setSubmitOnEnter(!isSlashMenuActive());
    if (!m_trigger) {
        m_slashMenu->dismiss();
        return;
    }
    m_slashMenu->setInputs(*m_trigger, m_highlight, m_items);
    m_slashMenu->show();
}

void AiAssistantComposerBarWidget::submitPrompt()
{
    // A second guard besides the field's submit setting: a submission arriving while rows are
    // showing does not send a half-typed token.
    if (isSlashMenuActive())
        return;
    if (m_callbacks.send)
        m_callbacks.send();
}

// A coroutine that yields true when the clipboard held attachment paths and false when it did not
// or when the bar was destroyed meanwhile.
QCoro::Task<bool> AiAssistantComposerBarWidget::handleClipboardPaste()
{
    QPointer<AiAssistantComposerBarWidget> self(this);
    QCoro::Task<QStringList> reading = ClipboardPasteHelper::readAttachmentPaths();
    const QStringList paths = co_await std::move(reading);
    // The bar can be deleted while the clipboard is being read, so after the await members are
    // reached through self, and not before this check.
    if (!self || paths.isEmpty())
        co_return false;
    if (self->m_callbacks.drop)
        self->m_callbacks.drop(paths);
    co_return true;
}

} // namespace orvane
