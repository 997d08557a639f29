/*
 * Draws the composer's model button and the two popups it opens, the model menu and the settings
 * panel. The assistant holds the state: presses call its setters, and its changed signal makes the
 * button, the menu and the panel read the values again. The button refreshes at once, but the
 * popups do so through a queued connection, because they may delete the very widget whose press
 * caused the change. Both popups go through showAnchored, which clears the pointer that marks a
 * popup as open once it has closed.
 */
#include "app/ai/composer_bar/ai_composer_model_selector_widget.h"

#include "app/ai/composer_bar/ai_composer_tap_area.h"
#include "app/ai/composer_bar/ai_model_settings_panel.h"
#include "app/ai/controller/ai_assistant_billing.h"
#include "app/ai/controller/ai_assistant_environment.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/ai/model/ai_billing_settings.h"
#include "app/ai/model/ai_context_budget_tier.h"
#include "app/ai/model/ai_model_catalog.h"
#include "app/core/spawn.h"
#include "app/ui/anchored_popup_helper.h"
#include "app/ui/custom_text_size.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_focus_ring.h"
#include "app/ui/orvane_icons.h"
#include "app/ui/orvane_modal_route.h"
#include "app/ui/orvane_plain_tooltip.h"
#include "app/ui/orvane_popup_panel.h"
#include "app/ui/orvane_search_text_field.h"
#include "app/ui/orvane_shrink_wrap_scroll_area.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <functional>

namespace orvane {
namespace {

// The format is set to plain before the text, so that characters such as "<" in a name are shown
// and not read as markup. The size is cut to whole pixels and kept at 1 or more, as QFont takes no
// pixel size of 0: 12.8 gives 12 and 0.5 gives 1.
QLabel *modelSelText(const QString &text, double size, QFont::Weight weight, QRgb color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    QFont font = label->font();
    font.setPixelSize(std::max(1, int(size)));
    font.setWeight(weight);
    label->setFont(font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, QColor::fromRgba(color));
    label->setPalette(pal);
    return label;
}

QLabel *modelSelIcon(const QString &icon, int size, QRgb color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // The icon's name goes into the object name, so a toggle's state can be found as
    // model-icon-toggle_on or model-icon-toggle_off.
    label->setObjectName(QStringLiteral("model-icon-") + icon);
    label->setTextFormat(Qt::PlainText);
    label->setPixmap(OrvaneIcons::pixmap(icon, size, QColor::fromRgba(color)));
    return label;
}

QWidget *modelSelDivider(QWidget *parent)
{
    auto *divider = new QWidget(parent);
    divider->setObjectName(QStringLiteral("model-menu-divider"));
    divider->setFixedHeight(1);
    // Without this a plain widget would not paint the Window colour set below, and the line would
    // be invisible.
    divider->setAutoFillBackground(true);
    QPalette pal = divider->palette();
    pal.setColor(QPalette::Window, withAlphaColor(OrvaneColors::text, 0.08));
    divider->setPalette(pal);
    return divider;
}

// The menu: Auto and MAX (not while searching), the search field, the note
// while Auto is on, and the catalogue by family. It redraws its list when
// the selection or the search changes; the search field stays. The arrow
// keys walk from the search field through the rows that can be pressed,
// Return or Enter presses the one that holds focus.
class ModelSelMenu final : public QWidget {
public:
    // Keeps references to the assistant and the search controller and owns neither, so both have
    // to live as long as the menu. The browse list is fixed at opening; what changes later is read
    // from the assistant on each rebuild.
    ModelSelMenu(ControllerAiAssistant &assistant, OrvaneTextController &search, QList<AiModelOption> browse,
                 OrvaneModalRoute *route)
        : m_assistant(assistant), m_search(search), m_browse(std::move(browse)), m_route(route)
    {
        setObjectName(QStringLiteral("AiComposerModelMenu"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        // Shrink-wrapped: a search that leaves few rows, or none, leaves a
        // short menu instead of a tall empty one.
        auto *scroll = new OrvaneShrinkWrapScrollArea;
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        // Lets the colour of the popup panel show through behind the rows.
        scroll->viewport()->setAutoFillBackground(false);
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(6, 6, 6, 6);
        column->setSpacing(2);
        // The toggles and the model list are separate boxes with the search field between them. A
        // rebuild empties the two boxes and leaves the field alone, so typing keeps its focus and
        // caret.
        m_toggles = new QWidget(content);
        m_togglesLayout = new QVBoxLayout(m_toggles);
        m_togglesLayout->setContentsMargins(0, 0, 0, 0);
        column->addWidget(m_toggles);
        auto *field = new PopupSearchField(&m_search, QStringLiteral("Search models"), content);
        m_field = field;
        column->addWidget(field);
        m_list = new QWidget(content);
        m_listLayout = new QVBoxLayout(m_list);
        m_listLayout->setContentsMargins(0, 0, 0, 0);
        m_listLayout->setSpacing(2);
        column->addWidget(m_list);
        column->addStretch(1);
        scroll->setWidget(content);
        m_scroll = scroll;
        layout->addWidget(new OrvanePopupPanel(scroll, std::nullopt, 8.0, 8.0, QColor::fromRgba(0xFF242736), this));
        // This one can run at once: the text changes in the search field, which a rebuild does not
        // delete.
        connect(&m_search, &OrvaneTextController::changed, this, [this] { rebuild(); });
        // Later, not inside the notice: the row that was tapped may be on the stack.
        connect(&m_assistant, &ChangeNotifier::changed, this, [this] { rebuild(); }, Qt::QueuedConnection);
        // The arrows reach the menu from whichever of its parts holds focus,
        // before the scroll area would take them for scrolling.
        qApp->installEventFilter(this);
        rebuild();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Installed on the application, this filter sees the events of every widget, so the cheap
        // test on the type comes first.
        if (event->type() != QEvent::KeyPress)
            return false;
        QWidget *focus = QApplication::focusWidget();
        // One key press can pass the filter several times, for the window and for parents of the
        // focused widget. Taking it only at the focused widget moves the focus one row per press,
        // and the ancestor test leaves keys outside the menu alone.
        if (watched != focus || !focus || !isAncestorOf(focus))
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        // Arrows with Shift, Ctrl or Alt go through to the field or row. The keypad flag is
        // ignored, since some platforms set it on ordinary arrow keys as well.
        if ((key->key() != Qt::Key_Down && key->key() != Qt::Key_Up) ||
            (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        moveFocus(key->key() == Qt::Key_Down ? 1 : -1);
        // The key is consumed even when the focus could not move, so at the last row Down does not
        // start scrolling the list.
        return true;
    }

private:
    // The rows that take a press, in the order they are drawn.
    QList<QWidget *> pressableRows() const
    {
        // Relies on rows being direct children of their box and created in the order they are laid
        // out, since findChildren answers in child order. Disabled rows are left out: with Auto
        // on, only the Auto and MAX rows can be reached.
        QList<QWidget *> rows;
        for (QWidget *box : {m_toggles, m_list}) {
            if (!box->isVisible())
                continue;
            for (auto *row : box->findChildren<AiComposerTapArea *>(Qt::FindDirectChildrenOnly)) {
                if (row->isEnabled())
                    rows << row;
            }
        }
        return rows;
    }

    // Down from the search field goes to the first row, Up from the first
    // row back to the field; the ends do not wrap.
    void moveFocus(int step)
    {
        const QList<QWidget *> rows = pressableRows();
        // The index is -1 when the search field has the focus. Down then gives 0, the first row,
        // and Up gives -2, which goes back to the field just as Up from row 0 does with -1.
        const qsizetype at = rows.indexOf(QApplication::focusWidget());
        const qsizetype next = at + step;
        if (next < 0) {
            if (QWidget *editor = m_field->editorWidget())
                editor->setFocus(Qt::BacktabFocusReason);
            return;
        }
        if (next >= rows.size())
            return;
        OrvaneFocusRing::showForKeyboard();
        rows[next]->setFocus(step > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        // Scrolls just far enough to show the row with 8 pixels to spare above or below it.
        m_scroll->ensureWidgetVisible(rows[next], 0, 8);
    }

    void rebuild()
    {
        // The focused row is drawn anew: its successor takes the focus, so
        // that a key that switched Auto leaves the keyboard where it was.
        QWidget *focus = QApplication::focusWidget();
        // Taken before rebuildRows, which deletes the focused row. The object name is what links
        // the old row to its successor, so names must be unique and stay the same from one rebuild
        // to the next. It is empty when the focus is elsewhere, and then the focus is not touched.
        const QString focusedRow = focus && (m_toggles->isAncestorOf(focus) || m_list->isAncestorOf(focus))
                                       ? focus->objectName()
                                       : QString();
        rebuildRows();
        if (focusedRow.isEmpty())
            return;
        for (QWidget *row : pressableRows()) {
            if (row->objectName() == focusedRow) {
                row->setFocus(Qt::OtherFocusReason);
                return;
            }
        }
        // Reached when the row is gone or can no longer be pressed, for example a model row after
        // Auto was switched on. The search field takes the focus, so the arrow keys go on working.
        if (QWidget *editor = m_field->editorWidget())
            editor->setFocus(Qt::OtherFocusReason);
    }

    // Deletes the rows and builds them again from the assistant's present state. As the old ones
    // go at once and not through deleteLater, this must not run from inside a row's own press.
    void rebuildRows()
    {
        // Trimmed, so a query of spaces alone counts as no search and the toggles stay.
        const QString query = m_search.text().trimmed();
        const bool searching = !query.isEmpty();
        const bool autoOn = m_assistant.autoModel();
        clear(m_togglesLayout);
        clear(m_listLayout);
        m_toggles->setVisible(!searching);
        if (!searching) {
            m_togglesLayout->addWidget(toggleRow(QStringLiteral("model-menu-auto"), QStringLiteral("Auto"),
                                                 QStringLiteral("Balanced quality and speed, recommended for most tasks."),
                                                 autoOn, [this](bool on) { m_assistant.setAutoModel(on); }));
            m_togglesLayout->addWidget(modelSelDivider(m_toggles));
            m_togglesLayout->addWidget(toggleRow(QStringLiteral("model-menu-max"), QStringLiteral("MAX"),
                                                 QStringLiteral("Boost reasoning on the current model."),
                                                 m_assistant.maxMode(), [this](bool on) { m_assistant.setMaxMode(on); }));
        }
        if (!searching && autoOn) {
            auto *note = modelSelText(QStringLiteral("Turn off Auto to choose a model manually."),
                                      CustomTextSize::size10(this), QFont::Normal, OrvaneColors::mutedText, m_list);
            note->setObjectName(QStringLiteral("model-menu-auto-note"));
            m_listLayout->addWidget(note);
        }
        // A search asks the catalogue itself; without one the list handed over at opening is
        // shown.
        const QList<AiModelOption> models = searching ? AiModelCatalog::search(query) : m_browse;
        const AiBillingSettings billing = m_assistant.environment().billingSettings();
        const QString selectedId = m_assistant.selectedModelId();
        bool first = true;
        for (const AiModelFamily family : AiModelCatalog::familiesIn(models)) {
            // The first family gets a line only while browsing, where it parts the list from the
            // search field or the note. With two families, a search draws one divider and browsing
            // draws two.
            const bool divided = !first || !searching;
            first = false;
            if (divided)
                m_listLayout->addWidget(modelSelDivider(m_list));
            auto *header = modelSelText(AiModelFamilyX::displayLabel(family), CustomTextSize::size10(this), QFont::Bold,
                                        OrvaneColors::mutedText, m_list);
            QFont font = header->font();
            font.setLetterSpacing(QFont::AbsoluteSpacing, 0.35);
            header->setFont(font);
            header->setObjectName(QStringLiteral("model-family-header"));
            header->setProperty("divided", divided);
            header->setContentsMargins(8, 4, 8, 2);
            m_listLayout->addWidget(header);
            // Goes through the whole list once per family, which groups the rows and keeps the
            // order the models have within a family.
            for (const AiModelOption &model : models) {
                // Auto disables the model rows during a search as well, and no row is marked as
                // selected while it is on, even if its id is the stored one.
                if (model.family == family)
                    m_listLayout->addWidget(modelRow(model, billing, !autoOn, !autoOn && model.id == selectedId));
            }
        }
    }

    static void clear(QVBoxLayout *layout)
    {
        // takeAt hands the item over to the caller, and deleting an item does not delete its
        // widget, so both are deleted. The widget goes first, since it is reached through the
        // item.
        while (QLayoutItem *item = layout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
    }

    QWidget *toggleRow(const QString &name, const QString &title, const QString &description, bool on,
                       std::function<void(bool)> onChange)
    {
        // The press sends the opposite of the state the row was drawn with: drawn on, it calls
        // onChange(false). The row does not flip itself, so it depends on the rebuild that follows
        // the assistant's change to show and send the right value next time.
        auto *row = new AiComposerTapArea([onChange, on] { onChange(!on); }, m_toggles);
        row->setObjectName(name);
        row->setProperty("on", on);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(8, 6, 8, 6);
        auto *texts = new QVBoxLayout;
        texts->addWidget(modelSelText(title, CustomTextSize::size12(this), QFont::Bold, OrvaneColors::text, row));
        auto *sub = modelSelText(description, CustomTextSize::size10(this), QFont::Normal, OrvaneColors::mutedText, row);
        sub->setWordWrap(true);
        texts->addWidget(sub);
        line->addLayout(texts, 1);
        line->addWidget(modelSelIcon(on ? QStringLiteral("toggle_on") : QStringLiteral("toggle_off"), 28,
                                     on ? OrvaneColors::accent : OrvaneColors::mutedText, row));
        return row;
    }

    QWidget *modelRow(const AiModelOption &model, const AiBillingSettings &billing, bool enabled, bool selected)
    {
        // Copied for the press callback, which runs long after the model reference has ended.
        const QString id = model.id;
        auto *row = new AiComposerTapArea(
            [this, id] {
                // The assistant's notice reaches the menu through a queued connection, so this row
                // and its callback are still there when the route is closed on the next line.
                m_assistant.setSelectedModelId(id);
                if (m_route)
                    m_route->pop();
            },
            m_list);
        row->setObjectName(QStringLiteral("model-row-") + id);
        row->setProperty("selected", selected);
        // Besides blocking the press, this takes the row out of the arrow key walk, as
        // pressableRows skips disabled rows.
        row->setEnabled(enabled);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(8, 5, 8, 5);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(modelSelText(model.label, CustomTextSize::size12(this), QFont::Normal, OrvaneColors::text, row));
        // Empty for models without a tag, and then no second line is added, so that the row stays
        // low.
        const QString tag = AiComposerModelSelectorWidget::modelTag(id);
        if (!tag.isEmpty())
            texts->addWidget(modelSelText(tag, CustomTextSize::size10(this), QFont::Medium,
                                          enabled ? OrvaneColors::accent : OrvaneColors::mutedText, row));
        line->addLayout(texts, 1);
        line->addWidget(modelSelText(AiModelCatalog::formatCostBadgeForModel(billing, model, false),
                                     CustomTextSize::size10(this), QFont::Normal, OrvaneColors::mutedText, row));
        if (selected) {
            QLabel *check = modelSelIcon(QStringLiteral("check"), 16, OrvaneColors::accent, row);
            // Replaces the name model-icon-check that modelSelIcon gave it.
            check->setObjectName(QStringLiteral("model-row-check"));
            line->addWidget(check);
        }
        if (!enabled) {
            // The effect covers the row with its labels and icons, so they need no dimmed colours
            // of their own. The row takes ownership of it.
            auto *dim = new QGraphicsOpacityEffect(row);
            dim->setOpacity(0.55);
            row->setGraphicsEffect(dim);
        }
        return row;
    }

    ControllerAiAssistant &m_assistant;
    OrvaneTextController &m_search;
    QList<AiModelOption> m_browse;
    // Watched and not owned: it reads as null once the route is gone, and a press then only
    // selects the model.
    QPointer<OrvaneModalRoute> m_route;
    PopupSearchField *m_field = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_toggles = nullptr;
    QVBoxLayout *m_togglesLayout = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
};

} // namespace

// Matches the whole id, so a variant with a longer id gets no tag. The "MAX" given here is plain
// text and has nothing to do with the assistant's MAX mode.
QString AiComposerModelSelectorWidget::modelTag(const QString &modelId)
{
    if (modelId == QLatin1String("claude-sonnet-5"))
        return QStringLiteral("Recommended");
    if (modelId == QLatin1String("claude-fable-5-1"))
        return QStringLiteral("MAX");
    if (modelId == QLatin1String("grok-4.7"))
        return QStringLiteral("Powerful");
    return {};
}

AiComposerModelSelectorWidget::AiComposerModelSelectorWidget(ControllerAiAssistant &assistant, QWidget *parent)
    : QWidget(parent), m_assistant(assistant)
{
    setObjectName(QStringLiteral("AiComposerModelSelector"));
    // A QWidget subclass does not draw the border from its style sheet without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    // Selecting by object name keeps the border off the child widgets. The colour is written with
    // its alpha, as the plain form of name() would drop the 0.12 and give a solid line.
    setStyleSheet(QStringLiteral("#AiComposerModelSelector { border: 1px solid %1; border-radius: 8px; }")
                      .arg(withAlphaColor(OrvaneColors::text, 0.12).name(QColor::HexArgb)));
    auto *row = new QHBoxLayout(this);
    // One pixel on each side keeps the segments from covering the border.
    row->setContentsMargins(1, 1, 1, 1);
    row->setSpacing(0);
    m_settings = new AiComposerTapArea([this] { openSettings(); }, this);
    m_settings->setObjectName(QStringLiteral("model-settings-segment"));
    auto *settingsRow = new QHBoxLayout(m_settings);
    settingsRow->setContentsMargins(6, 3, 6, 3);
    settingsRow->addWidget(modelSelIcon(QStringLiteral("tune_rounded"), 14, OrvaneColors::mutedText, m_settings));
    setOrvanePlainToolTip(m_settings, QStringLiteral("Model settings"));
    row->addWidget(m_settings);
    m_divider = new QWidget(this);
    m_divider->setFixedWidth(1);
    m_divider->setAutoFillBackground(true);
    QPalette pal = m_divider->palette();
    pal.setColor(QPalette::Window, withAlphaColor(OrvaneColors::text, 0.12));
    m_divider->setPalette(pal);
    row->addWidget(m_divider);

    auto *main = new AiComposerTapArea([this] { openMenu(); }, this);
    main->setObjectName(QStringLiteral("model-main-segment"));
    m_main = main;
    auto *mainRow = new QHBoxLayout(main);
    mainRow->setContentsMargins(6, 3, 6, 3);
    mainRow->setSpacing(4);
    mainRow->addWidget(modelSelIcon(QStringLiteral("memory_outlined"), 14, OrvaneColors::mutedText, main));
    m_label = modelSelText(QString(), CustomTextSize::size12(this), QFont::Normal, OrvaneColors::text, main);
    // With its width hint ignored, the label takes what space is left, so a long model name is cut
    // off and does not widen the composer bar.
    m_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    mainRow->addWidget(m_label, 1);
    mainRow->addWidget(modelSelIcon(QStringLiteral("keyboard_arrow_down"), 14, OrvaneColors::mutedText, main));
    row->addWidget(main, 1);

    // Runs directly, unlike the popups' connections: refresh changes texts and visibility but
    // deletes no widget, so it may run while a press is being handled.
    connect(&m_assistant, &ChangeNotifier::changed, this, [this] { refresh(); });
    // The label was created empty and no signal has come yet, so the first values are fetched
    // here.
    refresh();
}

AiComposerModelSelectorWidget::~AiComposerModelSelectorWidget() = default;

QString AiComposerModelSelectorWidget::label() const
{
    return m_label->text();
}

// The tooltip joins name and cost badge, so "Auto" with a badge "x" reads "Auto · x", and without
// a badge it is the name alone.
void AiComposerModelSelectorWidget::refresh()
{
    const QString label = m_assistant.modelDisplayLabel();
    m_label->setText(label);
    const QString badge = m_assistant.billing()._billingCostBadge();
    setOrvanePlainToolTip(m_main, badge.isEmpty() ? label : label + QStringLiteral(" · ") + badge);
    const bool hasSettings = AiModelCatalog::settingsCapabilitiesFor(m_assistant.autoModel(), m_assistant.maxMode(),
                                                                     m_assistant.selectedModelId())
                                 .hasAny();
    // The settings button and its divider go together, or a line would be left at the edge with
    // nothing beside it. What decides is Auto, MAX and the chosen model taken together.
    m_settings->setVisible(hasSettings);
    m_divider->setVisible(hasSettings);
}

void AiComposerModelSelectorWidget::openSettings()
{
    if (m_settingsPanel)
        return;
    // The builder is passed on to the popup helper, so it checks that the selector still exists
    // before using it and answers null if not.
    QPointer<AiComposerModelSelectorWidget> self(this);
    DialogBuilder builder = [self](OrvaneModalRoute *route) -> QWidget * {
        if (!self)
            return nullptr;
        // Taken as a reference to the assistant itself, so the callbacks below do not need the
        // selector to be alive.
        ControllerAiAssistant &assistant = self->m_assistant;
        QPointer<OrvaneModalRoute> owner(route);
        // May be called again after the panel has closed, as the route is watched and a second
        // call does nothing.
        auto onClose = [owner] {
            if (owner)
                owner->pop();
        };
        auto *panel = new AiModelSettingsPanel(AiModelSettingsPanel::valuesFrom(assistant),
                                               AiModelSettingsPanel::handlersFor(assistant, onClose));
        // The panel shows the assistant's values as they change; queued, as
        // the change may come from a chip of the panel that is redrawn.
        connect(
            &assistant, &ChangeNotifier::changed, panel,
            [panel, &assistant, onClose] {
                panel->setValues(AiModelSettingsPanel::valuesFrom(assistant),
                                 AiModelSettingsPanel::handlersFor(assistant, onClose));
            },
            Qt::QueuedConnection);
        self->m_settingsPanel = panel;
        return panel;
    };
    showAnchored(std::move(builder), AiModelSettingsPanel::panelMaxHeight, AiModelSettingsPanel::panelWidth,
                 &AiComposerModelSelectorWidget::m_settingsPanel, QStringLiteral("AiComposerModelSelectorWidget.openSettings"));
}

void AiComposerModelSelectorWidget::openMenu()
{
    if (m_menu)
        return;
    // The search controller belongs to the selector and outlives each menu, so the last query is
    // still in it. Clearing it before the menu is built makes every opening start with the full
    // browse list.
    m_search.setText(QString());
    QPointer<AiComposerModelSelectorWidget> self(this);
    DialogBuilder builder = [self](OrvaneModalRoute *route) -> QWidget * {
        if (!self)
            return nullptr;
        auto *menu = new ModelSelMenu(self->m_assistant, self->m_search, AiModelCatalog::pickerSeeMoreModels(), route);
        self->m_menu = menu;
        return menu;
    };
    showAnchored(std::move(builder), menuMaxHeight, menuWidth, &AiComposerModelSelectorWidget::m_menu,
                 QStringLiteral("AiComposerModelSelectorWidget.openMenu"));
}

// Shows either popup and keeps its open marker right. The builder sets the marker when it creates
// the widget; the member pointer says which of the two to clear afterwards, so that openMenu or
// openSettings can open it again.
void AiComposerModelSelectorWidget::showAnchored(DialogBuilder builder, int maxHeight, int width,
                                                 QPointer<QWidget> AiComposerModelSelectorWidget::*shown,
                                                 const QString &label)
{
    // Both popups keep their barrier: Escape or their own actions close them.
    AnchoredPopupOptions options;
    options.barrierDismissible = false;
    // The lambda captures nothing and takes everything as parameters on purpose. Parameters are
    // copied or moved into the coroutine's frame, while captures would stay in the lambda object,
    // a temporary that is gone once this statement ends, although the coroutine is still waiting
    // for the popup to close.
    spawn(
        [](QPointer<AiComposerModelSelectorWidget> selector, DialogBuilder build, int height, int popupWidth,
           QPointer<QWidget> AiComposerModelSelectorWidget::*slot, AnchoredPopupOptions popup) -> QCoro::Task<void> {
            if (!selector)
                co_return;
            QCoro::Task<std::optional<QVariant>> showing =
                AnchoredPopupHelper::show(std::move(build), selector, height, popupWidth, popup);
            co_await std::move(showing);
            // The selector may have been destroyed while the popup was open, so it is checked
            // again after the wait.
            if (selector)
                (selector.data()->*slot) = nullptr;
        }(QPointer<AiComposerModelSelectorWidget>(this), std::move(builder), maxHeight, width, shown, options),
        label);
}

} // namespace orvane
