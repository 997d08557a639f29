/*
 * Builds the composer's toolbar row and the mode menu that drops from its pill. A pick in the menu
 * only calls setAgentMode() on the assistant; the assistant's change notice then makes the toolbar
 * refresh its pill and the menu rebuild its rows, so both are drawn from the same source.
 * Separately, a session watch on the IDE port compares the project root and disk revision with the
 * values last seen and rescans the custom skills when they differ. The menu is shown from a
 * coroutine that can outlast the toolbar, so the code reaches back to the toolbar through a
 * QPointer and checks it after waiting.
 */
#include "app/ai/composer_bar/ai_composer_toolbar_widget.h"

#include "app/ai/composer/ai_composer_chip_style.h"
#include "app/ai/composer_bar/ai_composer_model_selector_widget.h"
#include "app/ai/composer_bar/ai_composer_skill_selector_widget.h"
#include "app/ai/composer_bar/ai_composer_switch_mark.h"
#include "app/ai/composer_bar/ai_composer_tap_area.h"
#include "app/ai/composer_bar/ai_composer_text_label.h"
#include "app/ai/controller/ai_assistant_environment.h"
#include "app/ai/controller/ai_ide_port.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/core/spawn.h"
#include "app/ui/anchored_popup_helper.h"
#include "app/ui/custom_text_size.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_icons.h"
#include "app/ui/orvane_modal_route.h"
#include "app/ui/orvane_plain_tooltip.h"
#include "app/ui/orvane_popup_panel.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace orvane {
namespace {

// Draws the mode's icon on a rounded square, with every measure scaled from the edge. At an edge
// of 20 the corner radius is 5.6 and the icon size 12.4; at 22 they are 6.16 and 13.64.
QPixmap toolbarModeBadge(AiAgentMode mode, int edge)
{
    const AiComposerToolbarWidget::ModeLook look = AiComposerToolbarWidget::modeLook(mode);
    QPixmap badge(edge, edge);
    // A new QPixmap holds undefined pixels. Without this fill the corners outside the rounded
    // square would show them.
    badge.fill(Qt::transparent);
    QPainter p(&badge);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(AiAgentModePresentation::iconBackground(mode)));
    p.drawRoundedRect(QRectF(0, 0, edge, edge), 0.28 * edge, 0.28 * edge);
    const double iconSize = 0.62 * edge;
    const QPixmap icon = OrvaneIcons::pixmap(look.icon, iconSize, look.accent);
    // Centred by the pixmap's own width and height, not by iconSize: a pixmap is a whole number of
    // pixels wide, so it cannot match a size such as 12.4.
    p.drawPixmap(QPointF((edge - icon.width()) / 2.0, (edge - icon.height()) / 2.0), icon);
    return badge;
}

// The label is fixed to the edge the badge was drawn at, so a layout can neither stretch nor cut
// it.
QLabel *toolbarBadgeLabel(AiAgentMode mode, int edge, QWidget *parent)
{
    auto *badge = new QLabel(parent);
    badge->setTextFormat(Qt::PlainText);
    badge->setPixmap(toolbarModeBadge(mode, edge));
    badge->setFixedSize(edge, edge);
    setOrvanePlainToolTip(badge, AiComposerToolbarWidget::modeLook(mode).label);
    return badge;
}

// The mode menu's content: the Auto toggle, a caption and the manual modes.
// It redraws in place when the assistant's mode changes.
class ToolbarModeMenu final : public QWidget {
public:
    // The assistant must outlive the menu, which keeps a plain reference to it. The route may be
    // null or go away earlier; a pick then still sets the mode but closes nothing.
    ToolbarModeMenu(ControllerAiAssistant &assistant, OrvaneModalRoute *route)
        : m_assistant(assistant), m_route(route)
    {
        setObjectName(QStringLiteral("AiComposerModeMenu"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *scroll = new QScrollArea;
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->viewport()->setAutoFillBackground(false);
        m_column = new QWidget;
        m_columnLayout = new QVBoxLayout(m_column);
        m_columnLayout->setContentsMargins(6, 6, 6, 6);
        m_columnLayout->setSpacing(2);
        scroll->setWidget(m_column);
        layout->addWidget(new OrvanePopupPanel(scroll, std::nullopt, 8.0, 8.0, QColor::fromRgba(0xFF242736), this));
        connect(
            &m_assistant, &ChangeNotifier::changed, this,
            [this] {
                // The notice tells only that something in the assistant changed, so the rows are
                // rebuilt just when the mode differs from the one drawn. The mode is read when the
                // queued call runs: a switch to plan and straight back leads to no rebuild at all.
                if (m_shown != m_assistant.agentMode())
                    rebuild();
            },
            Qt::QueuedConnection);
        rebuild();
    }

private:
    // Empties the column and fills it again from the assistant's current mode. The column and its
    // layout stay, so the scroll area around them is not touched.
    void rebuild()
    {
        const AiAgentMode mode = m_assistant.agentMode();
        m_shown = mode;
        // Taking an item out of the layout leaves its widget a visible child of the column, so
        // both are deleted. The closing stretch has no widget; deleting the null pointer it
        // returns does nothing.
        while (QLayoutItem *item = m_columnLayout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        const bool autoOn = mode == AiAgentMode::auto_;
        m_columnLayout->addWidget(toggleRow(autoOn));
        auto *divider = new QWidget(m_column);
        divider->setFixedHeight(1);
        divider->setAutoFillBackground(true);
        QPalette pal = divider->palette();
        pal.setColor(QPalette::Window, withAlphaColor(OrvaneColors::text, 0.08));
        divider->setPalette(pal);
        m_columnLayout->addWidget(divider);
        auto *caption = AiComposerTextLabel::create(autoOn ? QStringLiteral("Turn off Auto to choose a mode manually.")
                                           : QStringLiteral("Manual modes"),
                                    CustomTextSize::size10(this), false, OrvaneColors::mutedText, m_column);
        caption->setObjectName(QStringLiteral("mode-menu-caption"));
        caption->setContentsMargins(6, 4, 6, 2);
        m_columnLayout->addWidget(caption);
        // With Auto on, the manual rows are disabled and none is marked. With plan active they are
        // all enabled and the plan row alone carries the check.
        for (const AiAgentMode row : AiComposerToolbarWidget::menuModes())
            m_columnLayout->addWidget(modeRow(row, !autoOn && row == mode, !autoOn));
        // The scroll area grows the column to the viewport's height. The stretch takes up what is
        // left over, which keeps the rows packed at the top.
        m_columnLayout->addStretch(1);
    }

    // The tap handler keeps the state the row was built with: built on, it picks agent; built off,
    // it picks Auto. That stays right because a change of mode rebuilds the row. Turning Auto off
    // leads to agent whichever manual mode was active before it. The menu stays open, so one of
    // the manual rows, enabled by then, can be picked next.
    QWidget *toggleRow(bool on)
    {
        auto *row = new AiComposerTapArea([this, on] { choose(on ? AiAgentMode::agent : AiAgentMode::auto_, false); },
                                       m_column);
        row->setObjectName(QStringLiteral("mode-menu-auto"));
        row->setProperty("on", on);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(8, 6, 8, 6);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(1);
        texts->addWidget(AiComposerTextLabel::create(QStringLiteral("Auto"), CustomTextSize::size12(this), true, OrvaneColors::text, row));
        auto *description = AiComposerTextLabel::create(QStringLiteral("Orvane picks the best mode for each message."),
                                        CustomTextSize::size10(this), false, OrvaneColors::mutedText, row);
        description->setWordWrap(true);
        texts->addWidget(description);
        line->addLayout(texts, 1);
        line->addWidget(new AiComposerSwitchMark(on, {}, row), 0, Qt::AlignVCenter);
        return row;
    }

    // A tap sets the mode and closes the menu, also on the row already selected. The object name
    // comes from the label in lower case, as in "mode-row-plan", so renaming a label in modeLook()
    // renames the row too.
    QWidget *modeRow(AiAgentMode mode, bool selected, bool enabled)
    {
        const AiComposerToolbarWidget::ModeLook look = AiComposerToolbarWidget::modeLook(mode);
        auto *row = new AiComposerTapArea([this, mode] { choose(mode, true); }, m_column);
        row->setObjectName(QStringLiteral("mode-row-") + look.label.toLower());
        row->setProperty("selected", selected);
        row->setEnabled(enabled);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(8, 6, 8, 6);
        line->setSpacing(8);
        line->addWidget(toolbarBadgeLabel(mode, 22, row), 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(1);
        texts->addWidget(AiComposerTextLabel::create(look.label, CustomTextSize::size12(this), true, OrvaneColors::text, row));
        auto *description =
            AiComposerTextLabel::create(look.description, CustomTextSize::size10(this), false, OrvaneColors::mutedText, row);
        description->setWordWrap(true);
        // Caps the description at two lines of its own font: with a line spacing of 14 pixels it
        // gets at most 28, and wrapped text beyond that is cut.
        description->setMaximumHeight(description->fontMetrics().lineSpacing() * 2);
        texts->addWidget(description);
        line->addLayout(texts, 1);
        if (selected) {
            auto *check = new QLabel(row);
            check->setTextFormat(Qt::PlainText);
            check->setObjectName(QStringLiteral("mode-row-check"));
            check->setPixmap(OrvaneIcons::pixmap(QStringLiteral("check"), 16, QColor::fromRgba(OrvaneColors::accent)));
            line->addWidget(check, 0, Qt::AlignVCenter);
        }
        // Qt delivers no mouse events to a disabled widget, so disabling is what blocks the tap.
        // The effect is there for the look: it fades the row with its badge and texts as one. The
        // row takes ownership of the effect.
        if (!enabled) {
            auto *dim = new QGraphicsOpacityEffect(row);
            dim->setOpacity(0.55);
            row->setGraphicsEffect(dim);
        }
        return row;
    }

    // Both kinds of row end here; the toggle passes false for close and the mode rows pass true.
    void choose(AiAgentMode mode, bool close)
    {
        // The assistant at the moment of the pick; an unchanged mode is ignored there.
        m_assistant.setAgentMode(mode);
        // The row that called stays alive: the redraw follows the
        // assistant's notice, on a later turn of the event loop.
        if (close && m_route)
            m_route->pop();
    }

    ControllerAiAssistant &m_assistant;
    // Becomes null when the route is destroyed, so choose() never pops a route that is gone.
    QPointer<OrvaneModalRoute> m_route;
    QWidget *m_column = nullptr;
    QVBoxLayout *m_columnLayout = nullptr;
    // The mode the rows were last built for. The constructor's rebuild() sets it before a queued
    // notice can run, so the value given here is never compared.
    AiAgentMode m_shown = AiAgentMode::agent;
};

// The row: the mode pill at its own width, then the skill chip and the model
// button sharing the rest 2 : 3. Where the rest holds both at their own
// width, the split moves as far as it must so that neither is cut.
class ComposerToolbarRowLayout final : public QHBoxLayout {
public:
    explicit ComposerToolbarRowLayout(QWidget *parent) : QHBoxLayout(parent) {}

    // Until this is called, setGeometry() acts as a plain box layout with the stretches given to
    // addWidget(). The widgets must also have been added to the layout, as their positions are
    // looked up with indexOf().
    void setSelectors(QWidget *mode, QWidget *skill, QWidget *model)
    {
        m_mode = mode;
        m_skill = skill;
        m_model = model;
    }

    // Takes a row 400 wide, with a pill of 88 and a spacing of 6, down to a room of 300. With a
    // skill chip of 150 and a model button of 100, the plain share of 120 would cut the chip, so
    // the split becomes 150 : 150. With 50 and 200 it becomes 100 : 200. With 200 and 150 the two
    // do not fit and the shares stay 2 : 3.
    void setGeometry(const QRect &rect) override
    {
        if (m_mode && m_skill && m_model) {
            const QMargins margins = contentsMargins();
            const int room =
                rect.width() - margins.left() - margins.right() - m_mode->sizeHint().width() - 2 * spacing();
            const int skill = m_skill->sizeHint().width();
            const int model = m_model->sizeHint().width();
            int skillShare = 2;
            int modelShare = 3;
            // The sum check also guards std::clamp, whose lower bound may not exceed its upper
            // one: it ensures that skill is at most room - model. A width hint that is zero or
            // negative keeps the 2 : 3 split.
            if (skill > 0 && model > 0 && skill + model <= room) {
                skillShare = std::clamp(2 * room / 5, skill, room - model);
                modelShare = room - skillShare;
            }
            // A share that does not change leaves the layout as it is.
            setStretch(indexOf(m_skill), skillShare);
            setStretch(indexOf(m_model), modelShare);
        }
        // The base class hands out the widths from the stretches, so they have to be set before
        // this call.
        QHBoxLayout::setGeometry(rect);
    }

private:
    // Each pointer turns null when its widget is destroyed, and setGeometry() then leaves the
    // stretches alone.
    QPointer<QWidget> m_mode;
    QPointer<QWidget> m_skill;
    QPointer<QWidget> m_model;
};

} // namespace

// Agent leaves the switch and shares the return after it, so a value without a case also gets
// Agent's look. There is no default label, which lets a compiler warn about an enumerator that was
// not given a case.
AiComposerToolbarWidget::ModeLook AiComposerToolbarWidget::modeLook(AiAgentMode mode)
{
    switch (mode) {
    case AiAgentMode::auto_:
        return {QStringLiteral("Auto"), QStringLiteral("Orvane picks the best mode and reply style for each message."),
                QStringLiteral("auto_awesome_outlined"), QColor(0xF7, 0x95, 0x1F)};
    case AiAgentMode::agent:
        break;
    case AiAgentMode::plan:
        return {QStringLiteral("Plan"), QStringLiteral("Plan features and architecture without writing files."),
                QStringLiteral("checklist"), QColor(0xF7, 0x95, 0x1F)};
    case AiAgentMode::debug:
        return {QStringLiteral("Debug"),
                QStringLiteral("Diagnose errors and apply focused fixes. Parallel chats can run at the same time on "
                               "this project."),
                QStringLiteral("bug_report_outlined"), QColor(0xFB, 0xB0, 0x3A)};
    case AiAgentMode::multitask:
        return {QStringLiteral("Multitask"),
                QStringLiteral("Handle several related tasks in one response. Parallel chats can run at the same time "
                               "on this project."),
                QStringLiteral("hub_outlined"), QColor(0xFB, 0xB0, 0x3A)};
    case AiAgentMode::ask:
        // The one accent that is not fully opaque; its alpha of 0.97 carries over to whatever is
        // drawn with it.
        return {QStringLiteral("Ask"), QStringLiteral("Ask questions without changing the project."),
                QStringLiteral("chat_bubble_outline"), QColor::fromRgbF(0xD5 / 255.0f, 0xD2 / 255.0f, 0xD0 / 255.0f, 0.97f)};
    }
    return {QStringLiteral("Agent"),
            QStringLiteral("Build and edit the project with full code generation. Parallel chats can run at the same "
                           "time on this project."),
            QStringLiteral("all_inclusive"), QColor(0xF2, 0x66, 0x23)};
}

// A new mode needs an entry here as well as in modeLook(), or the menu offers no row for it.
QList<AiAgentMode> AiComposerToolbarWidget::menuModes()
{
    return {AiAgentMode::agent, AiAgentMode::plan, AiAgentMode::ask, AiAgentMode::debug, AiAgentMode::multitask};
}

// Creates the widgets first and calls refresh() last, because refresh() writes to the badge, the
// label and the skill chip without checking them.
AiComposerToolbarWidget::AiComposerToolbarWidget(ControllerAiAssistant &assistant, QWidget *parent)
    : QWidget(parent), m_assistant(assistant)
{
    setObjectName(QStringLiteral("AiComposerToolbar"));
    auto *row = new ComposerToolbarRowLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);

    auto *pill = new AiComposerTapArea([this] { openModeMenu(); }, this);
    pill->setObjectName(QStringLiteral("AiComposerModePill"));
    m_modePill = pill;
    auto *pillRow = new QHBoxLayout(pill);
    pillRow->setContentsMargins(6, 3, 6, 3);
    pillRow->setSpacing(6);
    m_modeBadge = new QLabel(pill);
    m_modeBadge->setObjectName(QStringLiteral("AiComposerModeBadge"));
    m_modeBadge->setTextFormat(Qt::PlainText);
    m_modeBadge->setFixedSize(20, 20);
    pillRow->addWidget(m_modeBadge);
    // Created empty; the refresh() at the end of the constructor fills in the text.
    m_modeLabel = AiComposerTextLabel::create(QString(), CustomTextSize::size12(this), false, OrvaneColors::text, pill);
    pillRow->addWidget(m_modeLabel);
    auto *arrow = new QLabel(pill);
    arrow->setTextFormat(Qt::PlainText);
    arrow->setPixmap(OrvaneIcons::pixmap(QStringLiteral("keyboard_arrow_down"), 14, QColor::fromRgba(OrvaneColors::mutedText)));
    pillRow->addWidget(arrow);
    row->addWidget(pill, 0);

    m_skill = new AiComposerSkillSelectorWidget(m_assistant, this);
    row->addWidget(m_skill, 2);
    m_model = new AiComposerModelSelectorWidget(m_assistant, this);
    row->addWidget(m_model, 3);
    row->setSelectors(m_modePill, m_skill, m_model);

    // Needs no queued connection, unlike the menu: refresh() updates the pill's badge and label in
    // place and deletes neither.
    connect(&m_assistant, &ChangeNotifier::changed, this, [this] { refresh(); });
    m_ide = &m_assistant.environment().ide();
    // Taken before the watch starts, so the root and revision already there at construction do not
    // count as a change.
    m_lastRoot = m_ide->projectRoot();
    m_lastRevision = m_ide->diskRevision();
    QPointer<AiComposerToolbarWidget> self(this);
    m_sessionWatch = m_ide->watchSession([self] {
        if (self)
            self->onSessionChanged();
    });
    refresh();
}

AiComposerToolbarWidget::~AiComposerToolbarWidget() = default;

QString AiComposerToolbarWidget::modePillLabel() const
{
    return m_modeLabel->text();
}

// Reads the mode afresh on each call, so it can run any number of times. It passes the refresh on
// to the skill chip but not to the model selector.
void AiComposerToolbarWidget::refresh()
{
    const AiAgentMode mode = m_assistant.agentMode();
    m_modeBadge->setPixmap(toolbarModeBadge(mode, 20));
    setOrvanePlainToolTip(m_modeBadge, modeLook(mode).label);
    m_modeLabel->setText(modeLook(mode).label);
    m_skill->refresh();
}

// A root that changes to null or empty asks for no rescan but is still remembered, so opening the
// same project again counts as a change. If the root goes from one project to another while the
// revision goes from 7 to 8, the loop runs twice.
void AiComposerToolbarWidget::onSessionChanged()
{
    const std::optional<QString> root = m_ide->projectRoot();
    const qint64 revision = m_ide->diskRevision();
    const bool rootChanged = root != m_lastRoot && root && !root->isEmpty();
    const bool revisionChanged = revision != m_lastRevision;
    // Stored before the rescans, so a notification that arrives during one of them is compared
    // with the new values and does not count the same change again.
    m_lastRoot = root;
    m_lastRevision = revision;
    // One rescan per change seen, even when both changed in one notification.
    for (int i = 0; i < int(rootChanged) + int(revisionChanged); ++i) {
        ++m_rescans;
        m_assistant.refreshDiscoveredCustomSkills(false);
        m_assistant.refreshEffectiveSkill();
    }
}

// Starts the menu and returns without waiting for it to close. While a menu is up, further calls
// do nothing.
void AiComposerToolbarWidget::openModeMenu()
{
    if (m_menu)
        return;
    QPointer<AiComposerToolbarWidget> self(this);
    // Runs when the popup asks for its content, by which time the toolbar may be gone; it then
    // returns null instead of a menu.
    DialogBuilder builder = [self](OrvaneModalRoute *route) -> QWidget * {
        if (!self)
            return nullptr;
        auto *menu = new ToolbarModeMenu(self->m_assistant, route);
        self->m_menu = menu;
        return menu;
    };
    AnchoredPopupOptions options;
    options.barrierDismissible = false;
    // The lambda captures nothing and takes its state as parameters because it is a coroutine:
    // parameters are copied into the coroutine's frame, while captures would stay in the temporary
    // lambda object and be gone after the first suspension.
    spawn(
        [](QPointer<AiComposerToolbarWidget> toolbar, DialogBuilder build, AnchoredPopupOptions popup) -> QCoro::Task<void> {
            if (!toolbar)
                co_return;
            QCoro::Task<std::optional<QVariant>> showing =
                AnchoredPopupHelper::show(std::move(build), toolbar->m_modePill, modeMenuMaxHeight, modeMenuWidth, popup);
            co_await std::move(showing);
            // The toolbar can be destroyed while the menu is open, so it is checked again after
            // the wait. Clearing m_menu lets the pill open the menu once more.
            if (toolbar)
                toolbar->m_menu = nullptr;
        }(self, std::move(builder), options),
        QStringLiteral("AiComposerToolbarWidget.openModeMenu"));
}

} // namespace orvane
