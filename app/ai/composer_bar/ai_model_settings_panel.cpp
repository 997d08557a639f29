/*
 * Draws the selected model's switches from one Values snapshot and sends each choice out through a
 * Handlers callback. The constructor lays down the lasting frame: header, summary line, scroll
 * area and an empty effort holder. rebuild() then fills it, and runs again on each setValues(). A
 * chip press changes nothing here by itself: it calls its handler, and the new state shows only
 * when fresh values are handed in. The effort holder outlives redraws, marks where the replaceable
 * sections end, and is what animateEffort() slides. valuesFrom() and handlersFor() read the same
 * assistant and belong together as a pair.
 */
#include "app/ai/composer_bar/ai_model_settings_panel.h"

#include "app/ai/composer_bar/ai_composer_text_label.h"
#include "app/ai/controller/ai_assistant_billing.h"
#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/ai/model/ai_model_catalog.h"
#include "app/ui/custom_text_size.h"
#include "app/ui/dialog_close_button.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_icons.h"
#include "app/ui/orvane_option_chip.h"
#include "app/ui/orvane_popup_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace orvane {
namespace {

// The parent must not be null: its pixel ratio decides how finely the icon is rendered, so the
// icon stays sharp on a scaled screen.
QLabel *modelSettingsIcon(const QString &icon, int size, QRgb color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFixedSize(size, size);
    label->setPixmap(OrvaneIcons::pixmap(icon, size, QColor::fromRgba(color), parent->devicePixelRatioF()));
    return label;
}

// A rounded dark bordered box: icon, title over subtitle, then the content.
QWidget *modelSettingsCard(const QString &icon, const QString &title, const QString &subtitle, QWidget *content,
                           QWidget *parent)
{
    auto *card = new QFrame(parent);
    // The style sheet below selects by this name, so the border stays on the card. Labels are
    // frames too, and an unscoped rule would draw a box around each text inside.
    card->setObjectName(QStringLiteral("model-settings-section"));
    card->setProperty("title", title);
    card->setStyleSheet(QStringLiteral("#model-settings-section { background: #1E2130; border: 1px solid "
                                       "rgba(255,255,255,25); border-radius: 10px; }"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(8);
    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(modelSettingsIcon(icon, 16, OrvaneColors::mutedText, card), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(AiComposerTextLabel::create(title, CustomTextSize::size11(card), true, OrvaneColors::text, card));
    QLabel *sub = AiComposerTextLabel::create(subtitle, CustomTextSize::size10(card), false, OrvaneColors::mutedText, card);
    sub->setObjectName(QStringLiteral("model-settings-subtitle"));
    sub->setWordWrap(true);
    texts->addWidget(sub);
    top->addLayout(texts, 1);
    column->addLayout(top);
    // The content arrives without a parent. From here the card owns it, so deleting the card in
    // rebuild() also deletes the chips.
    content->setParent(card);
    column->addWidget(content);
    return card;
}

} // namespace

// Builds what lasts as long as the panel. The texts of the summary line and all sections are left
// empty here, because rebuild() sets them both the first time and on later redraws.
AiModelSettingsPanel::AiModelSettingsPanel(Values values, Handlers handlers, QWidget *parent)
    : QWidget(parent), m_values(std::move(values)), m_handlers(std::move(handlers))
{
    setObjectName(QStringLiteral("AiModelSettingsPanel"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(14, 12, 14, 14);
    column->setSpacing(10);

    auto *header = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(8);
    titles->addWidget(
        AiComposerTextLabel::create(QStringLiteral("Model settings"), CustomTextSize::size12(this), true, OrvaneColors::text, content));
    auto *summary = new QFrame(content);
    summary->setObjectName(QStringLiteral("model-settings-summary"));
    summary->setStyleSheet(QStringLiteral("#model-settings-summary { background: #1A1A26; border-radius: 8px; }"));
    auto *summaryRow = new QHBoxLayout(summary);
    summaryRow->setContentsMargins(8, 6, 8, 6);
    summaryRow->setSpacing(6);
    summaryRow->addWidget(modelSettingsIcon(QStringLiteral("memory_outlined"), 14, OrvaneColors::mutedText, summary));
    QLabel *label = AiComposerTextLabel::create(QString(), CustomTextSize::size11(this), true, OrvaneColors::text, summary);
    // rebuild() finds this label and the badge by their object names and uses the result
    // unchecked, so a name changed here must be changed there too.
    label->setObjectName(QStringLiteral("model-settings-label"));
    // An ignored width keeps a long model name from widening the panel: the label takes what the
    // icon and the badge leave over.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    summaryRow->addWidget(label, 1);
    QLabel *badge = AiComposerTextLabel::create(QString(), CustomTextSize::size10(this), true, OrvaneColors::accent, summary);
    badge->setObjectName(QStringLiteral("model-settings-badge"));
    badge->setStyleSheet(QStringLiteral("background: rgba(242,102,35,40); border-radius: 8px; padding: 2px 8px;"));
    summaryRow->addWidget(badge);
    titles->addWidget(summary);
    header->addLayout(titles, 1);
    QPointer<AiModelSettingsPanel> self(this);
    auto *close = new DialogCloseButton(
        [self] {
            // The handler is looked up at the click, not when the button is made, so the button
            // follows a later setValues(). The guard covers a panel that is already gone and a
            // caller that passed no close handler.
            if (self && self->m_handlers.onClose)
                self->m_handlers.onClose();
        },
        true, QStringLiteral("Close"), 32, 18, QStringLiteral("close_rounded"), content);
    close->setObjectName(QStringLiteral("model-settings-close"));
    header->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(header);

    auto *divider = new QFrame(content);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: rgba(255,255,255,25);"));
    column->addWidget(divider);

    auto *scroll = new QScrollArea(content);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    m_sections = new QWidget;
    m_sectionsLayout = new QVBoxLayout(m_sections);
    m_sectionsLayout->setContentsMargins(0, 0, 0, 0);
    m_sectionsLayout->setSpacing(0);
    // This holder has to be in the layout before the first rebuild(), whose clearing loop stops at
    // it and whose sections are inserted above it.
    m_effortHolder = new QWidget(m_sections);
    m_effortHolder->setObjectName(QStringLiteral("model-settings-effort"));
    m_effortLayout = new QVBoxLayout(m_effortHolder);
    m_effortLayout->setContentsMargins(0, 0, 0, 0);
    m_effortHolder->setMaximumHeight(0);
    m_sectionsLayout->addWidget(m_effortHolder);
    // The stretch below the holder takes the spare height, so a short list of sections stays at
    // the top.
    m_sectionsLayout->addStretch(1);
    scroll->setWidget(m_sections);
    column->addWidget(scroll, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new OrvanePopupPanel(content, double(panelWidth), 12.0, 10.0, QColor::fromRgba(0xFF242736), this));
    // Comes last because rebuild() needs the layouts, the holder and the named labels, and the
    // labels are found only once the content hangs below this panel.
    rebuild();
}

AiModelSettingsPanel::~AiModelSettingsPanel() = default;

// Values and handlers are replaced together, since a section depends on both: new capabilities
// with old handlers could hide a switch or show one that leads nowhere.
void AiModelSettingsPanel::setValues(Values values, Handlers handlers)
{
    m_values = std::move(values);
    m_handlers = std::move(handlers);
    rebuild();
}

QString AiModelSettingsPanel::effortChipLabel(AiModelEffort effort)
{
    // There is no default branch, so a compiler can warn when a level is added without a label.
    // The highest level leaves the switch and takes the text after it.
    switch (effort) {
    case AiModelEffort::low: return QStringLiteral("Low");
    case AiModelEffort::medium: return QStringLiteral("Med");
    case AiModelEffort::high: return QStringLiteral("High");
    case AiModelEffort::extraHigh: return QStringLiteral("X-High");
    case AiModelEffort::max: break;
    }
    return QStringLiteral("Max");
}

QString AiModelSettingsPanel::effortLongLabel(AiModelEffort effort)
{
    // Only the two levels whose chip text is shortened are spelled out here, "Med" as "Medium" and
    // "X-High" as "Extra High". The others reuse the chip text, so "High" is the same in both
    // places.
    switch (effort) {
    case AiModelEffort::medium: return QStringLiteral("Medium");
    case AiModelEffort::extraHigh: return QStringLiteral("Extra High");
    default: return effortChipLabel(effort);
    }
}

QString AiModelSettingsPanel::effortSubtitle(AiModelEffort effort)
{
    switch (effort) {
    case AiModelEffort::low: return QStringLiteral("Fastest responses with lighter reasoning.");
    case AiModelEffort::medium: return QStringLiteral("Balanced speed and reasoning depth.");
    case AiModelEffort::high: return QStringLiteral("Deeper analysis for harder tasks.");
    case AiModelEffort::extraHigh: return QStringLiteral("Maximum quality; uses more tokens.");
    case AiModelEffort::max: break;
    }
    return QStringLiteral("Highest depth and cost for this model.");
}

// One level is no choice, so at least two are needed, and effort only matters while the model
// thinks. With levels low and high, thinking off and thinkingAlwaysOn set, the section shows; with
// thinkingAlwaysOn unset it does not.
bool AiModelSettingsPanel::_showEffort(const Values &values, const Handlers &handlers)
{
    if (values.capabilities.effortLevels.size() < 2 || !handlers.onEffort)
        return false;
    return values.thinking || values.capabilities.thinkingAlwaysOn;
}

std::optional<QString> AiModelSettingsPanel::markedTierId(const QList<AiContextBudgetTier> &tiers,
                                                          const std::optional<QString> &selectedTierId, qint64 budget)
{
    // Both tests run on each tier in turn, so list order decides, not the kind of match. With
    // tiers a = 100 and b = 200, selected id b and budget 100, the answer is a, because a matches
    // the budget before b is reached.
    for (const AiContextBudgetTier &tier : tiers) {
        if ((selectedTierId && tier.id == *selectedTierId) || tier.tokens == budget)
            return tier.id;
    }
    if (tiers.isEmpty())
        return std::nullopt;
    return tiers.first().id;
}

// Brings the whole panel in line with m_values and m_handlers. The sections above go first,
// because the effort section needs to know whether anything stands over it. The choice between
// sliding and jumping comes last, when the new effort card exists and can be measured.
void AiModelSettingsPanel::rebuild()
{
    findChild<QLabel *>(QStringLiteral("model-settings-label"))->setText(m_values.modelLabel);
    auto *badge = findChild<QLabel *>(QStringLiteral("model-settings-badge"));
    badge->setText(m_values.costBadge);
    // An empty badge would still paint its padding as a small coloured pill, so it is hidden
    // instead.
    badge->setVisible(!m_values.costBadge.isEmpty());

    // Everything above the effort holder is drawn afresh.
    while (m_sectionsLayout->count() > 0) {
        QLayoutItem *first = m_sectionsLayout->itemAt(0);
        if (first->widget() == m_effortHolder)
            break;
        // takeAt() gives up the layout item but leaves its widget alive, so both are deleted. For
        // the spacings between sections widget() is null, and deleting null does nothing.
        m_sectionsLayout->takeAt(0);
        delete first->widget();
        delete first;
    }
    m_titles.clear();
    // The banner label was deleted with its section just now. Clearing the pointer keeps
    // infoBannerText() from reading it when this redraw makes no new banner.
    m_banner = nullptr;
    int insertAt = 0;
    // insertAt counts layout items, spacings included, and so always points just before the effort
    // holder. The first section goes in at 0; for the second, a spacing takes 1 and the section 2,
    // which leaves insertAt at 3. A section with an empty title is drawn but stays out of
    // sectionTitles().
    auto add = [&](QWidget *section, const QString &title) {
        if (insertAt > 0) {
            m_sectionsLayout->insertSpacing(insertAt, 8);
            ++insertAt;
        }
        m_sectionsLayout->insertWidget(insertAt, section);
        ++insertAt;
        if (!title.isEmpty())
            m_titles << title;
    };
    const AiModelSettingsCapabilities &caps = m_values.capabilities;
    // The capability says the model can do it, the handler says someone listens. A switch is drawn
    // only when both hold.
    if (caps.supportsFast && m_handlers.onFast) {
        auto *chips = new OrvaneBooleanChipRow(m_values.fast, m_handlers.onFast);
        add(modelSettingsCard(QStringLiteral("bolt_outlined"), QStringLiteral("Fast"),
                              QStringLiteral("Use Composer's faster variant for this model."), chips, m_sections),
            QStringLiteral("Fast"));
    }
    if (caps.supportsThinkingToggle && !caps.thinkingAlwaysOn && m_handlers.onThinking) {
        auto *chips = new OrvaneBooleanChipRow(m_values.thinking, m_handlers.onThinking);
        chips->setObjectName(QStringLiteral("model-settings-thinking"));
        add(modelSettingsCard(QStringLiteral("psychology_outlined"), QStringLiteral("Thinking"),
                              QStringLiteral("Extended reasoning before responding."), chips, m_sections),
            QStringLiteral("Thinking"));
    } else if (caps.thinkingAlwaysOn && caps.effortLevels.size() >= 2) {
        // The banner stands in for the switch when thinking cannot be turned off but its depth can
        // be chosen. A model that always thinks and has fewer than two levels gets neither.
        auto *banner = new QFrame(m_sections);
        banner->setObjectName(QStringLiteral("model-settings-banner"));
        banner->setStyleSheet(QStringLiteral("#model-settings-banner { background: rgba(242,102,35,30); "
                                             "border-radius: 8px; }"));
        auto *row = new QHBoxLayout(banner);
        row->setContentsMargins(10, 8, 10, 8);
        row->addWidget(modelSettingsIcon(QStringLiteral("psychology_outlined"), 16, OrvaneColors::accent, banner));
        m_banner = AiComposerTextLabel::create(QStringLiteral("Extended reasoning is always on for this model."),
                                     CustomTextSize::size11(this), false, OrvaneColors::text, banner);
        m_banner->setWordWrap(true);
        row->addWidget(m_banner, 1);
        add(banner, QString());
    }
    if (caps.showContext()) {
        const std::optional<QString> marked =
            markedTierId(caps.budgetTiers, m_values.selectedTierId, m_values.contextTokenBudget);
        auto *picker = new QWidget;
        auto *pickerLayout = new QVBoxLayout(picker);
        pickerLayout->setContentsMargins(0, 0, 0, 0);
        // Without tiers or without a handler the card still appears, with its title and subtitle
        // over an empty picker.
        if (marked && m_handlers.onContextTier) {
            QList<QWidget *> chips;
            for (const AiContextBudgetTier &tier : caps.budgetTiers) {
                OrvaneOptionChip::Options options;
                options.label = tier.label;
                options.tooltip = tier.sizeLabel;
                options.selected = tier.id == *marked;
                const QString id = tier.id;
                // The chip keeps its own copies of the handler and the tier id, so it depends
                // neither on m_handlers, which setValues() replaces, nor on the tier list.
                const std::function<void(const QString &)> onTier = m_handlers.onContextTier;
                auto *chip = new OrvaneOptionChip(options, [onTier, id] { onTier(id); });
                chip->setObjectName(QStringLiteral("tier-chip-") + id);
                chips << chip;
            }
            pickerLayout->addWidget(new OrvaneOptionChipRow(chips, 6, false, true));
        }
        add(modelSettingsCard(QStringLiteral("memory_outlined"), QStringLiteral("Context window"),
                              QStringLiteral("How much conversation history the model can use."), picker, m_sections),
            QStringLiteral("Context window"));
    }

    // The effort section keeps its holder so that it can slide.
    while (QLayoutItem *child = m_effortLayout->takeAt(0)) {
        delete child->widget();
        delete child;
    }
    // Cleared before the section is decided, so that effortFullHeight() answers 0 when no card
    // follows instead of measuring the deleted one.
    m_effortCard = nullptr;
    const bool showEffort = _showEffort(m_values, m_handlers);
    if (showEffort) {
        // The gap to the section above is a margin inside the holder, not a spacing in the outer
        // layout. It therefore slides with the card, and a shut section leaves no gap behind.
        m_effortLayout->setContentsMargins(0, insertAt > 0 ? 8 : 0, 0, 0);
        QList<QWidget *> chips;
        const std::function<void(AiModelEffort)> onEffort = m_handlers.onEffort;
        for (const AiModelEffort level : caps.effortLevels) {
            OrvaneOptionChip::Options options;
            options.label = effortChipLabel(level);
            options.tooltip = effortLongLabel(level);
            options.selected = level == m_values.effort;
            auto *chip = new OrvaneOptionChip(options, [onEffort, level] { onEffort(level); });
            chip->setObjectName(QStringLiteral("effort-chip-") + AiModelEffortX::id(level));
            chips << chip;
        }
        m_effortCard = modelSettingsCard(QStringLiteral("tune_rounded"), QStringLiteral("Reasoning effort"),
                                         effortSubtitle(m_values.effort), new OrvaneOptionChipRow(chips, 6, false, true),
                                         m_effortHolder);
        m_effortLayout->addWidget(m_effortCard);
    }
    // The first draw takes its state at once, since a popup that opens should not start by
    // sliding. Later redraws slide only when the condition flips; otherwise a slide already under
    // way is left to finish.
    if (!m_built) {
        m_built = true;
        m_effortOpen = showEffort;
        m_effortHolder->setMaximumHeight(showEffort ? QWIDGETSIZE_MAX : 0);
    } else if (showEffort != m_effortOpen) {
        animateEffort(showEffort);
    }
}

void AiModelSettingsPanel::animateEffort(bool open)
{
    // Set at the start of the slide, not at its end. A redraw in the middle then sees no change
    // and does not start the slide again.
    m_effortOpen = open;
    // Two timers would both set the holder's maximum height and pull it in different directions.
    m_effortAnimation.cancel();
    // The smaller value is what is really seen. A resting open section has no real maximum, so its
    // height of, say, 120 counts; in the middle of a slide the maximum may already be below the
    // last laid out height. Starting there lets a reversed slide continue without a jump.
    const int from = std::min(m_effortHolder->height(), m_effortHolder->maximumHeight());
    const int to = open ? effortFullHeight() : 0;
    const qint64 startMs = Clock::instance().nowMs();
    QPointer<QWidget> holder(m_effortHolder);
    m_effortHolder->setMaximumHeight(from);
    m_effortAnimation = Clock::instance().periodic(16, this, [holder, from, to, open, startMs](const TimerHandle &timer) {
        // Progress comes from the clock, not from counting ticks, so late ticks make the slide
        // coarser but not longer.
        const double t =
            std::clamp(double(Clock::instance().nowMs() - startMs) / double(effortTransitionMs), 0.0, 1.0);
        // Fast at first, then slowing. Opening from 0 to 120, at 90 of 180 ms t is 0.5 and eased
        // is 1 - 0.125 = 0.875, which gives a height of 105.
        const double eased = 1.0 - std::pow(1.0 - t, 3.0);
        if (holder)
            holder->setMaximumHeight(int(std::lround(from + (to - from) * eased)));
        if (t >= 1.0 || !holder) {
            // Open, the section follows its content again.
            if (holder && open)
                holder->setMaximumHeight(QWIDGETSIZE_MAX);
            // The callback receives its handle as const, so the timer is stopped through a copy.
            TimerHandle done = timer;
            done.cancel();
        }
    });
}

QStringList AiModelSettingsPanel::sectionTitles() const
{
    // Works on a copy, because m_titles holds only the sections above the holder. Effort is drawn
    // below them and so comes last.
    QStringList titles = m_titles;
    if (m_effortOpen)
        titles << QStringLiteral("Reasoning effort");
    return titles;
}

int AiModelSettingsPanel::effortFullHeight() const
{
    if (!m_effortCard)
        return 0;
    // With a top margin of 8 and a card that asks for 112, the slide opens to 120.
    return m_effortLayout->contentsMargins().top() + m_effortCard->sizeHint().height();
}

int AiModelSettingsPanel::effortSectionHeight() const
{
    // Shut, the maximum is 0 and wins. Fully open, the maximum has no effect and the card's full
    // height counts. Partway, a maximum of 69 against a full height of 120 gives 69.
    return std::min(m_effortHolder->maximumHeight(), effortFullHeight());
}

QString AiModelSettingsPanel::infoBannerText() const
{
    return m_banner ? m_banner->text() : QString();
}

// Takes a snapshot: later changes in the assistant reach the panel only through another
// valuesFrom() and setValues().
AiModelSettingsPanel::Values AiModelSettingsPanel::valuesFrom(ControllerAiAssistant &assistant)
{
    Values values;
    values.capabilities = assistant.modelSettingsCapabilities();
    values.modelLabel = AiModelCatalog::displayLabel(assistant.autoModel(), assistant.maxMode(), assistant.selectedModelId());
    values.costBadge = assistant.billing()._billingCostBadge();
    values.contextTokenBudget = assistant.contextTokenBudget();
    values.selectedTierId = assistant.selectedContextBudgetTierId();
    values.fast = assistant.fastMode();
    // In max mode the user's own thinking switch is not consulted; the chat decides. This value
    // also feeds _showEffort(), so it can open or shut the effort section.
    values.thinking = assistant.maxMode() ? assistant.chat()._maxModeForcesThinking() : assistant.thinkingEnabled();
    values.effort = assistant.modelEffort();
    return values;
}

AiModelSettingsPanel::Handlers AiModelSettingsPanel::handlersFor(ControllerAiAssistant &assistant,
                                                                 std::function<void()> onClose)
{
    // Read once, here. Which handlers exist is thus fixed for the model selected now, and after a
    // change of model a new set is needed along with new values. The conditions mirror those in
    // rebuild(), so a handler is left empty where its section would not be drawn.
    const AiModelSettingsCapabilities caps = assistant.modelSettingsCapabilities();
    // The handlers keep a plain pointer, so the assistant must outlive them and any panel holding
    // them.
    ControllerAiAssistant *owner = &assistant;
    Handlers handlers;
    if (caps.showContext())
        handlers.onContextTier = [owner](const QString &id) { owner->setContextBudgetTier(id); };
    if (caps.supportsFast)
        handlers.onFast = [owner](bool on) { owner->setFastMode(on); };
    if (caps.supportsThinkingToggle && !caps.thinkingAlwaysOn)
        handlers.onThinking = [owner](bool on) { owner->setThinkingEnabled(on); };
    if (caps.effortLevels.size() >= 2)
        handlers.onEffort = [owner](AiModelEffort effort) { owner->setModelEffort(effort); };
    handlers.onClose = std::move(onClose);
    return handlers;
}

} // namespace orvane
