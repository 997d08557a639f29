/*
 * Shows the plan of one reply as a card with prose, tappable checklist rows and build buttons, and
 * swaps these for a text editor while the plan is edited. The assistant owns the plan; the card
 * keeps only a snapshot of it in m_watched. A change signal leads to a new snapshot, and if that
 * differs, _refresh sets what is visible and rebuilds the read view. Taps, saves and builds go to
 * the assistant, so what they change comes back by the same path. _refresh draws from the snapshot
 * alone, so the snapshot has to be updated first.
 */
#include "app/ai/blocks/ai_plan_canvas_widget.h"

#include "app/ai/blocks/ai_block_chrome.h"
#include "app/ai/blocks/ai_markdown_summary_widget.h"
#include "app/ai/blocks/ai_work_log_colors.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/ai/markup/ai_plan_canvas_helper.h"
#include "app/core/spawn.h"
#include "app/ui/field_decoration.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_text_controller.h"
#include "app/ui/orvane_text_field.h"
#include "app/ui/theme_helper.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <functional>

namespace orvane {
namespace {

// One checklist item; the whole row is the tap target while enabled.
class PlanCanvasChecklistRow final : public QWidget {
public:
    // The row never flips its own mark: the checked state is read once here, and a tap shows only
    // when the card is rebuilt from the changed plan.
    PlanCanvasChecklistRow(const AiPlanChecklistItem &item, bool enabled, std::function<void()> onTap, QWidget *parent)
        : QWidget(parent), m_enabled(enabled), m_onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("plan-item-") + QString::number(item.lineIndex));
        setProperty("checked", item.checked);
        setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 2, 0, 2);
        row->setSpacing(8);
        row->addWidget(AiBlockChrome::plainLabel(item.checked ? QStringLiteral("\u2611") : QStringLiteral("\u2610"),
                                       item.checked ? AiWorkLogColors::successGreen : OrvaneColors::mutedText, this),
                       0, Qt::AlignTop);
        QLabel *label =
            AiBlockChrome::plainLabel(item.label, item.checked ? OrvaneColors::mutedText : OrvaneColors::text, this);
        label->setObjectName(QStringLiteral("label"));
        QFont font = label->font();
        font.setStrikeOut(item.checked);
        label->setFont(font);
        row->addWidget(label, 1);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Releasing outside the row cancels the tap, as with a button.
        if (event->button() == Qt::LeftButton && m_enabled && m_onTap && rect().contains(event->position().toPoint())) {
            // The tap redraws the card, which replaces this row.
            const std::function<void()> tap = m_onTap;
            // Running the copy keeps the closure alive whatever happens to the row meanwhile; no
            // member is used after the call.
            tap();
            return;
        }
        QWidget::mouseReleaseEvent(event);
    }

private:
    bool m_enabled;
    std::function<void()> m_onTap;
};

} // namespace

AiPlanCanvasWidget::AiPlanCanvasWidget(ControllerAiAssistant &assistant, const QString &messageId, QWidget *parent)
    : QFrame(parent), m_assistant(&assistant), m_messageId(messageId)
{
    auto *column = new QVBoxLayout(this);
    // The last 10 below the box keep the next block apart.
    column->setContentsMargins(12, 10, 12, 20);
    column->setSpacing(8);

    auto *header = new QHBoxLayout();
    header->setSpacing(6);
    header->addWidget(AiBlockChrome::plainLabel(QStringLiteral("\u2611"), OrvaneColors::accent, this, QFont::DemiBold));
    header->addWidget(AiBlockChrome::plainLabel(QStringLiteral("Plan"), OrvaneColors::text, this, QFont::DemiBold), 1);
    m_editLink = new OrvaneButton(QStringLiteral("Edit"), AiBlockChrome::linkStyle(), this);
    m_editLink->setObjectName(QStringLiteral("edit"));
    header->addWidget(m_editLink);
    connect(m_editLink, &QAbstractButton::clicked, this, [this] { _enterEdit(); });
    column->addLayout(header);

    m_readView = new QWidget(this);
    m_readLayout = new QVBoxLayout(m_readView);
    m_readLayout->setContentsMargins(0, 0, 0, 0);
    m_readLayout->setSpacing(0);
    column->addWidget(m_readView);

    // With `this` as context the connection ends when either side is destroyed, so no change
    // reaches a dead card.
    connect(&assistant, &ChangeNotifier::changed, this, [this] { _onAssistantChanged(); });
    // The first snapshot is taken by hand, since no change signal may come for a plan that is
    // already there. _refresh uses the edit link and the read view, so both are made above.
    m_watched = _read();
    _refresh();
}

AiPlanCanvasWidget::Watched AiPlanCanvasWidget::_read() const
{
    // With no assistant a default snapshot stands in, so callers need no null check of their own.
    if (!m_assistant)
        return {};
    return {m_assistant->canBuildPlanForMessage(m_messageId), m_assistant->planBodyForMessage(m_messageId),
            m_assistant->isSelectedChatTurnBusy()};
}

void AiPlanCanvasWidget::_onAssistantChanged()
{
    const Watched now = _read();
    // The assistant also signals changes that do not concern this reply. Stopping here spares the
    // rebuild and keeps the rows and buttons in place under the pointer.
    if (now == m_watched)
        return;
    m_watched = now;
    _refresh();
}

void AiPlanCanvasWidget::_refresh()
{
    // A body of only spaces or line breaks counts as no plan.
    const bool shown = m_watched.canBuild && m_watched.body && !m_watched.body->trimmed().isEmpty();
    // Under a reply without the plan the card takes no room.
    setVisible(shown);
    // Old rows may stay in the hidden card; they are replaced when it is next shown for reading.
    if (!shown)
        return;
    m_editLink->setVisible(!_editing);
    m_editLink->setEnabled(!m_watched.busy);
    if (m_editView)
        m_editView->setVisible(_editing);
    m_readView->setVisible(!_editing);
    // During an edit the hidden read view is left stale, and the typed text is not touched by
    // incoming changes. Leaving the edit calls _refresh again, which catches up.
    if (!_editing)
        _rebuildReadView();
}

void AiPlanCanvasWidget::_rebuildReadView()
{
    // New views are shown at once: the layout would show them only on the
    // next pass of the event loop.
    const auto add = [this](QWidget *view) {
        m_readLayout->addWidget(view);
        view->show();
    };
    // takeAt hands over the layout item but not its widget, so each is disposed of separately.
    // Spacers have no widget, and a null item ends the loop.
    while (QLayoutItem *item = m_readLayout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // Later: a row's own tap may be what redraws.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    const QString body = m_watched.body.value_or(QString());
    const bool enabled = !m_watched.busy;
    const QString prose = AiPlanCanvasHelper::proseWithoutChecklist(body);
    const QList<AiPlanChecklistItem> items = AiPlanCanvasHelper::checklistItems(body);
    if (!prose.isEmpty()) {
        auto *markdown = new AiMarkdownSummaryWidget(prose, false, m_readView);
        markdown->setObjectName(QStringLiteral("plan-prose"));
        add(markdown);
    }
    if (!items.isEmpty()) {
        if (!prose.isEmpty())
            m_readLayout->addSpacing(8);
        const QPointer<AiPlanCanvasWidget> self(this);
        for (const AiPlanChecklistItem &item : items) {
            // Copied out of the item, since the list ends with this call while the tap comes
            // later. The index refers to the body read in this pass.
            const qsizetype line = item.lineIndex;
            add(new PlanCanvasChecklistRow(item, enabled,
                                                               [self, line] {
                                                                   if (self && self->m_assistant)
                                                                       self->m_assistant->togglePlanChecklistItem(
                                                                           line, self->m_messageId);
                                                               },
                                                               m_readView));
        }
    }
    // The body is not blank here, so if the helper finds neither prose nor items the whole text is
    // shown rather than an empty card.
    if (prose.isEmpty() && items.isEmpty()) {
        auto *markdown = new AiMarkdownSummaryWidget(body, false, m_readView);
        markdown->setObjectName(QStringLiteral("plan-prose"));
        add(markdown);
    }
    m_readLayout->addSpacing(10);
    auto *buttons = new QWidget(m_readView);
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    auto *build = new OrvaneButton(QStringLiteral("Build"), ThemeHelper::orvaneFilledButtonStyle(), buttons);
    build->setObjectName(QStringLiteral("build"));
    auto *parallel =
        new OrvaneButton(QStringLiteral("Build in parallel"), ThemeHelper::orvaneOutlinedButtonStyle(), buttons);
    parallel->setObjectName(QStringLiteral("build-parallel"));
    build->setEnabled(enabled);
    parallel->setEnabled(enabled);
    row->addWidget(build);
    row->addWidget(parallel);
    row->addStretch(1);
    connect(build, &QAbstractButton::clicked, this,
            [this] { spawn(_build(false), QStringLiteral("AiPlanCanvasWidget._build")); });
    connect(parallel, &QAbstractButton::clicked, this,
            [this] { spawn(_build(true), QStringLiteral("AiPlanCanvasWidget._build")); });
    add(buttons);
}

void AiPlanCanvasWidget::_ensureEditView()
{
    // Made when first asked for: every reply row has a plan card, and few
    // are ever edited.
    if (m_editView)
        return;
    m_editView = new QWidget(this);
    auto *edit = new QVBoxLayout(m_editView);
    edit->setContentsMargins(0, 0, 0, 0);
    edit->setSpacing(8);
    _editController = new OrvaneTextController(QString(), this);
    m_editField = new OrvaneTextField(_editController, m_editView);
    m_editField->setObjectName(QStringLiteral("plan-editor"));
    FieldDecoration decoration;
    decoration.hintText = QStringLiteral("Edit the plan. Use - [ ] checklist items for steps.");
    m_editField->setDecoration(decoration).setMinLines(8).setMaxLines(20);
    edit->addWidget(m_editField);
    auto *editButtons = new QHBoxLayout();
    auto *save = new OrvaneButton(QStringLiteral("Save plan"), ThemeHelper::orvaneFilledButtonStyle(), m_editView);
    save->setObjectName(QStringLiteral("save"));
    auto *cancel = new OrvaneButton(QStringLiteral("Cancel"), ThemeHelper::orvaneOutlinedButtonStyle(), m_editView);
    cancel->setObjectName(QStringLiteral("cancel"));
    editButtons->addWidget(save);
    editButtons->addWidget(cancel);
    editButtons->addStretch(1);
    edit->addLayout(editButtons);
    connect(save, &QAbstractButton::clicked, this, [this] { _saveEdit(); });
    connect(cancel, &QAbstractButton::clicked, this, [this] { _cancelEdit(); });
    // The cast holds because the constructor installs a QVBoxLayout on the card. The editor lands
    // below the read view, and _refresh shows just one of the two.
    static_cast<QVBoxLayout *>(layout())->addWidget(m_editView);
}

void AiPlanCanvasWidget::_enterEdit()
{
    // The link is disabled while a turn runs; this check covers a call that comes by another way.
    if (m_watched.busy)
        return;
    _ensureEditView();
    // Filled anew on each entry, so text left over from a cancelled edit is dropped.
    _editController->setText(m_watched.body.value_or(QString()));
    _editing = true;
    _refresh();
}

void AiPlanCanvasWidget::_saveEdit()
{
    if (m_assistant)
        m_assistant->updatePlanBodyForMessage(_editController->text(), m_messageId);
    // If the update signals a change at once, _onAssistantChanged runs while _editing is still
    // true and skips the read view, and a later signal may find nothing new. So the snapshot is
    // read again and the card refreshed here, after the flag is cleared.
    _editing = false;
    m_watched = _read();
    _refresh();
}

void AiPlanCanvasWidget::_cancelEdit()
{
    // Nothing is sent to the assistant; the read view is rebuilt from the snapshot, which kept up
    // with changes during the edit.
    _editing = false;
    _refresh();
}

QCoro::Task<void> AiPlanCanvasWidget::_build(bool parallel)
{
    if (!m_assistant)
        co_return;
    // The card may be deleted while the build is awaited. The guard lives in the coroutine's own
    // frame, so it can be tested afterwards, before `this` is used again.
    const QPointer<AiPlanCanvasWidget> self(this);
    QCoro::Task<std::optional<QString>> building = m_assistant->buildPlanFromMessage(m_messageId, parallel);
    const std::optional<QString> error = co_await std::move(building);
    // No value means there is no message to show.
    if (!self || !error)
        co_return;
    AiBlockChrome::showSnackBar(this, *error);
}

void AiPlanCanvasWidget::paintEvent(QPaintEvent *)
{
    // The base paintEvent is not called, so QFrame adds no frame of its own; the child widgets are
    // painted on top of this.
    AiBlockChrome::paintCard(this, withAlphaColor(OrvaneColors::raisedSurface, 0.6), rgba(OrvaneColors::hairline), 10);
}

} // namespace orvane
