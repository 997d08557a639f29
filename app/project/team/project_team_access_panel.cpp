/*
 * Shows a project's members and, to those who may manage them, the controls to invite, change
 * roles and remove. State lives in fields, and rebuild() redraws the widgets from them, so
 * handlers change fields first and rebuild afterwards. m_hostProject is the project as last
 * delivered, while m_localCopy is an edit shown ahead of its confirmation; project() prefers the
 * copy, and setProject() decides when to drop it. Slow work runs in static coroutines that hold a
 * Self and test it after a wait, because the panel may be gone by then. Backend calls go through
 * the functions in m_ops.
 */
#include "app/project/team/project_team_access_panel.h"

#include "app/core/app_container.h"
#include "app/core/spawn.h"
#include "app/project/project_member_sync_helper.h"
#include "app/project/project_view_hooks.h"
#include "app/project/project_view_widgets.h"
#include "app/project/team/project_sent_invitations.h"
#include "app/project/team/project_team_settings_copy.h"
#include "app/project/team/transfer_project_ownership_popup.h"
#include "app/ui/anchored_popup_helper.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_dialogs.h"
#include "app/ui/orvane_icons.h"
#include "app/ui/orvane_modal_route.h"
#include "app/ui/orvane_popup_menu_row.h"
#include "app/ui/orvane_popup_panel.h"
#include "app/ui/orvane_shimmer.h"
#include "app/ui/orvane_text_controller.h"
#include "app/ui/orvane_text_field.h"
#include "app/ui/task_progress.h"
#include "app/ui/theme_helper.h"
#include "app/ui/theme_values.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <cmath>
#include <memory>
#include <stdexcept>

namespace orvane {

namespace {

QLabel *teamText(const QString &text, double size, int weight, QRgb color, QWidget *parent = nullptr)
{
    return projectViewLabel(text, size, weight, color, parent);
}

QColor teamRoleColor(ProjectRole role)
{
    switch (role) {
    case ProjectRole::owner:
        return rgba(OrvaneColors::accent);
    case ProjectRole::edit:
        return rgba(OrvaneColors::amber);
    case ProjectRole::view:
        // View has no colour of its own and shares the muted one below.
        break;
    }
    return rgba(OrvaneColors::mutedText);
}

QLabel *teamRoleBadge(ProjectRole role, QWidget *parent)
{
    const QColor color = teamRoleColor(role);
    auto *badge = teamText(projectRoleLook(role).label, 11, 600, color.rgba(), parent);
    badge->setObjectName(QStringLiteral("teamRoleBadge"));
    QColor fill = color;
    // The badge fill is the text colour made mostly transparent, so the two match for each role.
    fill.setAlphaF(0.14);
    // HexArgb keeps the alpha in the colour string; the default form of name() would drop it and
    // give a solid fill.
    badge->setStyleSheet(QStringLiteral("QLabel#teamRoleBadge { background: %1; border-radius: 9px; padding: 2px 8px; }")
                             .arg(fill.name(QColor::HexArgb)));
    return badge;
}

// A sentence the invitation call refused with; the progress shows it.
class TeamInviteRefused : public std::runtime_error {
public:
    // The sentence is kept as a QString beside the standard message, so the title can be shown
    // without converting it back.
    explicit TeamInviteRefused(const QString &sentence)
        : std::runtime_error(sentence.toStdString()), m_sentence(sentence)
    {
    }
    QString sentence() const { return m_sentence; }

private:
    QString m_sentence;
};

// An exception_ptr can only be examined by rethrowing it, so the error must not be null. A refusal
// gives its own sentence; other errors get a general title, which keeps technical messages from
// the user.
QString teamInviteFailureTitle(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const TeamInviteRefused &refused) {
        return refused.sentence();
    } catch (...) {
    }
    return QStringLiteral("Could not send invitation");
}

// Removes one member from the project's member ids and roles.
ProjectModel teamProjectWithout(const ProjectModel &project, const QString &memberId)
{
    // Works on a copy and leaves the owner field alone; the caller keeps the original for the
    // backend call and for undoing.
    ProjectModel copy = project;
    copy.memberUids.removeAll(memberId);
    copy.memberRoles.remove(memberId);
    return copy;
}

class TeamCardFrame : public QWidget {
public:
    using QWidget::QWidget;
};

} // namespace

// Takes the first letter of the first and last words, in capitals. "blue green red" gives "BR",
// "blue" gives "B", and a name of nothing but spaces gives "?".
QString projectMemberInitials(const QString &name)
{
    // Static, so the pattern is built once and not for each card.
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    const QStringList words = name.trimmed().split(spaces, Qt::SkipEmptyParts);
    if (words.isEmpty() || words.first().isEmpty())
        return QStringLiteral("?");
    if (words.size() == 1)
        return words.first().left(1).toUpper();
    return (words.first().left(1) + words.last().left(1)).toUpper();
}

QCoro::Task<std::optional<ProjectRole>> showProjectRoleMenu(QWidget *anchor, std::optional<ProjectRole> current)
{
    // The menu is built before it opens, so it can be as wide as its longest
    // description (never narrower than 250); its rows take their text sizes
    // from the window it opens in.
    auto routeOfMenu = std::make_shared<QPointer<OrvaneModalRoute>>();
    // The rows exist before the route that will show them, so their click handlers share a box
    // that the builder fills in when the menu opens. Until then, and after the route is gone, a
    // click does nothing.
    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("projectRoleMenu"));
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(0);
    for (ProjectRole role : {ProjectRole::owner, ProjectRole::edit, ProjectRole::view}) {
        const ProjectRoleLook look = projectRoleLook(role);
        OrvanePopupMenuRow::Options options;
        options.sizingContext = anchor;
        options.icon = look.icon;
        options.label = look.label;
        options.subtitle = look.description;
        // With no current role the comparison is false for the three rows, so none is marked.
        options.selected = current == role;
        auto *row = new OrvanePopupMenuRow(options, [routeOfMenu, role] {
            if (*routeOfMenu)
                (*routeOfMenu)->pop(QVariant(int(role)));
        });
        row->setObjectName(QStringLiteral("roleMenu_") + toWire(role));
        layout->addWidget(row);
    }
    // Guarded, because the panel may be deleted along with the route while the answer is awaited,
    // and it is looked at again afterwards.
    const QPointer<OrvanePopupPanel> panel = new OrvanePopupPanel(column, std::nullopt);
    // A panel that asks for 180 becomes 250 wide; one that asks for 310 stays at 310.
    const double menuWidth = std::max(250.0, double(panel->sizeHint().width()));
    panel->setFixedWidth(int(std::ceil(menuWidth)));
    // The route is stored here, before the user can reach a row, so that the row can close the
    // menu with its role.
    DialogBuilder builder = [panel, routeOfMenu](OrvaneModalRoute *route) -> QWidget * {
        *routeOfMenu = route;
        return panel;
    };
    QCoro::Task<std::optional<QVariant>> shown = AnchoredPopupHelper::show(builder, anchor, 260, std::ceil(menuWidth));
    const std::optional<QVariant> answer = co_await std::move(shown);
    // Not opened (the anchor was gone): the menu never found an owner.
    if (panel && !panel->parent())
        delete panel.data();
    // Closing the menu without a pick gives no role. The int test matches the int that the rows
    // put into the answer, so the cast below is applied to nothing else.
    if (!answer || answer->typeId() != QMetaType::Int)
        co_return std::nullopt;
    co_return static_cast<ProjectRole>(answer->toInt());
}

// ---- Member card -------------------------------------------------------------

ProjectTeamMemberCard::ProjectTeamMemberCard(const ProjectMemberInfo &member, bool canManage, bool isOwn,
                                             std::function<void(ProjectRole)> onRole, std::function<void()> onRemove,
                                             QWidget *parent)
    : QWidget(parent), m_member(member), m_own(isOwn)
{
    // A card is fixed once built. When a member or the viewer's rights change, rebuildMembers()
    // creates a new card in its place.
    setObjectName(QStringLiteral("teamMemberCard_") + member.uid);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    m_initials = teamText(projectMemberInitials(member.displayName), 13, 700, OrvaneColors::text, this);
    m_initials->setAlignment(Qt::AlignCenter);
    m_initials->setFixedSize(36, 36);
    m_initials->setObjectName(QStringLiteral("teamMemberAvatar"));
    m_initials->setStyleSheet(QStringLiteral("QLabel#teamMemberAvatar { background: #323848; border-radius: 10px; }"));
    row->addWidget(m_initials);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(6);
    m_name = teamText(member.displayName, 13, 600, OrvaneColors::text, this);
    m_name->setMinimumWidth(0);
    // A long name is cut to the space available and cannot push the role and the buttons out of
    // the card.
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    nameRow->addWidget(m_name, 1);
    if (isOwn) {
        m_you = teamText(QStringLiteral("you"), 10, 600, OrvaneColors::accent, this);
        nameRow->addWidget(m_you);
    }
    texts->addLayout(nameRow);
    if (!member.email.isEmpty())
        texts->addWidget(teamText(member.email, 11, 400, OrvaneColors::mutedText, this));
    row->addLayout(texts, 1);

    // The role can be changed only by a manager, on someone else's card, and not on the owner's.
    // Ownership moves by giving the owner role to another member. The other cases show a plain
    // badge.
    if (canManage && !isOwn && member.role != ProjectRole::owner) {
        m_roleMenu = new OrvaneButton(projectRoleLook(member.role).label + QStringLiteral(" ▾"),
                                      ThemeHelper::orvaneOutlinedButtonStyle(), this);
        m_roleMenu->setToolTip(QStringLiteral("Change role"));
        const ProjectRole current = member.role;
        // A rebuild may remove this button while its menu is open, so the pointer has to notice
        // that.
        QPointer<OrvaneButton> anchor(m_roleMenu);
        connect(m_roleMenu, &QAbstractButton::clicked, this, [anchor, current, onRole] {
            if (!anchor || !onRole)
                return;
            // This coroutine lambda captures nothing and takes what it needs as parameters.
            // Parameters are copied into the coroutine frame, whereas captures would live in the
            // temporary lambda object, which is gone after the statement while the menu is still
            // open.
            spawn([](QPointer<OrvaneButton> at, ProjectRole was,
                     std::function<void(ProjectRole)> apply) -> QCoro::Task<void> {
                QCoro::Task<std::optional<ProjectRole>> asking = showProjectRoleMenu(at.data(), was);
                const std::optional<ProjectRole> picked = co_await std::move(asking);
                // A pick is dropped when the card's button disappeared meanwhile, since it was
                // made against a member list that has been replaced.
                if (picked && at)
                    apply(*picked);
            }(anchor, current, onRole),
                  QStringLiteral("ProjectTeamMemberCard.roleMenu"));
        });
        row->addWidget(m_roleMenu);
    } else {
        m_badge = teamRoleBadge(member.role, this);
        row->addWidget(m_badge);
    }

    // The action depends on who looks at whom. One's own card offers leaving, except to the owner,
    // who gets no button; other people's cards offer removal to a manager and nothing to the rest.
    const bool viewerIsOwnerHere = isOwn && member.role == ProjectRole::owner;
    if (isOwn && !viewerIsOwnerHere) {
        m_action = new OrvaneButton(QString(), ThemeHelper::orvaneWindowBarButtonStyle(), this);
        m_action->setIconName(QStringLiteral("logout"));
        m_action->setToolTip(QStringLiteral("Leave project"));
    } else if (!isOwn && canManage) {
        m_action = new OrvaneButton(QString(), ThemeHelper::orvaneWindowBarButtonStyle(), this);
        m_action->setIconName(QStringLiteral("close"));
        m_action->setToolTip(QStringLiteral("Remove member"));
    }
    if (m_action) {
        // Leaving and removing share this callback; the panel tells them apart by comparing the
        // member's uid with the viewer's.
        connect(m_action, &QAbstractButton::clicked, this, [onRemove] {
            if (onRemove)
                onRemove();
        });
        row->addWidget(m_action);
    }
}

void ProjectTeamMemberCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    painter.fillPath(path, rgba(OrvaneColors::raisedSurface));
    // The viewer's own card stands out through a softened accent border.
    QColor border = m_own ? rgba(OrvaneColors::accent) : rgba(OrvaneColors::line);
    if (m_own)
        border.setAlphaF(0.55);
    painter.setPen(QPen(border, 1.0));
    painter.drawPath(path);
}

// ---- Panel -------------------------------------------------------------------

ProjectTeamAccessPanel::ProjectTeamAccessPanel(const ProjectModel &project, std::function<void()> onLeft,
                                               ProjectTeamOps ops, QWidget *parent)
    : QWidget(parent), m_hostProject(project), m_onLeft(std::move(onLeft)), m_ops(std::move(ops))
{
    setObjectName(QStringLiteral("projectTeamAccessPanel"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_inviteSection = new QWidget(this);
    auto *inviteColumn = new QVBoxLayout(m_inviteSection);
    inviteColumn->setContentsMargins(0, 0, 0, 18);
    inviteColumn->setSpacing(8);
    m_chipRow = new QWidget(m_inviteSection);
    auto *chipRow = new QHBoxLayout(m_chipRow);
    chipRow->setContentsMargins(0, 0, 0, 4);
    chipRow->addStretch(1);
    m_sentChip = new ProjectSentInvitationsChip(m_chipRow);
    // The chip only reports the tap; the panel holds the list and opens the dialog.
    connect(m_sentChip, &ProjectSentInvitationsChip::tapped, this, [this] { showSentInvitations(); });
    chipRow->addWidget(m_sentChip);
    inviteColumn->addWidget(m_chipRow);

    m_email = new OrvaneTextController(QString(), this);
    m_emailField = new OrvaneTextField(m_email, m_inviteSection);
    FieldDecoration decoration;
    decoration.hintText = ProjectTeamSettingsCopy::emailHint;
    decoration.prefixIcon = FieldIcon{QStringLiteral("mail_outline"), 18, rgba(OrvaneColors::mutedText), 12, 8};
    decoration.contentPadding = QMarginsF(0, 10, 12, 10);
    decoration.filled = true;
    decoration.fillColor = rgba(OrvaneColors::baseSurface);
    decoration.borderRadius = 10;
    // The frame brightens under the pointer and more with the focus.
    decoration.borderSide = [](WidgetStates states) {
        // Focus is tested before hover, so a focused field keeps the stronger frame when the
        // pointer is over it.
        if (states.testFlag(WidgetState::Focused))
            return BorderSide{withAlphaColor(OrvaneColors::text, 0.45), 1.5};
        if (states.testFlag(WidgetState::Hovered))
            return BorderSide{withAlphaColor(OrvaneColors::text, 0.25), 1.0};
        return BorderSide{rgba(OrvaneColors::hairline), 1.0};
    };
    decoration.borderAnimationMs = 150;
    m_emailField->setDecoration(decoration).setMaxLines(1).setSubmitOnEnter(true);
    m_emailField->setObjectName(QStringLiteral("teamInviteEmailField"));
    // Enter does the same as the send button. The field is not disabled while sending, so invite()
    // has to turn down a second call itself.
    connect(m_emailField, &OrvaneTextField::submitted, this, [this](const QString &) { invite(); });
    // The lookup is tied to the text and not to a key press, so clearing the text from code can
    // schedule one as well.
    connect(m_email, &OrvaneTextController::changed, this, [this] { scheduleEmailLookup(); });
    inviteColumn->addWidget(m_emailField);

    m_pickerArea = new QWidget(m_inviteSection);
    auto *pickerLayout = new QVBoxLayout(m_pickerArea);
    pickerLayout->setContentsMargins(0, 0, 0, 0);
    pickerLayout->setSpacing(4);
    inviteColumn->addWidget(m_pickerArea);

    auto *inviteRow = new QHBoxLayout;
    inviteRow->setSpacing(8);
    m_access = new OrvaneButton(QString(), ThemeHelper::orvaneOutlinedButtonStyle(), m_inviteSection);
    m_access->setObjectName(QStringLiteral("teamInviteAccessMenu"));
    m_access->setToolTip(QStringLiteral("Access level"));
    connect(m_access, &QAbstractButton::clicked, this, [this] {
        const Self self(this);
        // The panel is passed as a parameter for the same reason as in the member card: the lambda
        // object does not outlive this statement.
        spawn([](Self panel) -> QCoro::Task<void> {
            QCoro::Task<std::optional<ProjectRole>> asking = showProjectRoleMenu(panel->m_access, panel->m_inviteRole);
            const std::optional<ProjectRole> picked = co_await std::move(asking);
            // The pick goes through onInviteRoleChanged() and not straight into the field, because
            // choosing the owner role may start a transfer.
            if (picked && panel)
                panel->onInviteRoleChanged(*picked);
        }(self),
              QStringLiteral("ProjectTeamAccessPanel.accessMenu"));
    });
    inviteRow->addWidget(m_access);
    m_send = new OrvaneButton(QString(), ThemeHelper::orvaneFilledButtonStyle(), m_inviteSection);
    m_send->setObjectName(QStringLiteral("teamSendInvite"));
    connect(m_send, &QAbstractButton::clicked, this, [this] { invite(); });
    inviteRow->addWidget(m_send, 1);
    inviteColumn->addLayout(inviteRow);
    m_noticeLabel = teamText(QString(), 12, 400, OrvaneColors::text, m_inviteSection);
    m_noticeLabel->setObjectName(QStringLiteral("teamInviteNotice"));
    m_noticeLabel->setWordWrap(true);
    m_noticeLabel->setStyleSheet(
        QStringLiteral("QLabel#teamInviteNotice { background: #33F26623; border-radius: 8px; padding: 8px; }"));
    inviteColumn->addWidget(m_noticeLabel);
    column->addWidget(m_inviteSection);

    m_membersTitle = teamText(QStringLiteral("Members"), 14, 600, OrvaneColors::text, this);
    column->addWidget(m_membersTitle);
    m_membersCount = teamText(QString(), 12, 400, OrvaneColors::mutedText, this);
    m_membersCount->setObjectName(QStringLiteral("teamMembersCount"));
    column->addWidget(m_membersCount);
    column->addSpacing(10);
    m_memberList = new QWidget(this);
    auto *list = new QVBoxLayout(m_memberList);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(8);
    column->addWidget(m_memberList);
    column->addStretch(1);

    // These calls come last because rebuild() touches the widgets created above, and the loads and
    // the live project lead to further rebuilds.
    rebuild();
    startLoads();
    followLiveProject();
}

// Stops the two sources that could still call back into the panel. Running coroutines need no
// stopping, as they find their Self empty.
ProjectTeamAccessPanel::~ProjectTeamAccessPanel()
{
    m_lookupTimer.cancel();
    m_liveProject.cancel();
}

void ProjectTeamAccessPanel::followLiveProject()
{
    // Repeated calls for the same project do nothing, so setProject() can call this each time.
    // Without a live source the panel depends on its host for updates.
    if (!m_ops.liveSource || m_liveProjectId == m_hostProject.uid)
        return;
    m_liveProject.cancel();
    // The id is stored before following starts. A project delivered straight away then passes the
    // test in the callback, and the call that setProject() makes back to here stops at the first
    // check.
    m_liveProjectId = m_hostProject.uid;
    Self self(this);
    m_liveProject = m_ops.liveSource->followProject(m_liveProjectId, [self](const ProjectModel &project) {
        // The uid test drops a late delivery for a project that the panel no longer follows.
        if (self && project.uid == self->m_liveProjectId)
            self->setProject(project);
    });
}

ProjectModel ProjectTeamAccessPanel::project() const
{
    // An edit awaiting confirmation hides the delivered project, so the widgets and the next calls
    // see what the user has just done.
    return m_localCopy ? *m_localCopy : m_hostProject;
}

std::optional<QString> ProjectTeamAccessPanel::currentUid() const
{
    // Without the callback the panel acts as if nobody were signed in.
    return m_ops.currentUid ? m_ops.currentUid() : std::nullopt;
}

// A viewer without a uid counts as view. The role is read from project(), so an edit that is not
// confirmed yet already counts, including one that gives ownership away.
ProjectRole ProjectTeamAccessPanel::currentRole() const
{
    const std::optional<QString> uid = currentUid();
    if (!uid)
        return ProjectRole::view;
    return project().roleForMember(*uid);
}

QList<ProjectTeamMemberCard *> ProjectTeamAccessPanel::memberCards() const
{
    QList<ProjectTeamMemberCard *> cards;
    // Only direct children are looked at, and hidden cards are skipped, so the result holds the
    // cards of the current list.
    for (QObject *child : m_memberList->children())
        if (auto *card = qobject_cast<ProjectTeamMemberCard *>(child); card && !card->isHidden())
            cards.append(card);
    return cards;
}

QString ProjectTeamAccessPanel::normalizedEmail() const
{
    return normalizeProjectEmail(m_email->text());
}

// Both loads are started without waiting for each other. The second one ends at once when the
// viewer is not the owner.
void ProjectTeamAccessPanel::startLoads()
{
    spawn(loadMembers(Self(this)), QStringLiteral("ProjectTeamAccessPanel._loadMembers"));
    spawn(loadSentInvitations(Self(this)), QStringLiteral("ProjectTeamAccessPanel._loadSentInvitations"));
}

void ProjectTeamAccessPanel::setProject(const ProjectModel &incoming)
{
    // Kept before it is overwritten, for the comparison below.
    const ProjectModel previous = m_hostProject;
    m_hostProject = incoming;
    followLiveProject();
    // Only the fields that shape the team matter here. A new project name, for example, is stored
    // but causes no rebuild and no reload.
    if (previous.uid == incoming.uid && previous.ownerUid == incoming.ownerUid &&
        previous.memberUids == incoming.memberUids && previous.memberRoles == incoming.memberRoles)
        return;
    if (m_localCopy && m_localCopy->uid == incoming.uid) {
        // The delivered project has caught up with the local edit, so the copy has done its work.
        // The members on show already match and need no reload.
        if (ProjectMemberSyncHelper::collaborationFieldsMatch(*m_localCopy, incoming)) {
            m_localCopy.reset();
            rebuild();
            return;
        }
        // An update judged older than the local edit must not undo it on screen. It is stored as
        // the host project, but project() goes on answering with the copy until a later delivery
        // settles the matter.
        if (ProjectMemberSyncHelper::incomingCollaborationIsStale(*m_localCopy, incoming))
            return;
    }
    // A copy of another project is meant for that project only.
    m_localCopy.reset();
    // From here on the delivered project counts. The team differs from what was shown, so members
    // and invitations are fetched again.
    rebuild();
    startLoads();
}

QCoro::Task<void> ProjectTeamAccessPanel::loadMembers(Self self)
{
    // Starting a load swaps the list for a busy mark and clears an earlier notice.
    self->m_membersLoading = true;
    self->m_notice.reset();
    self->rebuild();
    // Loads for project(), so a role change awaiting confirmation is part of what is passed on.
    QCoro::Task<QList<ProjectMemberInfo>> loading = self->m_ops.loadProjectMembers(self->project());
    QList<ProjectMemberInfo> members = co_await std::move(loading);
    // The panel may have been closed during the load; its fields must not be touched then.
    if (!self)
        co_return;
    self->m_members = members;
    self->m_membersLoading = false;
    self->rebuild();
}

QCoro::Task<void> ProjectTeamAccessPanel::loadSentInvitations(Self self)
{
    // Only the owner sees sent invitations, so for others the fetch is spared and the stored list
    // stays as it is.
    if (self->currentRole() != ProjectRole::owner)
        co_return;
    // The chip reads "Pending…" during the load. Its row is hidden while the stored list is empty,
    // so a first load shows no chip at all.
    self->m_sentLoading = true;
    self->rebuild();
    QCoro::Task<QList<ProjectInvitationModel>> loading = self->m_ops.loadProjectPendingInvitations(self->project().uid);
    QList<ProjectInvitationModel> invitations = co_await std::move(loading);
    if (!self)
        co_return;
    self->m_sentInvitations = invitations;
    self->m_sentLoading = false;
    self->rebuild();
}

void ProjectTeamAccessPanel::scheduleEmailLookup()
{
    // Each change restarts the delay, so a burst of typing leads to one lookup, lookupDelayMs
    // after the last change.
    m_lookupTimer.cancel();
    m_lookupTimer = Clock::instance().singleShot(lookupDelayMs, this, [this] {
        spawn(lookupUsersForEmail(Self(this)), QStringLiteral("ProjectTeamAccessPanel._lookupUsersForEmail"));
    });
}

QCoro::Task<void> ProjectTeamAccessPanel::lookupUsersForEmail(Self self)
{
    const QString email = self->normalizedEmail();
    // Text without an @ cannot be looked up. The earlier result is cleared too, or an old account
    // would stay chosen for the new text.
    if (!email.contains(QLatin1Char('@'))) {
        self->m_candidates.clear();
        self->m_chosen.reset();
        self->m_lookupRunning = false;
        self->rebuild();
        co_return;
    }
    self->m_lookupRunning = true;
    self->rebuild();
    QCoro::Task<QList<ProjectUserCandidate>> looking = self->m_ops.lookupUsersByEmail(email);
    QList<ProjectUserCandidate> candidates = co_await std::move(looking);
    if (!self)
        co_return;
    self->m_lookupRunning = false;
    self->m_candidates = candidates;
    // A single hit is chosen for the user. With none there is nothing to choose, and with two or
    // more an earlier choice is dropped, so the user has to pick from the new list.
    if (candidates.size() == 1)
        self->m_chosen = candidates.first().uid;
    else
        self->m_chosen.reset();
    self->rebuild();
}

void ProjectTeamAccessPanel::chooseAccount(const QString &uid)
{
    m_chosen = uid;
    rebuild();
}

// Finds out whether the person being invited is already a member, first by account and then by
// address. invite() and onInviteRoleChanged() use the answer to turn an owner invitation into a
// transfer.
std::optional<ProjectMemberInfo> ProjectTeamAccessPanel::memberMatchingInviteSelection() const
{
    std::optional<QString> account = m_chosen;
    if (!account && m_candidates.size() == 1)
        account = m_candidates.first().uid;
    // An account that matches no member does not end the search; the address is still tried below.
    if (account) {
        for (const ProjectMemberInfo &member : m_members)
            if (member.uid == *account)
                return member;
    }
    const QString email = normalizedEmail();
    if (!email.isEmpty()) {
        for (const ProjectMemberInfo &member : m_members)
            if (member.email.trimmed().toLower() == email)
                return member;
    }
    return std::nullopt;
}

void ProjectTeamAccessPanel::invite()
{
    // Besides the role this tests m_sending, because Enter in the field gets here even while the
    // send button is disabled.
    if (currentRole() != ProjectRole::owner || m_sending)
        return;
    const QString email = normalizedEmail();
    if (email.isEmpty() || !email.contains(QLatin1Char('@'))) {
        m_notice = QStringLiteral("Enter a valid email address");
        rebuild();
        return;
    }
    // A member cannot be invited again as owner, so this becomes a transfer of ownership. The test
    // comes before the account check, since an address that matches a member is enough for it.
    if (m_inviteRole == ProjectRole::owner && memberMatchingInviteSelection()) {
        transferOwnershipFromInviteMenu();
        return;
    }
    if (m_candidates.size() > 1 && !m_chosen) {
        m_notice = QStringLiteral("Select which account to invite");
        rebuild();
        return;
    }
    // With no account found this stays empty, and the invitation goes out for the address alone.
    std::optional<QString> account = m_chosen;
    if (!account && m_candidates.size() == 1)
        account = m_candidates.first().uid;
    // Set before the coroutine starts, so a second Enter stops at the first check.
    m_sending = true;
    m_notice.reset();
    rebuild();
    // Address, account, project and role are passed as values, so typing on or changing the role
    // during the send does not alter the invitation under way.
    spawn(runInvite(Self(this), email, account, project(), m_inviteRole), QStringLiteral("ProjectTeamAccessPanel._invite"));
}

QCoro::Task<void> ProjectTeamAccessPanel::runInvite(Self self, QString email, std::optional<QString> account,
                                                    ProjectModel project, ProjectRole role)
{
    // The task works on its own copy of the functions and does not need the panel to stay alive.
    ProjectTeamOps ops = self->m_ops;
    TaskProgress::Task task = [ops, email, account, project, role]() -> QCoro::Task<void> {
        QCoro::Task<std::optional<QString>> inviting = ops.inviteMember(email, account, project, role);
        const std::optional<QString> refusal = co_await std::move(inviting);
        // The call reports a refusal as text, but the progress takes failures as exceptions. The
        // throw carries the sentence across, and teamInviteFailureTitle() takes it out again for
        // display.
        if (refusal)
            throw TeamInviteRefused(*refusal);
    };
    bool sent = true;
    try {
        QCoro::Task<void> running = appContainer().port<TaskProgress>().run(
            task, QStringLiteral("Sending invitation…"), [] { return QStringLiteral("Invitation sent"); },
            &teamInviteFailureTitle);
        co_await std::move(running);
    } catch (...) {
        // The progress has been given the failure title, so the exception ends here and only the
        // outcome is kept.
        sent = false;
    }
    if (!self)
        co_return;
    // Reset for both outcomes, or the send button would stay disabled. After a failure the address
    // and the chosen account are kept, so the user can try again.
    self->m_sending = false;
    if (!sent) {
        self->rebuild();
        co_return;
    }
    self->m_email->clear();
    // The cancel has to follow the clearing, because the text change may have scheduled a new
    // lookup.
    self->m_lookupTimer.cancel();
    self->m_candidates.clear();
    self->m_chosen.reset();
    self->rebuild();
    // Fetches the list again so that the chip counts the new invitation. The chosen access level
    // is left as it was for the next one.
    QCoro::Task<void> reloading = loadSentInvitations(self);
    co_await std::move(reloading);
    if (self)
        projectShowSnackBar(self, QStringLiteral("Invitation sent"));
}

void ProjectTeamAccessPanel::onInviteRoleChanged(ProjectRole role)
{
    // Picking owner for someone who is already a member starts the transfer at once and leaves the
    // access level unchanged. For anyone else the role is only remembered for the next invitation.
    if (role == ProjectRole::owner && memberMatchingInviteSelection()) {
        transferOwnershipFromInviteMenu();
        return;
    }
    m_inviteRole = role;
    rebuild();
}

void ProjectTeamAccessPanel::transferOwnershipFromInviteMenu()
{
    // The match is looked up again here, so both callers get the same member by the same rule.
    const std::optional<ProjectMemberInfo> member = memberMatchingInviteSelection();
    if (!member)
        return;
    if (member->role == ProjectRole::owner) {
        m_notice = QStringLiteral("This person is already the owner");
        rebuild();
        return;
    }
    m_notice.reset();
    rebuild();
    // changeRole() repeats the owner check and asks for confirmation, so nothing has been
    // transferred at this point.
    changeRole(*member, ProjectRole::owner);
}

void ProjectTeamAccessPanel::changeRole(const ProjectMemberInfo &member, ProjectRole role)
{
    // Picking the role that the member already has would be an empty call to the backend and is
    // dropped.
    if (currentRole() != ProjectRole::owner || member.role == role)
        return;
    spawn(runChangeRole(Self(this), member, role), QStringLiteral("ProjectTeamAccessPanel._changeRole"));
}

QCoro::Task<void> ProjectTeamAccessPanel::runChangeRole(Self self, ProjectMemberInfo member, ProjectRole role)
{
    // Only a transfer asks first, since it takes the owner role away from the person who confirms
    // it. Other role changes apply at once.
    if (role == ProjectRole::owner) {
        QCoro::Task<bool> asking = showTransferProjectOwnershipPopup(self, member.displayName, self->project().name);
        const bool confirmed = co_await std::move(asking);
        if (!confirmed || !self)
            co_return;
    }
    // The state for undoing is taken after the question and not before it, so updates that came in
    // while the popup was open are not lost if the call fails.
    const QList<ProjectMemberInfo> savedMembers = self->m_members;
    const std::optional<ProjectModel> savedCopy = self->m_localCopy;
    const ProjectModel saved = self->project();
    const QString previousOwner = saved.ownerUid;

    // The rows change before the backend answers. If A owns the project and B edits it, a transfer
    // to B makes B owner and A editor; a plain change from edit to view touches only B's row.
    for (ProjectMemberInfo &row : self->m_members) {
        if (row.uid == member.uid)
            row.role = role;
        else if (role == ProjectRole::owner && row.uid == previousOwner)
            row.role = ProjectRole::edit;
    }
    ProjectModel changed = saved;
    // The project copy has to say the same as the rows. A transfer changes the owner field and the
    // roles together, while a plain change sets one entry.
    if (role == ProjectRole::owner) {
        changed.ownerUid = member.uid;
        changed.memberRoles = projectMemberRolesAfterOwnershipTransfer(saved.memberRoles, member.uid, previousOwner);
    } else {
        changed.memberRoles.insert(member.uid, toWire(role));
    }
    // From now on project() answers with this copy, and setProject() measures incoming projects
    // against it.
    self->m_localCopy = changed;
    self->rebuild();

    // The call gets the project as it was before the edit, not the changed copy.
    QCoro::Task<std::optional<QString>> updating = self->m_ops.updateMemberRole(member.uid, role, saved);
    const std::optional<QString> failure = co_await std::move(updating);
    if (!self)
        co_return;
    if (!failure) {
        // Success leaves m_localCopy in place; it goes when setProject() receives a project that
        // agrees with it or replaces it. The members are loaded again, so the rows then come from
        // the backend.
        QCoro::Task<void> reloading = loadMembers(self);
        co_await std::move(reloading);
        if (self && self->m_ops.reloadProjects)
            self->m_ops.reloadProjects();
        co_return;
    }
    // Rows and project copy are put back together, because restoring only one would leave the list
    // and the viewer's rights in disagreement. The message follows once the old state is on
    // screen.
    self->m_members = savedMembers;
    self->m_localCopy = savedCopy;
    self->rebuild();
    projectShowSnackBar(self, *failure);
}

void ProjectTeamAccessPanel::removeMember(const ProjectMemberInfo &member)
{
    spawn(runRemoveMember(Self(this), member), QStringLiteral("ProjectTeamAccessPanel._removeMember"));
}

QCoro::Task<void> ProjectTeamAccessPanel::runRemoveMember(Self self, ProjectMemberInfo member)
{
    const std::optional<QString> uid = self->currentUid();
    // One's own uid turns the removal into leaving, with other wording and another course below.
    const bool leaving = uid && *uid == member.uid;
    ConfirmDialogOptions options;
    options.tone = OrvaneDialogTone::destructive;
    const QString title = leaving ? QStringLiteral("Leave project") : QStringLiteral("Remove member");
    const QString message = leaving ? ProjectTeamSettingsCopy::leaveMessage(self->project().name)
                                    : ProjectTeamSettingsCopy::removeMessage(member.displayName);
    const QString confirmLabel = leaving ? QStringLiteral("Leave") : QStringLiteral("Remove");
    QCoro::Task<bool> asking = showOrvaneConfirmDialog(self, title, message, confirmLabel, options);
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || !self)
        co_return;
    const QList<ProjectMemberInfo> savedMembers = self->m_members;
    const std::optional<ProjectModel> savedCopy = self->m_localCopy;
    const ProjectModel saved = self->project();
    // Another member's card disappears at once. When leaving, the panel stays as it is until the
    // backend agrees, so a failure leaves nothing to restore.
    if (!leaving) {
        self->m_members.erase(std::remove_if(self->m_members.begin(), self->m_members.end(),
                                             [&](const ProjectMemberInfo &row) { return row.uid == member.uid; }),
                              self->m_members.end());
        // The copy is made from the saved project, which is itself still needed unchanged for the
        // call below.
        self->m_localCopy = teamProjectWithout(saved, member.uid);
        self->rebuild();
    }
    QCoro::Task<std::optional<QString>> removing = self->m_ops.removeMember(member.uid, saved);
    const std::optional<QString> failure = co_await std::move(removing);
    if (!self)
        co_return;
    if (!failure) {
        if (leaving) {
            // The host is told that the viewer has left and may close the panel in answer, so
            // nothing of the panel is used after this call.
            if (self->m_onLeft)
                self->m_onLeft();
            co_return;
        }
        // The rows already lack the member, so only the sent invitations are fetched again.
        QCoro::Task<void> reloading = loadSentInvitations(self);
        co_await std::move(reloading);
        co_return;
    }
    if (!leaving) {
        self->m_members = savedMembers;
        self->m_localCopy = savedCopy;
        self->rebuild();
    }
    projectShowSnackBar(self, *failure);
}

void ProjectTeamAccessPanel::showSentInvitations()
{
    spawn(runShowSentInvitations(Self(this)), QStringLiteral("ProjectTeamAccessPanel._showSentInvitations"));
}

QCoro::Task<void> ProjectTeamAccessPanel::runShowSentInvitations(Self self)
{
    // The dialog runs this after a successful cancellation, so the chip's count follows while the
    // dialog is still open. The panel may be gone by then, hence the test.
    ProjectSentInvitationsDialog::Reload reload = [self]() -> QCoro::Task<void> {
        if (!self)
            co_return;
        QCoro::Task<void> reloading = loadSentInvitations(self);
        co_await std::move(reloading);
    };
    // The dialog gets the invitations known at this moment; later loads of the panel do not change
    // its rows.
    QCoro::Task<void> shown = showProjectSentInvitationsDialog(self, self->project(), self->m_sentInvitations, reload,
                                                               self->m_ops.cancelInvitation);
    co_await std::move(shown);
    if (!self)
        co_return;
    // Fetched once more after closing, so the chip is up to date however the dialog ended.
    QCoro::Task<void> reloading = loadSentInvitations(self);
    co_await std::move(reloading);
}

// ---- Building ----------------------------------------------------------------

void ProjectTeamAccessPanel::rebuild()
{
    // Reads the fields and changes none of them, so it can be called after any step. The fixed
    // widgets are updated in place, while the picker and the member list are built anew.
    const bool manage = canManageMembers();
    m_inviteSection->setVisible(manage);
    m_chipRow->setVisible(!m_sentInvitations.isEmpty());
    m_sentChip->setState(int(m_sentInvitations.size()), m_sentLoading);
    const ProjectRoleLook look = projectRoleLook(m_inviteRole);
    m_access->setText(look.label + QStringLiteral(" ▾"));
    m_access->setIconName(look.icon);
    // Role and send button are disabled during a send, so the role shown stays the one being sent.
    m_access->setEnabled(!m_sending);
    m_access->setCursor(m_sending ? Qt::ForbiddenCursor : Qt::PointingHandCursor);
    m_send->setText(m_sending ? QStringLiteral("Sending…") : QStringLiteral("Send invite"));
    m_send->setIconName(m_sending ? QString() : QStringLiteral("send"));
    m_send->setEnabled(!m_sending);
    m_noticeLabel->setVisible(m_notice.has_value());
    m_noticeLabel->setText(m_notice.value_or(QString()));
    rebuildPicker();

    m_membersCount->setText(m_membersLoading ? QStringLiteral("Loading…")
                                             : ProjectTeamSettingsCopy::memberCount(int(m_members.size())));
    rebuildMembers();
}

void ProjectTeamAccessPanel::rebuildPicker()
{
    QLayout *layout = m_pickerArea->layout();
    clearProjectViewLayout(layout);
    // These pointers hold for one build only. They are reset first, so that a branch which creates
    // no such widget leaves nullptr behind.
    m_pickerNote = nullptr;
    m_accounts = nullptr;
    m_inviteeChip = nullptr;
    m_busyMark = nullptr;
    // A running lookup hides the earlier result, which may belong to another address.
    if (m_lookupRunning) {
        m_busyMark = new OrvaneBusyMark(16, m_pickerArea);
        layout->addWidget(m_busyMark);
        return;
    }
    const QString email = normalizedEmail();
    if (m_candidates.isEmpty()) {
        // The note appears only for text with an @; for an empty or half-typed address the area
        // stays blank.
        if (email.contains(QLatin1Char('@'))) {
            m_pickerNote = teamText(QStringLiteral("No Orvane account found, invitation will be linked to this email."),
                                    12, 400, OrvaneColors::mutedText, m_pickerArea);
            m_pickerNote->setWordWrap(true);
            layout->addWidget(m_pickerNote);
        }
        return;
    }
    // One account needs no choice, so it is shown as a plain line of name and address in place of
    // a drop-down.
    if (m_candidates.size() == 1) {
        const ProjectUserCandidate &only = m_candidates.first();
        m_inviteeChip = new QWidget(m_pickerArea);
        m_inviteeChip->setObjectName(QStringLiteral("teamInviteeChip"));
        auto *row = new QHBoxLayout(m_inviteeChip);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        auto *icon = new QLabel(m_inviteeChip);
        icon->setPixmap(OrvaneIcons::pixmap(QStringLiteral("person"), 16, rgba(OrvaneColors::mutedText),
                                            devicePixelRatioF()));
        row->addWidget(icon);
        row->addWidget(teamText(only.displayName, 12, 600, OrvaneColors::text, m_inviteeChip));
        row->addWidget(teamText(only.email, 12, 400, OrvaneColors::mutedText, m_inviteeChip), 1);
        layout->addWidget(m_inviteeChip);
        return;
    }
    layout->addWidget(teamText(QStringLiteral("Select account"), 12, 600, OrvaneColors::text, m_pickerArea));
    m_accounts = new QComboBox(m_pickerArea);
    m_accounts->setObjectName(QStringLiteral("teamInviteAccounts"));
    m_accounts->setPlaceholderText(QStringLiteral("Choose a user…"));
    // The uid travels as item data, because names can be alike and the label is only for reading.
    for (const ProjectUserCandidate &candidate : m_candidates)
        m_accounts->addItem(candidate.displayName + QStringLiteral(" · ") + candidate.email, candidate.uid);
    // findData() gives -1 for an account that is not in the list, and -1 shows the placeholder
    // just as having no choice does.
    m_accounts->setCurrentIndex(m_chosen ? m_accounts->findData(*m_chosen) : -1);
    // activated is sent for a pick by the user and not for setCurrentIndex(), so building the list
    // does not trigger a choice and with it another rebuild.
    connect(m_accounts, &QComboBox::activated, this, [this](int index) {
        if (!m_accounts || index < 0)
            return;
        // The uid is read now and carried as a copy, since the drop-down may be gone when the
        // queued call runs.
        const QString uid = m_accounts->itemData(index).toString();
        // Rebuilding replaces the drop-down that is reporting.
        QMetaObject::invokeMethod(this, [this, uid] { chooseAccount(uid); }, Qt::QueuedConnection);
    });
    layout->addWidget(m_accounts);
}

void ProjectTeamAccessPanel::rebuildMembers()
{
    QLayout *layout = m_memberList->layout();
    clearProjectViewLayout(layout);
    m_emptyCard = nullptr;
    // While loading the previous members are not shown, so nobody acts on cards that are about to
    // be replaced.
    if (m_membersLoading) {
        layout->addWidget(new OrvaneBusyMark(16, m_memberList));
        return;
    }
    // Tested after the loading state, so an unfinished first load is not taken for a project
    // without members.
    if (m_members.isEmpty()) {
        m_emptyCard = new QWidget(m_memberList);
        m_emptyCard->setObjectName(QStringLiteral("teamEmptyMembers"));
        auto *row = new QHBoxLayout(m_emptyCard);
        auto *icon = new QLabel(m_emptyCard);
        icon->setPixmap(OrvaneIcons::pixmap(QStringLiteral("group"), 18, rgba(OrvaneColors::mutedText),
                                            devicePixelRatioF()));
        row->addWidget(icon);
        row->addWidget(teamText(QStringLiteral("No members yet"), 12, 400, OrvaneColors::mutedText, m_emptyCard), 1);
        layout->addWidget(m_emptyCard);
        return;
    }
    const bool manage = canManageMembers();
    const std::optional<QString> uid = currentUid();
    // The card callbacks hold this guarded pointer and a copy of the member, because m_members is
    // replaced by loads and edits during a card's life.
    Self self(this);
    for (const ProjectMemberInfo &member : m_members) {
        // Without a signed-in user no card counts as the viewer's own, so none offers leaving.
        const bool own = uid && *uid == member.uid;
        auto *card = new ProjectTeamMemberCard(
            member, manage, own,
            [self, member](ProjectRole role) {
                if (self)
                    self->changeRole(member, role);
            },
            [self, member] {
                if (self)
                    self->removeMember(member);
            },
            m_memberList);
        layout->addWidget(card);
    }
}

} // namespace orvane
