#pragma once

#include "app/core/clock.h"
#include "app/project/project_invitation_model.h"
#include "app/project/project_member_info.h"
#include "app/project/project_model.h"
#include "app/project/team/project_team_ops.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QVBoxLayout;

namespace orvane {

class OrvaneButton;
class OrvaneTextController;
class OrvaneTextField;
class ProjectSentInvitationsChip;

// Initials of a display name: "?" for none, one letter for one word, the
// first letters of the first and the last word otherwise.
QString projectMemberInitials(const QString &name);

// The menu of the three roles with their descriptions; none when dismissed.
QCoro::Task<std::optional<ProjectRole>> showProjectRoleMenu(QWidget *anchor, std::optional<ProjectRole> current);

// One member of the list: avatar, name (with "you" on one's own card),
// e-mail, role badge or role menu, and the leave or remove button.
class ProjectTeamMemberCard : public QWidget {
    Q_OBJECT
public:
    ProjectTeamMemberCard(const ProjectMemberInfo &member, bool canManage, bool isOwn,
                          std::function<void(ProjectRole)> onRole, std::function<void()> onRemove,
                          QWidget *parent = nullptr);

    const ProjectMemberInfo &member() const { return m_member; }
    bool isOwn() const { return m_own; }
    QLabel *initialsLabel() const { return m_initials; }
    QLabel *nameLabel() const { return m_name; }
    QLabel *youTag() const { return m_you; }
    // The role menu button, or none where a badge shows.
    OrvaneButton *roleMenuButton() const { return m_roleMenu; }
    QLabel *roleBadge() const { return m_badge; }
    // The leave or remove button, or none.
    OrvaneButton *actionButton() const { return m_action; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ProjectMemberInfo m_member;
    bool m_own;
    QLabel *m_initials = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_you = nullptr;
    OrvaneButton *m_roleMenu = nullptr;
    QLabel *m_badge = nullptr;
    OrvaneButton *m_action = nullptr;
};

// The people who can reach a project and their roles; the owner invites by
// e-mail, changes roles, hands over ownership and removes members, and every
// other member can leave.
class ProjectTeamAccessPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 lookupDelayMs = 400;

    ProjectTeamAccessPanel(const ProjectModel &project, std::function<void()> onLeft,
                           ProjectTeamOps ops = ProjectTeamOps::fromRegistry(), QWidget *parent = nullptr);
    ~ProjectTeamAccessPanel() override;

    // The host passes a project again (possibly a newer copy).
    void setProject(const ProjectModel &project);

    ProjectModel project() const;
    std::optional<QString> currentUid() const;
    ProjectRole currentRole() const;
    bool canManageMembers() const { return currentRole() == ProjectRole::owner; }

    const QList<ProjectMemberInfo> &members() const { return m_members; }
    const QList<ProjectInvitationModel> &sentInvitations() const { return m_sentInvitations; }
    const QList<ProjectUserCandidate> &candidates() const { return m_candidates; }
    const std::optional<QString> &chosenAccount() const { return m_chosen; }
    ProjectRole inviteRole() const { return m_inviteRole; }
    const std::optional<QString> &inviteNotice() const { return m_notice; }
    bool isMembersLoading() const { return m_membersLoading; }
    bool isSentLoading() const { return m_sentLoading; }
    bool isLookupRunning() const { return m_lookupRunning; }
    bool isSending() const { return m_sending; }
    const std::optional<ProjectModel> &localProjectCopy() const { return m_localCopy; }

    OrvaneTextController *emailController() const { return m_email; }
    OrvaneTextField *emailField() const { return m_emailField; }
    QWidget *inviteSection() const { return m_inviteSection; }
    OrvaneButton *sendButton() const { return m_send; }
    OrvaneButton *accessMenuButton() const { return m_access; }
    QLabel *noticeLabel() const { return m_noticeLabel; }
    QLabel *membersTitle() const { return m_membersTitle; }
    QLabel *membersCountLabel() const { return m_membersCount; }
    QLabel *pickerNote() const { return m_pickerNote; }
    QComboBox *accountDropDown() const { return m_accounts; }
    QWidget *inviteeChip() const { return m_inviteeChip; }
    ProjectSentInvitationsChip *sentChip() const { return m_sentChip; }
    QWidget *emptyMembersCard() const { return m_emptyCard; }
    QList<ProjectTeamMemberCard *> memberCards() const;

    void invite();
    void onInviteRoleChanged(ProjectRole role);
    void chooseAccount(const QString &uid);
    void changeRole(const ProjectMemberInfo &member, ProjectRole role);
    void removeMember(const ProjectMemberInfo &member);
    void showSentInvitations();

private:
    using Self = QPointer<ProjectTeamAccessPanel>;
    static QCoro::Task<void> loadMembers(Self self);
    static QCoro::Task<void> loadSentInvitations(Self self);
    static QCoro::Task<void> lookupUsersForEmail(Self self);
    static QCoro::Task<void> runInvite(Self self, QString email, std::optional<QString> account, ProjectModel project,
                                       ProjectRole role);
    static QCoro::Task<void> runChangeRole(Self self, ProjectMemberInfo member, ProjectRole role);
    static QCoro::Task<void> runRemoveMember(Self self, ProjectMemberInfo member);
    static QCoro::Task<void> runShowSentInvitations(Self self);

    void startLoads();
    void followLiveProject();
    void scheduleEmailLookup();
    std::optional<ProjectMemberInfo> memberMatchingInviteSelection() const;
    void transferOwnershipFromInviteMenu();
    QString normalizedEmail() const;
    void rebuild();
    void rebuildPicker();
    void rebuildMembers();

    ProjectModel m_hostProject;
    std::function<void()> m_onLeft;
    ProjectTeamOps m_ops;
    OrvaneTextController *m_email = nullptr;
    ProjectRole m_inviteRole = ProjectRole::view;
    QList<ProjectMemberInfo> m_members;
    QList<ProjectInvitationModel> m_sentInvitations;
    QList<ProjectUserCandidate> m_candidates;
    std::optional<QString> m_chosen;
    bool m_membersLoading = true;
    bool m_sentLoading = false;
    bool m_lookupRunning = false;
    bool m_sending = false;
    std::optional<QString> m_notice;
    TimerHandle m_lookupTimer;
    std::optional<ProjectModel> m_localCopy;
    QString m_lastFieldText;
    // The shown project's document: members who join or leave while the
    // panel is open change the list without waiting for the host.
    Subscription m_liveProject;
    QString m_liveProjectId;

    QWidget *m_inviteSection = nullptr;
    QWidget *m_chipRow = nullptr;
    ProjectSentInvitationsChip *m_sentChip = nullptr;
    OrvaneTextField *m_emailField = nullptr;
    QWidget *m_pickerArea = nullptr;
    QLabel *m_pickerNote = nullptr;
    QComboBox *m_accounts = nullptr;
    QWidget *m_inviteeChip = nullptr;
    QWidget *m_busyMark = nullptr;
    OrvaneButton *m_access = nullptr;
    OrvaneButton *m_send = nullptr;
    QLabel *m_noticeLabel = nullptr;
    QLabel *m_membersTitle = nullptr;
    QLabel *m_membersCount = nullptr;
    QWidget *m_memberList = nullptr;
    QWidget *m_emptyCard = nullptr;
};

} // namespace orvane
