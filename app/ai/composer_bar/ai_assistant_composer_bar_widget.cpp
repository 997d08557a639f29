#include "app/ai/composer_bar/ai_assistant_composer_bar_widget.h"

#include "app/ai/composer/ai_composer_mention_text_editing_controller.h"
#include "app/ai/composer_bar/ai_composer_context_chips_row_widget.h"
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

namespace orvane {
namespace {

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
        QStringList paths;
        for (const QUrl &url : event->mimeData()->urls())
            paths << url.toLocalFile();
        event->acceptProposedAction();
        m_bar->handleDroppedPaths(paths);
    }

private:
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

ButtonStyle composerRoundStyle(ButtonStyle style)
{
    style.shape = RoundedShape{.radius = 16};
    style.padding = QMarginsF();
    style.minimumSize = QSizeF(32, 32);
    return style;
}

} // namespace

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
        queueView->setParent(this);
        column->addWidget(queueView);
    }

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
    connect(m_field, &OrvaneTextField::submitted, this, [this] {
        if (m_callbacks.send)
            m_callbacks.send();
    });
    connect(m_field, &OrvaneTextField::changed, this, [this](const QString &text) {
        if (m_callbacks.textChanged)
            m_callbacks.textChanged(text);
    });
    if (m_promptController)
        connect(m_promptController, &OrvaneTextController::changed, this, [this] { refreshSendButton(); });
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
    column->addWidget(box);

    if (m_promptController)
        m_promptController->setPendingAttachments(m_state.pendingAttachments);
    refresh();
}

AiAssistantComposerBarWidget::~AiAssistantComposerBarWidget() = default;

void AiAssistantComposerBarWidget::setState(const AiComposerBarState &state)
{
    const bool attachmentsChanged = state.pendingAttachments != m_state.pendingAttachments;
    m_state = state;
    if (attachmentsChanged && m_promptController)
        m_promptController->setPendingAttachments(m_state.pendingAttachments);
    refresh();
}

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
    const bool typed = m_promptController && !m_promptController->text().trimmed().isEmpty();
    return typed || !m_state.pendingAttachments.isEmpty() || !m_state.contextChips.isEmpty();
}

void AiAssistantComposerBarWidget::setDragOver(bool dragOver)
{
    if (m_dragOver == dragOver)
        return;
    m_dragOver = dragOver;
    refresh();
}

void AiAssistantComposerBarWidget::handleDroppedPaths(const QStringList &paths)
{
    setDragOver(false);
    QStringList kept;
    for (const QString &path : paths) {
        if (!path.isEmpty())
            kept << path;
    }
    if (!kept.isEmpty() && m_callbacks.drop)
        m_callbacks.drop(kept);
}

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
    m_optimize->setEnabled(!m_state.optimizing && !m_state.busy);
    m_optimize->setBusy(m_state.optimizing);
    m_inputBox->update();
    refreshSendButton();
}

void AiAssistantComposerBarWidget::refreshSendButton()
{
    const AiComposerSendButtonLook look = sendButtonLook(m_state, hasContent());
    m_send->setEnabled(look.enabled);
    m_send->setIconName(look.queues ? QStringLiteral("queue") : QStringLiteral("arrow_upward"));
    setOrvanePlainToolTip(m_send, look.tooltip);
}

bool AiAssistantComposerBarWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field->editor() && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape && !key->isAutoRepeat() && m_state.editing) {
            if (m_callbacks.cancelEdit)
                m_callbacks.cancelEdit();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace orvane
