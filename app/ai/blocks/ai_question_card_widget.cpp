/*
 * Draws one question card from two sources: the answer stored by the assistant, and the local pick
 * held in m_selected, m_customMode and the custom text field. Taps and typing change the local
 * pick, then _refresh() redraws the card, tiles included; a stored answer overrides the local
 * pick. _submit() sends the pick and redraws once more when the call is done. Changes of the
 * assistant come through _onAssistantChanged(), which redraws only when a watched value differs. A
 * tap replaces the very tile that was tapped, so tile code must not touch the tile afterwards.
 */
#include "app/ai/blocks/ai_question_card_widget.h"

#include "app/ai/blocks/ai_block_chrome.h"
#include "app/ai/blocks/ai_question_selection_helper.h"
#include "app/ai/blocks/ai_work_log_colors.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/core/spawn.h"
#include "app/ui/field_decoration.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_focus_ring.h"
#include "app/ui/orvane_text_controller.h"
#include "app/ui/orvane_text_field.h"
#include "app/ui/theme_helper.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <functional>

namespace orvane {
namespace {

const QString kQuestionCardCustomLabel = QStringLiteral("Other \u2014 type your own");

// One choice of the card; the whole tile is the tap target, and a Tab stop
// that Return, Enter or Space taps while it may be tapped.
class QuestionCardTile final : public QFrame {
public:
    // How a tile is drawn. `selected` is the current pick, `chosen` the pick of a stored answer;
    // _rebuildTiles() sets `chosen` only together with `selected`, and `tappable` only while no
    // answer is stored.
    struct Look {
        bool selected = false;
        bool chosen = false;
        bool recommended = false;
        bool tappable = false;
    };

    QuestionCardTile(const QString &id, const QString &label, const std::optional<QString> &description,
                     const QString &leading, const Look &look, std::function<void()> onTap, QWidget *parent)
        : QFrame(parent), m_look(look), m_onTap(std::move(onTap))
    {
        // _refresh() finds the replacement of a focused tile by this name, so it has to depend on
        // the option id alone and stay the same from one rebuild to the next.
        setObjectName(QStringLiteral("ai-question-option-") + id);
        setProperty("selected", look.selected);
        setProperty("chosen", look.chosen);
        setProperty("recommended", look.recommended);
        setCursor(look.tappable ? Qt::PointingHandCursor : Qt::ArrowCursor);
        setFocusPolicy(look.tappable ? Qt::StrongFocus : Qt::NoFocus);
        OrvaneFocusRing::track();
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(10, 8, 10, 8);
        row->setSpacing(8);
        row->addWidget(AiBlockChrome::plainLabel(leading, iconColor(), this), 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout();
        texts->setSpacing(2);
        texts->addWidget(AiBlockChrome::plainLabel(label, OrvaneColors::text, this,
                                           look.selected || look.chosen ? QFont::DemiBold : QFont::Normal));
        if (description && !description->trimmed().isEmpty())
            texts->addWidget(AiBlockChrome::plainLabel(*description, OrvaneColors::mutedText, this, QFont::Normal, -1));
        row->addLayout(texts, 1);
        if (look.chosen) {
            QLabel *badge = AiBlockChrome::plainLabel(QStringLiteral("Chosen"), AiWorkLogColors::successGreen, this,
                                              QFont::DemiBold, -1);
            badge->setObjectName(QStringLiteral("badge"));
            row->addWidget(badge, 0, Qt::AlignTop);
        } else if (look.recommended) {
            QLabel *badge = AiBlockChrome::plainLabel(QStringLiteral("Recommended"), OrvaneColors::amber, this,
                                              QFont::DemiBold, -1);
            badge->setObjectName(QStringLiteral("badge"));
            row->addWidget(badge, 0, Qt::AlignTop);
        }
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && m_look.tappable && rect().contains(event->position().toPoint())
            && m_onTap) {
            // The tap may rebuild the card and delete this tile.
            const std::function<void()> tap = m_onTap;
            tap();
            return;
        }
        QFrame::mouseReleaseEvent(event);
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        // As for a tap, the press may delete this tile.
        if (m_look.tappable && m_onTap && OrvaneFocusRing::pressOnKey(event, m_onTap))
            return;
        QFrame::keyPressEvent(event);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = rgba(OrvaneColors::transparent);
        QColor border = rgba(OrvaneColors::hairline);
        double width = 1.0;
        if (m_look.chosen) {
            fill = withAlphaColor(AiWorkLogColors::successGreen, 0.12);
            border = rgba(AiWorkLogColors::successGreen);
            width = 2.0;
        } else if (m_look.selected) {
            fill = withAlphaColor(OrvaneColors::accent, 0.12);
            border = rgba(OrvaneColors::accent);
        }
        QPainterPath path;
        // The pen is centred on the path, so the path is inset by half its width to keep the whole
        // stroke inside the tile: 1 pixel for the 2.0 border of a chosen tile, 0.5 for the others.
        path.addRoundedRect(QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2), 8, 8);
        painter.fillPath(path, fill);
        painter.setPen(QPen(border, width));
        painter.drawPath(path);
        OrvaneFocusRing::paintIfShown(this, painter, QRectF(rect()), 8);
    }

private:
    QRgb iconColor() const
    {
        if (m_look.chosen)
            return AiWorkLogColors::successGreen;
        return m_look.selected ? OrvaneColors::accent : OrvaneColors::mutedText;
    }

    Look m_look;
    std::function<void()> m_onTap;
};

} // namespace

AiQuestionCardWidget::AiQuestionCardWidget(ControllerAiAssistant &assistant, const QString &messageId,
                                           const AiQuestionPrompt &question, QWidget *parent)
    : QFrame(parent), m_assistant(&assistant), m_messageId(messageId), m_question(question)
{
    setObjectName(QStringLiteral("AiQuestionCardWidget"));
    if (const std::optional<AiQuestionOption> recommended = m_question.recommendedOption())
        m_recommendedId = recommended->id;
    // A single-choice question starts with the recommended option picked, so "Continue" can be
    // pressed at once. A multi-select one starts empty, and the recommendation is only a badge
    // there.
    if (!m_question.multiSelect && !m_recommendedId.isEmpty())
        m_selected = {m_recommendedId};

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(8);
    auto *header = new QHBoxLayout();
    header->setSpacing(6);
    m_headerIcon = AiBlockChrome::plainLabel(QString(), OrvaneColors::accent, this, QFont::DemiBold);
    m_headerTitle = AiBlockChrome::plainLabel(QString(), OrvaneColors::accent, this, QFont::DemiBold, -1);
    m_headerTitle->setObjectName(QStringLiteral("header"));
    header->addWidget(m_headerIcon);
    header->addWidget(m_headerTitle, 1);
    column->addLayout(header);
    QLabel *prompt = AiBlockChrome::plainLabel(m_question.prompt, OrvaneColors::text, this, QFont::Bold);
    prompt->setObjectName(QStringLiteral("prompt"));
    column->addWidget(prompt);
    m_compactRow = new QWidget(this);
    auto *compactRow = new QHBoxLayout(m_compactRow);
    compactRow->setContentsMargins(0, 0, 0, 0);
    compactRow->setSpacing(6);
    compactRow->addWidget(AiBlockChrome::plainLabel(QStringLiteral("\u2713"), AiWorkLogColors::successGreen, m_compactRow));
    m_compact = AiBlockChrome::plainLabel(QString(), OrvaneColors::text, m_compactRow);
    m_compact->setObjectName(QStringLiteral("compact"));
    compactRow->addWidget(m_compact, 1);
    column->addWidget(m_compactRow);
    m_tiles = new QWidget(this);
    m_tilesLayout = new QVBoxLayout(m_tiles);
    m_tilesLayout->setContentsMargins(0, 0, 0, 0);
    m_tilesLayout->setSpacing(6);
    column->addWidget(m_tiles);

    m_customController = new OrvaneTextController(QString(), this);
    m_customField = new OrvaneTextField(m_customController, this);
    m_customField->setObjectName(QStringLiteral("custom-answer"));
    FieldDecoration decoration;
    decoration.hintText = QStringLiteral("Type your answer\u2026");
    m_customField->setDecoration(decoration).setMinLines(1).setMaxLines(3).setSubmitOnEnter(true);
    column->addWidget(m_customField);
    // _canSubmit() depends on the typed text, so each edit redraws. The field is not one of the
    // tiles that a redraw replaces, so it keeps its focus while the user types.
    connect(m_customField, &OrvaneTextField::changed, this, [this](const QString &) { _refresh(); });
    connect(m_customField, &OrvaneTextField::submitted, this, [this](const QString &) {
        spawn(_submit(), QStringLiteral("AiQuestionCardWidget._submit"));
    });

    m_footer = new QWidget(this);
    auto *footer = new QHBoxLayout(m_footer);
    footer->setContentsMargins(0, 0, 0, 0);
    footer->addStretch(1);
    m_continue = new OrvaneButton(QStringLiteral("Continue"), ThemeHelper::orvaneFilledButtonStyle(), m_footer);
    m_continue->setObjectName(QStringLiteral("continue"));
    footer->addWidget(m_continue);
    connect(m_continue, &QAbstractButton::clicked, this,
            [this] { spawn(_submit(), QStringLiteral("AiQuestionCardWidget._submit")); });
    column->addWidget(m_footer);

    m_continuing = new QWidget(this);
    auto *continuing = new QHBoxLayout(m_continuing);
    continuing->setContentsMargins(0, 0, 0, 0);
    continuing->setSpacing(6);
    continuing->addWidget(AiBlockChrome::plainLabel(QStringLiteral("\u22ef"), OrvaneColors::mutedText, m_continuing));
    QLabel *continuingText =
        AiBlockChrome::plainLabel(QStringLiteral("Continuing in chat\u2026"), OrvaneColors::mutedText, m_continuing);
    continuingText->setObjectName(QStringLiteral("continuing"));
    continuing->addWidget(continuingText, 1);
    column->addWidget(m_continuing);

    connect(&assistant, &ChangeNotifier::changed, this, [this] { _onAssistantChanged(); });
    // _refresh() works on the child widgets made above, so this first call has to come after them.
    _refresh();
}

// Gives no value while no answer is stored, and also once the assistant is gone; the card then
// treats the question as unanswered.
std::optional<QString> AiQuestionCardWidget::_storedAnswer() const
{
    if (!m_assistant)
        return std::nullopt;
    return m_assistant->questionAnswerFor(m_messageId, m_question.id);
}

bool AiQuestionCardWidget::_isLatest() const
{
    return m_assistant && m_assistant->latestAssistantMessageId() == m_messageId;
}

// Redraws only if the answer, the latest flag or the busy flag differs from what _refresh() last
// noted in m_watched. Without the test, an unrelated signal would rebuild the tiles, possibly
// under a pressed mouse button. A further controller value that affects the drawing has to be
// added to Watched as well.
void AiQuestionCardWidget::_onAssistantChanged()
{
    if (!m_assistant)
        return;
    const Watched now{_storedAnswer(), _isLatest(), m_assistant->isSelectedChatTurnBusy()};
    if (now == m_watched)
        return;
    _refresh();
}

// Without a stored answer this is the live pick. With one, the stored text is matched against the
// options and the local fields are not consulted. Text that names no option becomes the custom
// entry: for options "Red" and "Blue", "Blue" gives that option's id, while "Teal" gives custom
// mode with "Teal" as its text.
AiQuestionCardWidget::ResolvedSelection
AiQuestionCardWidget::_displaySelection(const std::optional<QString> &stored) const
{
    if (!stored)
        return {m_selected, m_customMode, m_customController->text()};
    const QStringList named = AiQuestionSelectionHelper::optionIdsForAnswer(*stored, m_question);
    if (!named.isEmpty())
        return {named, false, QString()};
    return {{}, true, *stored};
}

// Typed text is enough by itself in custom mode. Otherwise a multi-select question needs at least
// one option and a single-choice question exactly one. A single-choice question in custom mode has
// no option picked, so blank text there cannot be sent.
bool AiQuestionCardWidget::_canSubmit(const std::optional<QString> &stored) const
{
    if (stored)
        return false;
    if (m_customMode && !m_customController->text().trimmed().isEmpty())
        return true;
    if (m_question.multiSelect)
        return !m_selected.isEmpty();
    return m_selected.size() == 1;
}

void AiQuestionCardWidget::_toggleOption(const QString &optionId)
{
    if (_storedAnswer())
        return;
    if (m_question.multiSelect) {
        // removeOne() returns false when the id was not there, which makes this a toggle. New
        // picks go to the end: ticking A, then B, then A off and on again leaves B, A.
        if (!m_selected.removeOne(optionId))
            m_selected.append(optionId);
    } else {
        // Picking an option replaces the previous one, leaves custom mode and drops the typed
        // text, so one answer is left to send. Tapping the picked option again keeps it picked.
        m_selected = {optionId};
        m_customMode = false;
        m_customController->clear();
    }
    _refresh();
}

void AiQuestionCardWidget::_toggleCustom()
{
    if (_storedAnswer())
        return;
    m_customMode = !m_customMode;
    // Entering custom mode drops the picked options, but in a multi-select question options ticked
    // afterwards stay beside the typed text. Leaving it brings no earlier pick back; a
    // single-choice question then has nothing to send until an option is tapped.
    if (m_customMode)
        m_selected.clear();
    _refresh();
    // Comes after _refresh(), which is what shows the field and may first put the focus on the new
    // custom tile.
    if (m_customMode)
        m_customField->setFocus();
}

void AiQuestionCardWidget::_refresh()
{
    const std::optional<QString> stored = _storedAnswer();
    const bool busy = m_assistant && m_assistant->isSelectedChatTurnBusy();
    m_watched = Watched{stored, _isLatest(), busy};
    const bool answered = stored.has_value();
    // An answered card shrinks to one line only when the sending is over, the chat is idle and its
    // reply is no longer the latest. Under the latest reply it keeps the chosen tiles, and while
    // sending or busy it also shows the "Continuing in chat" line.
    const bool compact = answered && !m_submitting && !busy && !m_watched.latest;
    const bool continuing = answered && (m_submitting || busy);
    const ResolvedSelection shown = _displaySelection(stored);

    m_answeredLook = answered;
    const QRgb tone = answered ? AiWorkLogColors::successGreen : OrvaneColors::accent;
    for (QLabel *label : {m_headerIcon, m_headerTitle}) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, rgba(tone));
        label->setPalette(palette);
    }
    m_headerIcon->setText(answered ? QStringLiteral("\u2714") : QStringLiteral("?"));
    m_headerTitle->setText(answered ? QStringLiteral("Choice saved") : QStringLiteral("Orvane needs your input"));

    m_compactRow->setVisible(compact);
    if (compact)
        m_compact->setText(QStringLiteral("You chose: ") + *stored);
    // A choice pressed from the keyboard rebuilds the tiles: the focus goes
    // to the new tile of the same choice, not on through the transcript.
    QWidget *focused = QApplication::focusWidget();
    QString focusedTile;
    if (focused && m_tiles->isAncestorOf(focused)) {
        focusedTile = focused->objectName();
        focused->clearFocus();
    }
    m_tiles->setVisible(!compact);
    _clearTiles();
    if (!compact)
        _rebuildTiles(stored, shown);
    // Looks through the layout, not the children of m_tiles: old tiles waiting for deletion are
    // still children under the same names, but _clearTiles() has taken them out of the layout.
    // Tiles of an answered card accept no focus, so it is not restored there.
    for (int i = 0; !focusedTile.isEmpty() && i < m_tilesLayout->count(); ++i) {
        QWidget *tile = m_tilesLayout->itemAt(i)->widget();
        if (tile && tile->objectName() == focusedTile && tile->focusPolicy() != Qt::NoFocus)
            tile->setFocus(Qt::TabFocusReason);
    }
    m_customField->setVisible(!compact && !answered && m_customMode);
    m_footer->setVisible(!compact && !answered);
    // Stays off while an answer is on its way, so a second click cannot send it again; _submit()
    // tests m_submitting too, for Enter.
    m_continue->setEnabled(_canSubmit(stored) && !m_submitting);
    m_continue->setBusy(m_submitting);
    m_continuing->setVisible(!compact && continuing);
    update();
}

void AiQuestionCardWidget::_clearTiles()
{
    // Later, not now: the tap being handled may be one of these tiles'.
    QLayoutItem *item = nullptr;
    // takeAt() hands over the layout item but not the widget, which stays a child of m_tiles, so
    // each is deleted in its own way. Hiding the widget at once keeps old and new tiles from
    // showing together until the deferred deletion runs.
    while ((item = m_tilesLayout->takeAt(0))) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

void AiQuestionCardWidget::_rebuildTiles(const std::optional<QString> &stored, const ResolvedSelection &shown)
{
    const bool answered = stored.has_value();
    const QPointer<AiQuestionCardWidget> self(this);
    // Shown at once: the layout would show a new tile only on the next
    // pass of the event loop.
    const auto addTile = [this](QWidget *tile) {
        m_tilesLayout->addWidget(tile);
        tile->show();
    };
    for (const AiQuestionOption &option : m_question.options) {
        const bool selected = shown.optionIds.contains(option.id);
        if (answered && !selected)
            continue;
        QuestionCardTile::Look look;
        look.selected = selected;
        look.chosen = answered && selected;
        look.recommended = option.id == m_recommendedId;
        look.tappable = !answered;
        QString leading;
        if (m_question.multiSelect)
            leading = selected ? QStringLiteral("\u2611") : QStringLiteral("\u2610");
        else if (look.chosen)
            leading = QStringLiteral("\u2714");
        else
            leading = selected ? QStringLiteral("\u25C9") : QStringLiteral("\u25CB");
        const QString id = option.id;
        addTile(new QuestionCardTile(id, option.label, option.description, leading, look,
                                                      [self, id] {
                                                          if (self)
                                                              self->_toggleOption(id);
                                                      },
                                                      m_tiles));
    }
    // Before an answer the custom tile is offered whenever the question allows one; afterwards it
    // appears only if the answer named no option, with the answer's text as its label.
    if (m_question.allowCustom && (!answered || shown.custom)) {
        QuestionCardTile::Look look;
        look.selected = shown.custom;
        look.chosen = answered && shown.custom;
        look.tappable = !answered;
        const QString typed = shown.customText.trimmed();
        const QString label = answered && !typed.isEmpty() ? typed : kQuestionCardCustomLabel;
        addTile(new QuestionCardTile(QString::fromLatin1(kCustomOptionId), label, std::nullopt,
                                                      look.chosen ? QStringLiteral("\u2714") : QStringLiteral("\u270E"),
                                                      look,
                                                      [self] {
                                                          if (self)
                                                              self->_toggleCustom();
                                                      },
                                                      m_tiles));
    }
}

// Up to the co_await this works on the card directly; after it the card may have been destroyed.
// It clears neither the pick nor the typed text, so after an error they are still there to be sent
// again.
QCoro::Task<void> AiQuestionCardWidget::_submit()
{
    if (!m_assistant || m_submitting || !_canSubmit(_storedAnswer()))
        co_return;
    // Set before the redraw and the call, so that the button goes busy and a second Enter is
    // turned away by the test above.
    m_submitting = true;
    _refresh();
    const QPointer<AiQuestionCardWidget> self(this);
    const QString typed = m_customController->text().trimmed();
    const std::optional<QString> custom = m_customMode ? std::optional<QString>(typed) : std::nullopt;
    QCoro::Task<std::optional<QString>> sending =
        m_assistant->submitQuestionAnswer(m_messageId, custom, m_question, m_selected);
    const std::optional<QString> error = co_await std::move(sending);
    // `self` turns null if the card was destroyed during the wait, so no member may be used before
    // this test.
    if (!self)
        co_return;
    // Cleared whatever the outcome; the redraw then shows the stored answer, or "Continue" ready
    // again if none was stored.
    m_submitting = false;
    _refresh();
    if (!error)
        co_return;
    AiBlockChrome::showSnackBar(this, *error);
}

void AiQuestionCardWidget::paintEvent(QPaintEvent *)
{
    AiBlockChrome::paintCard(this, rgba(OrvaneColors::raisedSurface),
                             rgba(m_answeredLook ? AiWorkLogColors::successGreen : OrvaneColors::accent));
}

} // namespace orvane
