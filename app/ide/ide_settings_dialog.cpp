/*
 * Builds the settings dialog, with a searchable section list on the left and the selected section
 * on the right. Queries, taps, project updates and loaded team phrases lead to rebuildList(),
 * which works out the visible sections, moves the selection if it was filtered out and ends in
 * rebuildBody(). The body is replaced when the shown section changes, so a panel keeps its state
 * while the list is rebuilt around it. Code that needs the project asks liveProject(), because the
 * copy passed in may have aged. showIdeSettingsDialog() puts the widget into a modal shell.
 */
#include "app/ide/ide_settings_dialog.h"

#include "app/account/account_settings_panel_widget.h"
#include "app/account/controller_account.h"
#include "app/core/after_frame.h"
#include "app/core/app_container.h"
#include "app/core/clock.h"
#include "app/core/spawn.h"
#include "app/firebase/integrations/controller_integration.h"
#include "app/firebase/integrations/integrations_catalog_widget.h"
#include "app/ide/controller_ide_settings.h"
#include "app/ide/ide_layout_settings_board.h"
#include "app/ide/ide_settings_auto_save_card.h"
#include "app/ide/ide_settings_shortcuts_card.h"
#include "app/ide/ide_settings_theme_grid.h"
#include "app/project/controller_dashboard.h"
#include "app/project/controller_project.h"
#include "app/project/controller_project_collaboration.h"
#include "app/project/machine/project_machine_plan_panel.h"
#include "app/project/team/project_team_access_panel.h"
#include "app/project/team/project_team_settings_copy.h"
#include "app/project/project_view_widgets.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_dialog_shell.h"
#include "app/ui/orvane_dialogs.h"
#include "app/ui/orvane_focus_ring.h"
#include "app/ui/orvane_icons.h"
#include "app/ui/orvane_modal_route.h"
#include "app/ui/orvane_search_text_field.h"
#include "app/ui/orvane_text_controller.h"
#include "app/ui/theme_values.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>


namespace orvane {

namespace {

// Labels wrap, so a long text grows downward instead of widening its column.
QLabel *settingsText(const QString &text, double size, int weight, QRgb color, QWidget *parent)
{
    QLabel *label = projectViewLabel(text, size, weight, color, parent);
    label->setWordWrap(true);
    return label;
}

// One entry of the section list: icon and label, highlighted when selected.
class IdeSettingsEntry : public QWidget {
public:
    // The selected state is fixed for the life of an entry: a new selection makes rebuildList()
    // create new entries.
    IdeSettingsEntry(const IdeSettingsSectionInfo &info, bool selected, std::function<void()> onTap, QWidget *parent)
        : QWidget(parent), m_info(info), m_selected(selected), m_onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("ideSettingsEntry_") + info.key);
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(34);
        setAccessibleName(info.label);
    }
    bool isSelected() const { return m_selected; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (m_selected || m_hovered) {
            QPainterPath path;
            path.addRoundedRect(QRectF(rect()).adjusted(0, 1, 0, -1), 6, 6);
            // Selection wins over hover, so the selected entry looks the same with the pointer on
            // it.
            painter.fillPath(path, m_selected ? rgba(OrvaneColors::hoverSurface) : rgba(OrvaneColors::raisedSurface));
        }
        const QColor color = m_selected ? rgba(OrvaneColors::text) : rgba(OrvaneColors::mutedText);
        OrvaneIcons::paint(painter, QRectF(8, 0, 20, height()), m_info.icon, 16, color);
        painter.setFont(orvaneFont(13, m_selected ? 600 : 400));
        painter.setPen(color);
        // The text starts at 34, after the icon's 8 + 20 and a gap of 6; taking 40 off the width
        // leaves 6 free on the right.
        painter.drawText(QRectF(34, 0, width() - 40, height()), Qt::AlignVCenter | Qt::TextWordWrap, m_info.label);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Releasing outside the entry cancels the tap, as with an ordinary button.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap) {
            // The tap rebuilds the list and marks this entry for deletion, so the callback runs
            // from a copy that does not depend on the entry.
            std::function<void()> tap = m_onTap;
            tap();
        }
    }
    void enterEvent(QEnterEvent *) override
    {
        m_hovered = true;
        update();
    }
    void leaveEvent(QEvent *) override
    {
        m_hovered = false;
        update();
    }

private:
    IdeSettingsSectionInfo m_info;
    bool m_selected;
    bool m_hovered = false;
    std::function<void()> m_onTap;
};

// The section's scroll area makes its widget as tall as the view: a card of
// a few rows stays at the top at its own height instead of spreading out.
QWidget *topAlignedSettingsBody(QWidget *section)
{
    // Created without a parent; the scroll area becomes the owner when rebuildBody() passes it to
    // setWidget().
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    section->setParent(content);
    column->addWidget(section);
    column->addStretch(1);
    return content;
}

} // namespace

// The table behind both the list and the heading of the body. Its order is the order on screen,
// and sections of one group must stand together, because rebuildList() adds a heading wherever the
// group changes. The last value of a row tells whether the section needs a project.
const QList<IdeSettingsSectionInfo> &ideSettingsSections()
{
    static const QList<IdeSettingsSectionInfo> sections{
        {IdeSettingsSection::editorTheme, QStringLiteral("EditorTheme"), QStringLiteral("Editor theme"),
         QStringLiteral("Editor"),
         QStringLiteral("Syntax colors and editor background for the code panel and diffs."), QStringLiteral("palette"),
         false},
        {IdeSettingsSection::autoSave, QStringLiteral("AutoSave"), QStringLiteral("Auto-save"), QStringLiteral("Editor"),
         QStringLiteral("Automatically save editor edits to disk and cloud after AI turns."), QStringLiteral("save"),
         false},
        {IdeSettingsSection::sidePanels, QStringLiteral("SidePanels"), QStringLiteral("Side panels"),
         QStringLiteral("Editor"),
         QStringLiteral("Column order for Design and Dev. Design uses the canvas as the editor."),
         QStringLiteral("view_column"), false},
        {IdeSettingsSection::keyboardShortcuts, QStringLiteral("KeyboardShortcuts"), QStringLiteral("Keyboard shortcuts"),
         QStringLiteral("Environment"), QStringLiteral("Default bindings for the project editor and code panel."),
         QStringLiteral("keyboard"), false},
        {IdeSettingsSection::teamAccess, QStringLiteral("TeamAccess"), QStringLiteral("Team & access"),
         QStringLiteral("Project"), QStringLiteral("Invite collaborators, manage roles, and review members."),
         QStringLiteral("group"), true},
        {IdeSettingsSection::machine, QStringLiteral("Machine"), QStringLiteral("Compute"), QStringLiteral("Project"),
         QStringLiteral("Free, or 30% and 60% more on tokens. No monthly fee."), QStringLiteral("memory"), true},
        {IdeSettingsSection::integrations, QStringLiteral("Integrations"), QStringLiteral("Integrations"),
         QStringLiteral("Project"), QStringLiteral("Connect Firebase and other services for this app."),
         QStringLiteral("extension"), false},
        {IdeSettingsSection::account, QStringLiteral("Account"), QStringLiteral("Profile"), QStringLiteral("Account"),
         QStringLiteral("Your name, legal pages, and account actions."), QStringLiteral("person"), false},
    };
    return sections;
}

// Without a start section the editor theme is selected. The first rebuildList() has to come after
// the widgets are built, since it fills the list, the labels and the scroll area.
IdeSettingsDialog::IdeSettingsDialog(std::optional<ProjectModel> project, std::optional<IdeSettingsSection> start,
                                     QWidget *parent)
    : QWidget(parent), m_project(std::move(project)), m_selected(start.value_or(IdeSettingsSection::editorTheme))
{
    setObjectName(QStringLiteral("ideSettingsDialog"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto *left = new QWidget(this);
    left->setFixedWidth(220);
    auto *leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(12, 12, 12, 12);
    leftColumn->setSpacing(8);
    m_search = new OrvaneTextController(QString(), this);
    m_searchField = new OrvaneSearchTextField(m_search, QStringLiteral("Search settings"), left);
    leftColumn->addWidget(m_searchField);
    connect(m_search, &OrvaneTextController::changed, this, [this] { setQuery(m_search->text()); });
    m_list = new QWidget(left);
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(2);
    leftColumn->addWidget(m_list);
    m_emptyList = settingsText(QStringLiteral("No matching settings"), 12, 400, OrvaneColors::mutedText, left);
    leftColumn->addWidget(m_emptyList);
    leftColumn->addStretch(1);
    row->addWidget(left);

    auto *divider = new QWidget(this);
    divider->setFixedWidth(1);
    divider->setAutoFillBackground(true);
    QPalette dividerPalette = divider->palette();
    dividerPalette.setColor(QPalette::Window, rgba(OrvaneColors::hairline));
    divider->setPalette(dividerPalette);
    row->addWidget(divider);

    auto *right = new QWidget(this);
    auto *rightColumn = new QVBoxLayout(right);
    rightColumn->setContentsMargins(20, 16, 20, 16);
    rightColumn->setSpacing(6);
    m_breadcrumb = settingsText(QString(), 11, 400, OrvaneColors::faintText, right);
    m_breadcrumb->setObjectName(QStringLiteral("ideSettingsBreadcrumb"));
    m_title = settingsText(QString(), 16, 600, OrvaneColors::text, right);
    m_description = settingsText(QString(), 12, 400, OrvaneColors::mutedText, right);
    rightColumn->addWidget(m_breadcrumb);
    rightColumn->addWidget(m_title);
    rightColumn->addWidget(m_description);
    rightColumn->addSpacing(10);
    m_scroll = new QScrollArea(right);
    OrvaneFocusRing::leaveOutOfTabOrder(m_scroll);
    // The section follows the width of the view, and with the horizontal bar switched off it has
    // to fit into it.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    rightColumn->addWidget(m_scroll, 1);
    row->addWidget(right, 1);

    setMinimumHeight(460);
    // liveProject() reads from both controllers, so a change in either can matter.
    watch<ControllerProject>(this, [this] { followLiveProject(); });
    watch<ControllerDashboard>(this, [this] { followLiveProject(); });
    rebuildList();
    QPointer<IdeSettingsDialog> self(this);
    // The phrases are loaded after a frame, so the dialog does not wait for them to appear. The
    // guard covers a dialog closed before that, and without a project there is no team to ask for.
    afterFrame(this, [self] {
        if (self && self->m_project)
            spawn(loadTeamSearchPhrases(self), QStringLiteral("IdeSettingsDialog._loadTeamSearchPhrases"));
    });
}

// Takes a guarded pointer because the dialog can be closed while the phrases load. The caller has
// checked it for the first use; after the wait it must be checked again before anything is stored.
QCoro::Task<void> IdeSettingsDialog::loadTeamSearchPhrases(QPointer<IdeSettingsDialog> self)
{
    const std::optional<ProjectModel> project = self->liveProject();
    if (!project)
        co_return;
    try {
        QCoro::Task<QStringList> loading = appContainer().read<ControllerProjectCollaboration>().teamSearchPhrases(*project);
        const QStringList phrases = co_await std::move(loading);
        if (!self)
            co_return;
        self->m_teamPhrases = phrases;
        // The stored phrases can make more sections match the current query, so the list is worked
        // out again.
        self->rebuildList();
    } catch (...) {
        // The search then goes without the team's names.
    }
}

void IdeSettingsDialog::followLiveProject()
{
    // An open team panel gets the new project in place, because rebuildBody() keeps a body whose
    // section stays the same. The list is rebuilt as well, since the project is part of what the
    // search looks at.
    if (auto *team = qobject_cast<ProjectTeamAccessPanel *>(m_body)) {
        if (const std::optional<ProjectModel> project = liveProject())
            team->setProject(*project);
    }
    rebuildList();
}

IdeSettingsDialog::~IdeSettingsDialog() = default;

// Looks for the current copy in turn: the open project if its uid is the same, then the
// dashboard's entry, and last the copy the dialog was given. The result is empty only if the
// dialog was opened without a project; one that is no longer open or listed still counts.
std::optional<ProjectModel> IdeSettingsDialog::liveProject() const
{
    if (!m_project)
        return std::nullopt;
    const std::optional<ProjectModel> &open = appContainer().read<ControllerProject>().project();
    if (open && open->uid == m_project->uid)
        return open;
    if (std::optional<ProjectModel> listed = appContainer().read<ControllerDashboard>().projectById(m_project->uid))
        return listed;
    return m_project;
}

IdeSettingsSearchContext IdeSettingsDialog::searchContext() const
{
    // Collected anew on each call, so the search sees the present user, project and integrations.
    // The team phrases are those loadTeamSearchPhrases() has stored so far.
    IdeSettingsSearchContext context;
    context.project = liveProject();
    const std::optional<UserModel> &user = appContainer().read<ControllerAccount>().user();
    // Without a user or provider data the name and mail stay as the context starts them.
    if (user && user->userProvider) {
        context.userDisplayName = user->userProvider->displayName;
        context.userEmail = user->userProvider->email;
    }
    context.integrationPhrases = appContainer().read<ControllerIntegration>().searchPhrases();
    context.teamPhrases = m_teamPhrases;
    return context;
}

QList<IdeSettingsSection> IdeSettingsDialog::visibleSections() const
{
    // The context is built once and used for each section. Without a project, two of the eight
    // sections drop out before the search is asked, which leaves six to match.
    const IdeSettingsSearchContext context = searchContext();
    const bool hasProject = context.project.has_value();
    QList<IdeSettingsSection> visible;
    for (const IdeSettingsSectionInfo &info : ideSettingsSections()) {
        if (info.needsProject && !hasProject)
            continue;
        if (!IdeSettingsSearchHelper::matches(context, info.description, info.group, info.label, m_query,
                                              info.section))
            continue;
        visible.append(info.section);
    }
    return visible;
}

void IdeSettingsDialog::setQuery(const QString &text)
{
    // Trimmed before the comparison, so a blank typed after a word does not rebuild anything.
    const QString query = text.trimmed();
    if (query == m_query)
        return;
    m_query = query;
    rebuildList();
}

// Takes the section as it is; if the current search hides it, rebuildList() moves on to the first
// visible one.
void IdeSettingsDialog::select(IdeSettingsSection section)
{
    m_selected = section;
    rebuildList();
}

// Null for a section that is not in the list at the moment. The pointer is good until the next
// rebuildList(), which replaces the entries.
QWidget *IdeSettingsDialog::entryFor(IdeSettingsSection section) const
{
    for (const auto &entry : m_entries)
        if (entry.first == section)
            return entry.second;
    return nullptr;
}

void IdeSettingsDialog::rebuildList()
{
    // A tap gets here from inside the entry's own mouse handler, so the entries are deleted later.
    // Hiding them at once keeps them from showing beside the new ones.
    for (const auto &entry : m_entries) {
        entry.second->hide();
        entry.second->deleteLater();
    }
    m_entries.clear();
    // The group headings are not in m_entries, so they have to go with the contents of the layout.
    clearProjectViewLayout(m_listLayout);
    const QList<IdeSettingsSection> visible = visibleSections();
    // When nothing matches, the selection is kept and comes back once the query is cleared. When
    // other sections match, the first of them takes over for good, and clearing the query does not
    // bring the former one back.
    if (!visible.isEmpty() && (!m_selected || !visible.contains(*m_selected)))
        m_selected = visible.first();
    QString group;
    for (const IdeSettingsSectionInfo &info : ideSettingsSections()) {
        if (!visible.contains(info.section))
            continue;
        // The heading is added with the first visible section of its group, so a group without
        // matches gets none.
        if (info.group != group) {
            group = info.group;
            auto *title = settingsText(group, 11, 600, OrvaneColors::faintText, m_list);
            // The first heading sits at the top without a gap; later ones get 10 px to part them
            // from the group before.
            title->setContentsMargins(8, m_listLayout->count() ? 10 : 0, 0, 2);
            m_listLayout->addWidget(title);
        }
        const IdeSettingsSection section = info.section;
        auto *entry = new IdeSettingsEntry(info, m_selected == section, [this, section] { select(section); }, m_list);
        m_listLayout->addWidget(entry);
        m_entries.append({section, entry});
    }
    m_emptyList->setVisible(visible.isEmpty());
    // Comes last, because the selection may have moved above.
    rebuildBody();
}

// Returns a widget without a parent, which rebuildBody() gives to the scroll area. Null means
// there is nothing to show, as for a section that needs a project when there is none.
QWidget *IdeSettingsDialog::makeBody(IdeSettingsSection section)
{
    const std::optional<ProjectModel> project = liveProject();
    switch (section) {
    case IdeSettingsSection::teamAccess: {
        if (!project)
            return nullptr;
        // Leaving the project closes the settings.
        QPointer<IdeSettingsDialog> self(this);
        // The panel holds this callback and may call it late, so it does nothing once the dialog
        // is gone or has no route around it.
        return new ProjectTeamAccessPanel(*project, [self] {
            if (self)
                if (OrvaneModalRoute *route = OrvaneModalRoute::of(self))
                    route->pop();
        });
    }
    case IdeSettingsSection::machine:
        return project ? new ProjectMachinePlanPanel(*project) : nullptr;
    case IdeSettingsSection::account:
        return topAlignedSettingsBody(new AccountSettingsPanelWidget);
    case IdeSettingsSection::editorTheme:
        return new IdeSettingsThemeGrid(appContainer().read<ControllerIdeSettings>());
    case IdeSettingsSection::autoSave:
        return topAlignedSettingsBody(new IdeSettingsAutoSaveCard(appContainer().read<ControllerIdeSettings>()));
    case IdeSettingsSection::sidePanels:
        // The board ends in a stretch of its own, so it needs no topAlignedSettingsBody() around
        // it.
        return new IdeLayoutSettingsBoard(appContainer().read<ControllerIdeSettings>());
    case IdeSettingsSection::keyboardShortcuts:
        return new IdeSettingsShortcutsCard;
    case IdeSettingsSection::integrations:
        // This section is listed without a project too, so a missing one is passed on as none. A
        // project without a local path is passed with an empty path.
        return new IntegrationsCatalogWidget(
            project ? std::optional<ToolchainOpenProject>(ToolchainOpenProject{
                          project->uid, project->name, project->localDiskPath.value_or(QString()), project->typeId})
                    : std::nullopt);
    }
    return nullptr;
}

void IdeSettingsDialog::rebuildBody()
{
    // Worked out again here instead of trusting m_selected, which can name a hidden section when
    // the search matches nothing.
    const QList<IdeSettingsSection> visible = visibleSections();
    const std::optional<IdeSettingsSection> shown =
        m_selected && visible.contains(*m_selected) ? m_selected : std::nullopt;
    // The same section with a body is left alone, so a list rebuild does not throw away its state.
    // If makeBody() gave null last time, the section is tried again. Nothing shown before and now
    // also ends here.
    if (shown == m_bodyFor && (m_body || !shown))
        return;
    m_bodyFor = shown;
    // takeWidget() gives the ownership back, so the old body has to be deleted here. Doing it
    // later lets a handler of that body that is still running finish.
    if (QWidget *old = m_scroll->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    // Cleared before the early return below, so followLiveProject() cannot reach the body that is
    // going away.
    m_body = nullptr;
    m_breadcrumb->clear();
    m_title->clear();
    m_description->clear();
    if (!shown)
        return;
    for (const IdeSettingsSectionInfo &info : ideSettingsSections()) {
        if (info.section != *shown)
            continue;
        m_breadcrumb->setText(info.group + QStringLiteral(" › ") + info.label);
        m_title->setText(info.label);
        // The title's object name changes with the section, for example to
        // ideSettingsSectionAutoSave.
        m_title->setObjectName(QStringLiteral("ideSettingsSection") + info.key);
        m_description->setText(info.description);
    }
    // Runs after m_bodyFor is set and the old body is gone, so a null result leaves the heading
    // above an empty area.
    m_body = makeBody(*shown);
    if (m_body) {
        m_scroll->setWidget(m_body);
        // The section sits on the dialog's own surface.
        m_body->setAutoFillBackground(false);
    }
}

// If both flags are set, the machine section wins. Without a project neither flag counts, and the
// dialog opens at its default section. The task finishes after the one from showAppDialog() does.
QCoro::Task<void> showIdeSettingsDialog(QWidget *context, std::optional<ProjectModel> project, bool openMachine,
                                        bool openTeamAccess)
{
    std::optional<IdeSettingsSection> start;
    if (openMachine && project)
        start = IdeSettingsSection::machine;
    else if (openTeamAccess && project)
        start = IdeSettingsSection::teamAccess;
    // Project and start section are captured by value, so the builder relies on nothing that
    // belongs to this call.
    DialogBuilder builder = [project, start](OrvaneModalRoute *) -> QWidget * {
        OrvaneDialogShellOptions options;
        options.title = QStringLiteral("Settings");
        options.icon = QStringLiteral("settings");
        options.maxWidth = 860;
        options.maxHeight = 640;
        // The two columns bring their own margins; without padding here the divider between them
        // runs over the full height of the content.
        options.contentPadding = QMarginsF(0, 0, 0, 0);
        options.content = new IdeSettingsDialog(project, start);
        options.actions = QList<QWidget *>{};
        auto *shell = new OrvaneDialogShell(options);
        shell->setObjectName(QStringLiteral("ideSettingsDialogShell"));
        return shell;
    };
    AppDialogOptions options;
    options.routeSettings = QStringLiteral("IdeSettingsDialog");
    QCoro::Task<std::optional<QVariant>> shown = showAppDialog(context, builder, options);
    // The dialog's result is dropped: sections such as auto-save and side panels write to the
    // settings while it is open.
    co_await std::move(shown);
}

} // namespace orvane
