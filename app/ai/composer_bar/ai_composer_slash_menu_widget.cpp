/*
 * Lists slash commands and "@" mentions in a popup grouped by section, and looks up other projects
 * and their files while it is open. The bar passes trigger, index and items to setInputs(); the
 * menu orders the rows, rebuilds their widgets and reports its list and any corrected index back
 * after the frame. Lookups run as coroutines that store their answer and call applyState(), which
 * builds the items anew from what is now known. Counters for the appearance and the lookup
 * generation let late answers be dropped. dismiss() ends an appearance, and the next setInputs()
 * starts a new one.
 */
#include "app/ai/composer_bar/ai_composer_slash_menu_widget.h"

#include "app/ai/composer_bar/ai_composer_tap_area.h"
#include "app/core/after_frame.h"
#include "app/core/spawn.h"
#include "app/ui/custom_text_size.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_icons.h"
#include "app/ui/orvane_plain_tooltip.h"
#include "app/ui/orvane_popup_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace orvane {
namespace {

// The top padding is part of the vertical one: 6 above the rows leaves 12 - 6 = 6 below them. Row
// offsets start after the first, while contentHeight() adds the whole 12.
constexpr int kSlashMenuTopPadding = 6;
constexpr int kSlashMenuVerticalPadding = 12;

// Only ids and their order count, so rows whose label or description alone changed are taken as
// the same list.
bool slashMenuSameIds(const QList<AiComposerSlashItem> &a, const QList<AiComposerSlashItem> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].id != b[i].id)
            return false;
    }
    return true;
}

// Counts the places where the category changes, by the same test that makes rebuild() insert a
// header, so the computed height agrees with the headers built.
qsizetype slashMenuSectionCount(const QList<AiComposerSlashItem> &rows)
{
    qsizetype sections = 0;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (i == 0 || rows[i].category != rows[i - 1].category)
            ++sections;
    }
    return sections;
}

// What one row shows besides its item; an empty handler means no toggle.
struct SlashMenuRowLook {
    bool selected = false;
    bool indented = false;
    std::function<void()> onTap;
    std::function<void()> onExpand;
    bool expanded = false;
    std::function<void()> onPin;
    bool pinned = false;
};

QLabel *slashMenuIconLabel(const QString &icon, int size, QRgb color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFixedSize(size, size);
    // The pixmap is made for the parent's pixel ratio so that icons stay sharp on scaled screens.
    label->setPixmap(OrvaneIcons::pixmap(icon, size, QColor::fromRgba(color), parent->devicePixelRatioF()));
    return label;
}

// The chevron and the pin: small boxes that act on their own click, so a
// click on them is no pick of the row.
AiComposerTapArea *slashMenuToggle(const QString &name, const QString &icon, QRgb color, int edge,
                                   std::function<void()> onTap, QWidget *parent)
{
    auto *toggle = new AiComposerTapArea(std::move(onTap), parent);
    toggle->setObjectName(name);
    toggle->setFixedSize(edge, edge);
    toggle->setCursor(Qt::PointingHandCursor);
    auto *layout = new QHBoxLayout(toggle);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(slashMenuIconLabel(icon, 16, color, toggle), 0, Qt::AlignCenter);
    return toggle;
}

// One row: toggles, icon, label and description on one line each, the
// selected row tinted.
class SlashMenuRow final : public QWidget {
public:
    SlashMenuRow(const AiComposerSlashItem &item, SlashMenuRowLook look, QWidget *parent)
        : QWidget(parent), m_selected(look.selected), m_onTap(std::move(look.onTap))
    {
        setFixedHeight(AiComposerSlashMenuWidget::rowHeight);
        // Hover tracking makes Qt repaint the row when the pointer enters or leaves; paintEvent()
        // relies on that, as it only reads underMouse().
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        setObjectName(QStringLiteral("AiComposerSlashRow"));
        setProperty("indented", look.indented);
        auto *line = new QHBoxLayout(this);
        line->setContentsMargins(look.indented ? 22 : 10, 4, 6, 4);
        line->setSpacing(6);
        constexpr int toggleEdge = 20;
        if (look.onExpand) {
            line->addWidget(slashMenuToggle(QStringLiteral("slash-row-expand"),
                                            look.expanded ? QStringLiteral("expand_more")
                                                          : QStringLiteral("chevron_right"),
                                            OrvaneColors::mutedText, toggleEdge, std::move(look.onExpand), this));
            setProperty("expanded", look.expanded);
        } else if (look.indented) {
            // A child row has no chevron but keeps its space, so its icon sits further in than the
            // project row's.
            line->addSpacing(toggleEdge);
        }
        // An item naming an icon that the icon set does not have gets the "tag" icon instead of a
        // blank.
        const QString icon = OrvaneIcons::has(item.icon()) ? item.icon() : QStringLiteral("tag");
        line->addWidget(slashMenuIconLabel(icon, 16, m_selected ? OrvaneColors::accent : OrvaneColors::mutedText, this));
        auto *column = new QVBoxLayout;
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto *label = new QLabel(this);
        label->setTextFormat(Qt::PlainText);
        label->setText(item.label);
        // With its width ignored, a long label cannot push the row wider than the menu, where
        // horizontal scrolling is off.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        QFont font = label->font();
        font.setPixelSize(int(CustomTextSize::size12(this)));
        font.setWeight(m_selected ? QFont::DemiBold : QFont::Medium);
        label->setFont(font);
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, QColor::fromRgba(OrvaneColors::text));
        label->setPalette(pal);
        column->addWidget(label);
        const QString description = item.description.value_or(QString());
        if (!description.isEmpty()) {
            auto *sub = new QLabel(this);
            sub->setTextFormat(Qt::PlainText);
            sub->setText(description);
            sub->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            QFont subFont = sub->font();
            subFont.setPixelSize(int(CustomTextSize::size11(this)));
            sub->setFont(subFont);
            QPalette subPal = sub->palette();
            subPal.setColor(QPalette::WindowText, QColor::fromRgba(OrvaneColors::mutedText));
            sub->setPalette(subPal);
            column->addWidget(sub);
        }
        line->addLayout(column, 1);
        if (look.onPin) {
            AiComposerTapArea *pin = slashMenuToggle(
                QStringLiteral("slash-row-pin"), look.pinned ? QStringLiteral("push_pin") : QStringLiteral("push_pin_outlined"),
                look.pinned ? OrvaneColors::accent : OrvaneColors::mutedText, 28, std::move(look.onPin), this);
            pin->setProperty("pinned", look.pinned);
            setOrvanePlainToolTip(pin, look.pinned ? QStringLiteral("Unpin project") : QStringLiteral("Pin project"));
            line->addWidget(pin);
        }
    }
    bool isSelected() const { return m_selected; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // A row neither selected nor hovered paints nothing and lets the panel's background show
        // through.
        if (!m_selected && !underMouse())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = QColor::fromRgba(OrvaneColors::accent);
        fill.setAlphaF(m_selected ? 0.12f : 0.08f);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(rect()).adjusted(4, 1, -4, -1), 6, 6);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
            m_onTap();
    }

private:
    bool m_selected;
    std::function<void()> m_onTap;
};

} // namespace

AiComposerSlashMenuWidget::AiComposerSlashMenuWidget(Callbacks callbacks, QWidget *parent)
    : QWidget(parent), m_callbacks(std::move(callbacks))
{
    setObjectName(QStringLiteral("AiComposerSlashMenu"));
    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_content = new QWidget;
    m_content->setAutoFillBackground(false);
    m_contentLayout = new QVBoxLayout(m_content);
    m_contentLayout->setContentsMargins(0, kSlashMenuTopPadding, 0, kSlashMenuVerticalPadding - kSlashMenuTopPadding);
    m_contentLayout->setSpacing(0);
    m_scroll->setWidget(m_content);
    m_scroll->viewport()->setAutoFillBackground(false);

    auto *holder = new QWidget;
    auto *holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    holderLayout->addWidget(m_scroll);
    // List and empty text share one holder; rebuild() shows exactly one of them at a time.
    m_empty = new QLabel(holder);
    m_empty->setTextFormat(Qt::PlainText);
    m_empty->setContentsMargins(12, 10, 12, 10);
    QFont font = m_empty->font();
    font.setPixelSize(int(CustomTextSize::size12(this)));
    m_empty->setFont(font);
    QPalette pal = m_empty->palette();
    pal.setColor(QPalette::WindowText, QColor::fromRgba(OrvaneColors::mutedText));
    m_empty->setPalette(pal);
    holderLayout->addWidget(m_empty);

    m_panel = new OrvanePopupPanel(holder, std::nullopt, 8.0, 10.0, QColor::fromRgba(0xFF242736), this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_panel);
}

AiComposerSlashMenuWidget::~AiComposerSlashMenuWidget() = default;

QString AiComposerSlashMenuWidget::sectionTitle(AiComposerSlashCategory category)
{
    switch (category) {
    case AiComposerSlashCategory::recent:
        return QStringLiteral("Recent");
    case AiComposerSlashCategory::pinnedProjects:
        return QStringLiteral("Pinned projects");
    case AiComposerSlashCategory::project:
        return QStringLiteral("Project");
    case AiComposerSlashCategory::pages:
        return QStringLiteral("Pages");
    case AiComposerSlashCategory::files:
        return QStringLiteral("Files");
    case AiComposerSlashCategory::folders:
        return QStringLiteral("Folders");
    case AiComposerSlashCategory::otherProjects:
        return QStringLiteral("Other projects");
    case AiComposerSlashCategory::commands:
        // Commands share the final return, so the function has a title for every value and no path
        // without a result.
        break;
    }
    return QStringLiteral("Commands");
}

// Sections appear in the order in which their categories first occur, and items keep their order
// within a section: files, pages, files becomes files, files, pages. The selected index, tapRow()
// and the report to the bar all refer to positions in this result, not in the items passed in.
QList<AiComposerSlashItem> AiComposerSlashMenuWidget::rowOrder(const QList<AiComposerSlashItem> &items)
{
    QList<AiComposerSlashCategory> order;
    for (const AiComposerSlashItem &item : items) {
        if (!order.contains(item.category))
            order.append(item.category);
    }
    QList<AiComposerSlashItem> rows;
    rows.reserve(items.size());
    for (const AiComposerSlashCategory category : order) {
        for (const AiComposerSlashItem &item : items) {
            if (item.category == category)
                rows.append(item);
        }
    }
    return rows;
}

// Five rows in two sections take 5 * rowHeight + 2 * headerHeight + 12. Rows and headers have
// fixed heights, so this is exact without waiting for a layout; a change to those heights must be
// made here and in rebuild() alike.
int AiComposerSlashMenuWidget::contentHeight(const QList<AiComposerSlashItem> &rows)
{
    return int(rows.size()) * rowHeight + int(slashMenuSectionCount(rows)) * headerHeight + kSlashMenuVerticalPadding;
}

int AiComposerSlashMenuWidget::listHeight() const
{
    return std::clamp(contentHeight(m_rows), minListHeight, maxListHeight);
}

bool AiComposerSlashMenuWidget::scrollBarAlwaysShown() const
{
    // Content that exactly fills the maximum counts as well, since the clamped height cannot tell
    // it from a longer list.
    return !m_rows.isEmpty() && listHeight() >= maxListHeight;
}

QStringList AiComposerSlashMenuWidget::sectionTitles() const
{
    return m_sectionTitles;
}

QString AiComposerSlashMenuWidget::emptyText() const
{
    return m_rows.isEmpty() ? m_empty->text() : QString();
}

void AiComposerSlashMenuWidget::setLookups(AiComposerSlashMenuLookups lookups)
{
    // Completeness is read before the move empties the argument. An incomplete set is stored too,
    // but m_hasLookups keeps it from being called.
    m_hasLookups = lookups.isComplete();
    m_lookups = std::move(lookups);
}

QStringList AiComposerSlashMenuWidget::pinnedIds() const
{
    return m_hasLookups ? m_lookups.pinnedProjectIds() : QStringList();
}

std::optional<QString> AiComposerSlashMenuWidget::openProjectId() const
{
    return m_hasLookups ? m_lookups.openProjectId() : std::nullopt;
}

// The steps depend on their order: expansion is settled and the rows replaced before the rebuild,
// and lookups start last because they may rebuild again with their loading state. The bar may call
// this for each key or arrow press, so only a changed query starts a new mention lookup.
void AiComposerSlashMenuWidget::setInputs(const AiComposerSlashTrigger &trigger, int selectedIndex,
                                          const QList<AiComposerSlashItem> &items)
{
    // No trigger means the menu has just been created or was dismissed. The next line tests this
    // first, which keeps it from reading an empty optional.
    const bool fresh = !m_trigger;
    const bool queryChanged = fresh || m_trigger->query != trigger.query || m_trigger->trigger != trigger.trigger;
    const bool indexChanged = selectedIndex != m_selectedIndex;
    m_trigger = trigger;
    m_selectedIndex = selectedIndex;
    // A new query may need the same corrected index reported once more.
    if (queryChanged)
        m_reportedClamp = -1;
    // A new appearance opens the pinned projects; afterwards typing opens the projects whose name
    // matches.
    if (fresh)
        seedExpandedFromPinned();
    else if (queryChanged)
        syncExpandedFromQuery(trigger.query);
    m_rows = rowOrder(items);
    rebuild();
    notifyItemsChangedIfNeeded();
    if (queryChanged)
        refreshMentionProjects();
    loadProjectPathsOnce();
    if (indexChanged || queryChanged) {
        QPointer<AiComposerSlashMenuWidget> self(this);
        // Scrolling waits for the frame because the scroll bar gets its new range only once the
        // rebuilt rows are laid out.
        afterFrame(this, [self] {
            if (self && self->m_trigger)
                self->scrollToHighlighted();
        });
    }
}

// Resets what belongs to one appearance but keeps callbacks and lookups for the next. A queued
// report is left to run: it clears its own flag and finds no trigger, so it reports nothing unless
// the menu has been opened again by then.
void AiComposerSlashMenuWidget::dismiss()
{
    hide();
    // Raising both counters makes the lookups still running find themselves outdated, even if the
    // menu is open again when they end.
    ++m_appearance;
    ++m_lookupGeneration;
    m_scrollAnimation.cancel();
    m_trigger.reset();
    m_rows.clear();
    m_lastNotified.clear();
    m_notifiedOnce = false;
    m_selectedIndex = 0;
    m_reportedClamp = -1;
    m_mentionProjects.clear();
    m_otherProjectPaths.clear();
    m_expandedOtherProjectIds.clear();
    m_loadingMentionProjects = false;
    m_loadingOtherProjectPaths = false;
    m_loadingProjectPaths = false;
    m_projectPathsAsked = false;
}

void AiComposerSlashMenuWidget::loadProjectPathsOnce()
{
    if (m_projectPathsAsked || !m_hasLookups || !m_trigger || m_trigger->trigger != QLatin1String("@"))
        return;
    if (!m_lookups.needsProjectPaths || !m_lookups.loadProjectPaths)
        return;
    // Set before the question is asked, so a "no" also settles the matter until the menu is
    // dismissed, and typing does not repeat it.
    m_projectPathsAsked = true;
    if (!m_lookups.needsProjectPaths())
        return;
    m_loadingProjectPaths = true;
    // The rows are unchanged; this rebuild lets an empty menu say that it is loading.
    rebuild();
    spawn(runProjectPathsLookup(QPointer<AiComposerSlashMenuWidget>(this), m_appearance, m_lookups),
          QStringLiteral("AiComposerSlashMenuWidget.loadProjectPaths"));
}

// Works on its own copy of the lookups, so the functions stay alive through the wait even if the
// menu is destroyed or given other lookups.
QCoro::Task<void> AiComposerSlashMenuWidget::runProjectPathsLookup(QPointer<AiComposerSlashMenuWidget> self,
                                                                  int appearance, AiComposerSlashMenuLookups lookups)
{
    QCoro::Task<void> loading = lookups.loadProjectPaths();
    co_await std::move(loading);
    // The files belong to the appearance that asked; a later one asks for
    // itself if it still needs them.
    if (!self || !self->m_trigger || self->m_appearance != appearance)
        co_return;
    self->m_loadingProjectPaths = false;
    // A plain rebuild would show the old rows; applyState() asks for the items again, now with the
    // files listed.
    self->applyState();
}

void AiComposerSlashMenuWidget::notifyItemsChangedIfNeeded()
{
    // The flag lets an empty first list be reported too, as it would otherwise equal the empty
    // m_lastNotified.
    if (m_notifiedOnce && slashMenuSameIds(m_rows, m_lastNotified))
        return;
    m_notifiedOnce = true;
    // Updated even while a report waits: if lists A and B arrive within one frame, A queues the
    // report, B only replaces the stored list, and the single report carries B.
    m_lastNotified = m_rows;
    // One report at a time, carrying the list as it is when it goes out. A
    // report per change would hand the bar lists that are stale by then
    // (two keys typed in one frame): the bar hands each back, the menu finds
    // it differs from the last and reports it again, and the two old lists
    // chase each other for good.
    if (m_reportQueued)
        return;
    m_reportQueued = true;
    QPointer<AiComposerSlashMenuWidget> self(this);
    afterFrame(this, [self] {
        if (!self)
            return;
        // Cleared before the callback, so that a change made by the callback can queue the next
        // report, and before the test below, so that a dismissal cannot leave it set.
        self->m_reportQueued = false;
        // Dismissed meanwhile: nothing to report.
        if (self->m_trigger && self->isVisible() && self->m_callbacks.onItemsChanged) {
            // The callback may come back through setInputs() and replace m_lastNotified, so it
            // gets a copy.
            const QList<AiComposerSlashItem> reported = self->m_lastNotified;
            self->m_callbacks.onItemsChanged(reported);
        }
    });
}

// Refreshes the menu from its own state, without the bar sending new inputs. If no buildItems
// callback is set, the present rows stay and only their widgets are renewed.
void AiComposerSlashMenuWidget::applyState()
{
    if (!m_trigger)
        return;
    if (m_callbacks.buildItems)
        m_rows = rowOrder(m_callbacks.buildItems(*m_trigger));
    rebuild();
    notifyItemsChangedIfNeeded();
}

void AiComposerSlashMenuWidget::seedExpandedFromPinned()
{
    for (const QString &id : pinnedIds()) {
        if (!m_expandedOtherProjectIds.contains(id))
            m_expandedOtherProjectIds.append(id);
    }
}

void AiComposerSlashMenuWidget::syncExpandedFromQuery(const QString &query)
{
    // Only the part before the first colon names a project: "Shop:lib/main" gives "shop", which
    // opens "My Shop". An empty name is turned away because every project name contains it.
    const QString name = query.section(QLatin1Char(':'), 0, 0).trimmed().toLower();
    if (name.isEmpty())
        return;
    for (const AiComposerSlashProject &project : std::as_const(m_mentionProjects)) {
        // Projects are only ever added here, so those opened earlier stay open when the query
        // moves on.
        if (project.name.toLower().contains(name) && !m_expandedOtherProjectIds.contains(project.uid))
            m_expandedOtherProjectIds.append(project.uid);
    }
}

void AiComposerSlashMenuWidget::toggleOtherProjectExpanded(const QString &projectId)
{
    const bool expanding = !m_expandedOtherProjectIds.contains(projectId);
    if (expanding)
        m_expandedOtherProjectIds.append(projectId);
    else
        m_expandedOtherProjectIds.removeAll(projectId);
    // The row turns at once; the paths follow when their lookup ends. Collapsing needs no lookup.
    applyState();
    if (expanding)
        loadOtherProjectPaths();
}

void AiComposerSlashMenuWidget::togglePinned(const QString &projectId)
{
    if (!m_hasLookups)
        return;
    m_lookups.togglePinnedProject(projectId);
    // The rebuild reads the pins again, so the new state shows right away.
    applyState();
}

// Starts the project lookup for an "@" query. Raising the generation outdates the lookup before
// it, so fast typing leaves only the last answer standing. Without a signed-in user nothing is
// asked for and the present rows stay.
void AiComposerSlashMenuWidget::refreshMentionProjects()
{
    if (!m_hasLookups || !m_trigger)
        return;
    if (m_trigger->trigger == QLatin1String("/")) {
        // A command menu lists no projects; what an "@" lookup was still
        // doing no longer matters.
        ++m_lookupGeneration;
        m_mentionProjects.clear();
        m_otherProjectPaths.clear();
        m_loadingMentionProjects = false;
        m_loadingOtherProjectPaths = false;
        applyState();
        return;
    }
    const QString userId = m_lookups.userId();
    if (userId.isEmpty())
        return;
    const int generation = ++m_lookupGeneration;
    m_loadingMentionProjects = true;
    applyState();
    // " Shop : lib" becomes "shop": outer spaces, the part after the colon and the space before it
    // all go.
    const QString prefix = m_trigger->query.trimmed().section(QLatin1Char(':'), 0, 0).trimmed().toLower();
    spawn(runMentionLookup(QPointer<AiComposerSlashMenuWidget>(this), generation, userId, openProjectId(), pinnedIds(),
                           prefix, m_lookups),
          QStringLiteral("AiComposerSlashMenuWidget.refreshMentionProjects"));
}

// Collects pinned projects first and name matches second, so pins keep the lead. With pins A and
// B, matches B and C, and C open, the result is A and B. With neither pins nor a prefix both
// queries are skipped, and the empty result still clears the loading state.
QCoro::Task<void> AiComposerSlashMenuWidget::runMentionLookup(QPointer<AiComposerSlashMenuWidget> self, int generation,
                                                             QString userId, std::optional<QString> openId,
                                                             QStringList pinned, QString prefix,
                                                             AiComposerSlashMenuLookups lookups)
{
    QList<AiComposerSlashProject> found;
    QStringList seen;
    // Capturing by reference holds across the waits, because the lambda and the locals it uses
    // live in the same coroutine frame.
    auto keep = [&](const QList<AiComposerSlashProject> &projects) {
        for (const AiComposerSlashProject &project : projects) {
            if ((openId && project.uid == *openId) || seen.contains(project.uid))
                continue;
            seen.append(project.uid);
            found.append(project);
        }
    };
    if (!pinned.isEmpty()) {
        QCoro::Task<QList<AiComposerSlashProject>> fetching = lookups.fetchProjectsByIds(userId, pinned);
        const QList<AiComposerSlashProject> byId = co_await std::move(fetching);
        keep(byId);
    }
    if (!prefix.isEmpty()) {
        QCoro::Task<QList<AiComposerSlashProject>> searching = lookups.searchByNamePrefix(userId, prefix);
        const QList<AiComposerSlashProject> byName = co_await std::move(searching);
        keep(byName);
    }
    // Closed, or overtaken by a lookup for a newer query: the answer is stale.
    if (!self || !self->m_trigger || self->m_lookupGeneration != generation)
        co_return;
    self->m_mentionProjects = found;
    self->m_loadingMentionProjects = false;
    // Projects that match what was typed are opened even when the answer
    // came after the last keystroke.
    self->syncExpandedFromQuery(self->m_trigger->query);
    self->applyState();
    // Called after the projects are stored, because the path lookup takes its list from them.
    self->loadOtherProjectPaths();
}

void AiComposerSlashMenuWidget::loadOtherProjectPaths()
{
    if (!m_hasLookups || !m_trigger)
        return;
    const std::optional<QString> openId = openProjectId();
    QList<AiComposerSlashProject> others;
    for (const AiComposerSlashProject &project : std::as_const(m_mentionProjects)) {
        // The open project is filtered out again, since another one may have been opened after the
        // mention lookup stored its result.
        if (!openId || project.uid != *openId)
            others.append(project);
    }
    if (others.isEmpty()) {
        // With no project left there is nothing to wait for, so old paths and the loading mark go
        // at once.
        m_otherProjectPaths.clear();
        m_loadingOtherProjectPaths = false;
        applyState();
        return;
    }
    m_loadingOtherProjectPaths = true;
    applyState();
    // The current generation is passed on without being raised, so a newer query or a dismissal
    // outdates this lookup together with the mention lookup before it.
    spawn(runOtherPathsLookup(QPointer<AiComposerSlashMenuWidget>(this), m_lookupGeneration, m_lookups.userId(), openId,
                              others, m_lookups),
          QStringLiteral("AiComposerSlashMenuWidget.loadOtherProjectPaths"));
}

QCoro::Task<void> AiComposerSlashMenuWidget::runOtherPathsLookup(QPointer<AiComposerSlashMenuWidget> self,
                                                                int generation, QString userId,
                                                                std::optional<QString> openId,
                                                                QList<AiComposerSlashProject> others,
                                                                AiComposerSlashMenuLookups lookups)
{
    QCoro::Task<QMap<QString, QStringList>> loading = lookups.loadOtherProjectPaths(openId, userId, others);
    const QMap<QString, QStringList> paths = co_await std::move(loading);
    if (!self || !self->m_trigger || self->m_lookupGeneration != generation)
        co_return;
    // The answer replaces the whole map, so paths of projects no longer listed do not linger.
    self->m_otherProjectPaths = paths;
    self->m_loadingOtherProjectPaths = false;
    self->applyState();
}

// Throws away the row widgets and builds them anew from m_rows, along with the offsets and header
// texts that depend on them. A trigger must be set, as the rows read its query; the callers see to
// that. The lookups' loading flags should be up to date beforehand, since they show in the headers
// and the empty text.
void AiComposerSlashMenuWidget::rebuild()
{
    const int count = int(m_rows.size());
    // With five rows and a selected index of 7 the highlight lands on row 4. m_selectedIndex keeps
    // the 7 until the bar answers with a corrected index.
    m_highlighted = count == 0 ? 0 : std::clamp(m_selectedIndex, 0, count - 1);
    // A highlight outside the list is reported back once, after the frame.
    if (count > 0 && m_highlighted != m_selectedIndex && m_reportedClamp != m_highlighted) {
        // Noted before the report goes out, so rebuilds in the meantime do not queue the same
        // correction again.
        m_reportedClamp = m_highlighted;
        QPointer<AiComposerSlashMenuWidget> self(this);
        const int clamped = m_highlighted;
        afterFrame(this, [self, clamped] {
            if (self && self->isVisible() && self->m_callbacks.onSelectedIndexChanged)
                self->m_callbacks.onSelectedIndexChanged(clamped);
        });
    }

    // A layout does not own the widgets in it, so each is deleted along with its item. The stretch
    // at the end has no widget, and deleting a null pointer does nothing.
    while (QLayoutItem *child = m_contentLayout->takeAt(0)) {
        delete child->widget();
        delete child;
    }
    m_rowWidgets.clear();
    m_rowOffsets.clear();
    m_sectionTitles.clear();
    m_headerTexts.clear();
    const QStringList pinned = pinnedIds();
    const std::optional<QString> openId = openProjectId();
    // Runs along with the widgets added: the first row starts at 6 + headerHeight, the second at
    // rowHeight below it unless a new header comes between. scrollToHighlighted() reads these
    // values instead of asking the layout.
    int offset = kSlashMenuTopPadding;
    for (int i = 0; i < count; ++i) {
        const AiComposerSlashItem &item = m_rows[i];
        if (i == 0 || item.category != m_rows[i - 1].category) {
            auto *header = new QLabel(m_content);
            header->setTextFormat(Qt::PlainText);
            header->setText(sectionTitle(item.category));
            QString headerText = header->text();
            if (item.category == AiComposerSlashCategory::otherProjects && m_loadingOtherProjectPaths) {
                // Only the displayed text gets the loading mark; m_sectionTitles keeps the plain
                // title.
                headerText += QStringLiteral("  …");
                header->setText(headerText);
            }
            m_headerTexts << headerText;
            header->setFixedHeight(headerHeight);
            header->setContentsMargins(10, 0, 10, 0);
            QFont font = header->font();
            font.setPixelSize(int(CustomTextSize::size11(this)));
            font.setBold(true);
            header->setFont(font);
            QPalette pal = header->palette();
            pal.setColor(QPalette::WindowText, QColor::fromRgba(OrvaneColors::mutedText));
            header->setPalette(pal);
            m_contentLayout->addWidget(header);
            m_sectionTitles << sectionTitle(item.category);
            offset += headerHeight;
        }
        m_rowOffsets << offset;
        offset += rowHeight;
        SlashMenuRowLook look;
        look.selected = i == m_highlighted;
        look.onTap = [this, i] { tapRow(i); };
        const bool other = item.category == AiComposerSlashCategory::otherProjects;
        // Among other projects, the ":all" id marks the row that gets the chevron; the section's
        // remaining rows are indented beneath it.
        const bool header = item.id.endsWith(QLatin1String(":all"));
        const QString projectId = item.projectId.value_or(QString());
        look.indented = other && !header;
        if (other && header && !projectId.isEmpty()) {
            // While something is typed, the chevron shows open for each project, whether or not it
            // is in the expanded list.
            look.expanded = m_expandedOtherProjectIds.contains(projectId) || !m_trigger->query.trimmed().isEmpty();
            // Deferred: the toggle rebuilds the rows, this one among them.
            look.onExpand = [this, projectId] {
                QPointer<AiComposerSlashMenuWidget> self(this);
                QMetaObject::invokeMethod(
                    this, [self, projectId] { if (self) self->toggleOtherProjectExpanded(projectId); },
                    Qt::QueuedConnection);
            };
        }
        // The test goes by project id and not by section, so a row elsewhere, such as a recent
        // one, gets a pin too. The open project gets none.
        if (m_hasLookups && !projectId.isEmpty() && projectId != openId.value_or(QString())) {
            look.pinned = pinned.contains(projectId);
            look.onPin = [this, projectId] {
                QPointer<AiComposerSlashMenuWidget> self(this);
                QMetaObject::invokeMethod(
                    this, [self, projectId] { if (self) self->togglePinned(projectId); }, Qt::QueuedConnection);
            };
        }
        auto *row = new SlashMenuRow(item, std::move(look), m_content);
        m_contentLayout->addWidget(row);
        m_rowWidgets << row;
    }
    // Takes up the spare height when the list is shorter than the minimum, so rows stay at the top
    // instead of spreading out.
    m_contentLayout->addStretch(1);

    const bool empty = count == 0;
    m_scroll->setVisible(!empty);
    m_empty->setVisible(empty);
    m_empty->setText(m_loadingMentionProjects || m_loadingOtherProjectPaths || m_loadingProjectPaths
                         ? QStringLiteral("Loading projects…")
                                                                          : QStringLiteral("No matches"));
    m_scroll->setVerticalScrollBarPolicy(scrollBarAlwaysShown() ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
    // Set only while the list is visible; the empty text then takes its own height instead.
    if (!empty)
        m_scroll->setFixedHeight(listHeight());
}

// The range test also covers a row widget left over from before dismiss(), which clears m_rows
// without rebuilding.
void AiComposerSlashMenuWidget::tapRow(int index)
{
    if (index < 0 || index >= m_rows.size() || !m_callbacks.onSelect)
        return;
    // The pick may remove the menu: run it on a copy.
    const AiComposerSlashItem item = m_rows[index];
    m_callbacks.onSelect(item);
}

QStringList AiComposerSlashMenuWidget::sectionHeaderTexts() const
{
    return m_headerTexts;
}

void AiComposerSlashMenuWidget::scrollToHighlighted()
{
    // The offsets come from the last rebuild, so a highlight beyond them has no position to scroll
    // to.
    if (m_rows.isEmpty() || m_highlighted >= m_rowOffsets.size())
        return;
    // Every row is built, so the highlighted one is placed 35 % of the way
    // down the visible part, as far as the list can scroll.
    const int viewHeight = listHeight();
    const int top = m_rowOffsets[m_highlighted];
    // If the view is 200 taller than a row, a row at 500 gives 500 - 70 = 430. A row at 30 gives
    // -40, which the clamp below turns into 0; at the other end it stops at the last full view.
    const int target = int(std::lround(top - 0.35 * (viewHeight - rowHeight)));
    animateScrollTo(std::clamp(target, 0, std::max(0, contentHeight(m_rows) - viewHeight)));
}

void AiComposerSlashMenuWidget::animateScrollTo(int target)
{
    QScrollBar *bar = m_scroll->verticalScrollBar();
    // A running animation is stopped first, since two timers would pull the bar to different
    // targets. The new one starts from wherever the bar stands, so a quick series of arrow keys
    // moves without jumps.
    m_scrollAnimation.cancel();
    m_scrollTarget = target;
    const int from = bar->value();
    if (from == target)
        return;
    constexpr qint64 durationMs = 120;
    const qint64 startMs = Clock::instance().nowMs();
    QPointer<QScrollBar> scrollBar(bar);
    m_scrollAnimation = Clock::instance().periodic(16, this, [scrollBar, from, target, startMs](const TimerHandle &timer) {
        // Progress comes from the clock and not from counting ticks, so late ticks shorten the
        // path instead of stretching the time.
        const double t = std::clamp(double(Clock::instance().nowMs() - startMs) / double(durationMs), 0.0, 1.0);
        // Fast at first, slow at the end: after 60 of 120 ms t is 0.5 and eased is 1 - 0.125 =
        // 0.875, so a move from 0 to 400 already stands at 350.
        const double eased = 1.0 - std::pow(1.0 - t, 3.0);
        if (scrollBar)
            scrollBar->setValue(int(std::lround(from + (target - from) * eased)));
        // The tick at which t reaches 1 has just set the exact target, so the timer can stop; it
        // also stops when the scroll bar is gone.
        if (t >= 1.0 || !scrollBar) {
            // The handle arrives as const, so the cancel goes through a copy of it.
            TimerHandle done = timer;
            done.cancel();
        }
    });
}

} // namespace orvane
