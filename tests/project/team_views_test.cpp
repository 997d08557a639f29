/*
 * Exercises the widgets for sharing a project: the team panel with its invite form, member cards
 * and dialogs, then the inbox of received invitations. The panel gets its backend calls from
 * FakeTeam, which answers from lists and records the writes, and the inbox runs a
 * ControllerProjectCollaboration on a store fixture. Time comes from a FakeClock, so lookup
 * delays, write delays and countdowns pass only when a test advances it. Results of tasks arrive
 * through the event loop, so tests process events or wait with pumpUntil before looking at
 * widgets.
 */
#include "app/core/after_frame.h"
#include "app/core/app_container.h"
#include "app/project/controller_project_collaboration.h"
#include "app/project/team/project_invitations_dialog.h"
#include "app/project/team/project_sent_invitations.h"
#include "app/project/team/project_team_access_panel.h"
#include "app/project/team/project_team_settings_copy.h"
#include "app/project/team/transfer_project_ownership_popup.h"
#include "app/ui/dialog_close_button.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_confirm_dialog.h"
#include "app/ui/orvane_modal_route.h"
#include "app/ui/orvane_modal_routes.h"
#include "app/ui/orvane_popup_menu_row.h"
#include "app/ui/orvane_text_controller.h"
#include "app/ui/orvane_text_field.h"

#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/keyboard_typing.h"
#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/store_fixture.h"
#include "tests/fixtures/task_runner.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace orvane {
namespace {

// The name is read as UTF-8 because display names may hold accented letters; the id and address
// are plain ASCII here.
ProjectMemberInfo teamMember(const char *uid, const char *name, const char *email, ProjectRole role)
{
    return ProjectMemberInfo{QString::fromLatin1(uid), QString::fromUtf8(name), QString::fromLatin1(email), role};
}

// Builds an edit invitation to project p1. The creation time is given in milliseconds and fixed to
// UTC, so it does not depend on the machine's time zone.
ProjectInvitationModel teamInvitation(const char *id, const char *email, qint64 createdMs)
{
    ProjectInvitationModel invitation;
    invitation.uid = QString::fromLatin1(id);
    invitation.projectId = QStringLiteral("p1");
    invitation.inviteeEmail = QString::fromLatin1(email);
    invitation.role = ProjectRole::edit;
    invitation.createdAt = QDateTime::fromMSecsSinceEpoch(createdMs, Qt::UTC);
    return invitation;
}

// The collaboration calls the team views make, answered from lists; the
// followed project document changes when a test delivers a copy.
struct FakeTeam : ProjectLiveSource {
    QList<ProjectMemberInfo> members;
    QList<ProjectInvitationModel> pending;
    // Keyed by the exact address the panel looks up, which is trimmed and lower-cased. An address
    // without an entry yields an empty list, meaning no account.
    QHash<QString, QList<ProjectUserCandidate>> accounts;
    QStringList lookups;
    // One line for each write and each project reload, in the order they were made, so a test can
    // check both what was sent and that nothing was. Address lookups go to their own list.
    QStringList calls;
    // The answer shared by invites, role changes, removals and cancellations: no value means
    // success, and a text is the reason for failure.
    std::optional<QString> refusal;
    // Role changes and removals answer after this much clock time.
    qint64 writeDelayMs = 0;
    QString uid = QStringLiteral("owner");
    QStringList followed;
    // Holds a single listener, so following another project replaces it. Empty means nobody is
    // following.
    ProjectListener follower;
    int memberLoads = 0;

    Subscription followProject(const QString &projectId, ProjectListener onProject) override
    {
        followed.append(projectId);
        follower = std::move(onProject);
        // Ending the subscription clears whatever listener is held at that moment, which is how a
        // test sees that the panel let go. The action uses this object, so the fake must outlive
        // the subscription.
        return Subscription([this] { follower = nullptr; });
    }

    // Makes the set of calls a panel is given. Every function refers back to this object, so
    // changing a list or the refusal later affects panels already open. The coroutines take their
    // arguments by value, because references could dangle once a coroutine is suspended.
    ProjectTeamOps ops()
    {
        ProjectTeamOps ops;
        // co_return moves from an lvalue: the fakes answer with copies.
        ops.loadProjectMembers = [this](ProjectModel) -> QCoro::Task<QList<ProjectMemberInfo>> {
            // Counted so that a test can show that an unchanged document causes no second load.
            ++memberLoads;
            QList<ProjectMemberInfo> copy = members;
            co_return copy;
        };
        ops.loadProjectPendingInvitations = [this](QString) -> QCoro::Task<QList<ProjectInvitationModel>> {
            QList<ProjectInvitationModel> copy = pending;
            co_return copy;
        };
        ops.lookupUsersByEmail = [this](QString email) -> QCoro::Task<QList<ProjectUserCandidate>> {
            lookups.append(email);
            QList<ProjectUserCandidate> copy = accounts.value(email);
            co_return copy;
        };
        ops.inviteMember = [this](QString email, std::optional<QString> account, ProjectModel,
                                  ProjectRole role) -> QCoro::Task<std::optional<QString>> {
            calls.append(QStringLiteral("invite %1 %2 %3").arg(email, account.value_or(QStringLiteral("-")), toWire(role)));
            std::optional<QString> answer = refusal;
            co_return answer;
        };
        ops.updateMemberRole = [this](QString id, ProjectRole role, ProjectModel) -> QCoro::Task<std::optional<QString>> {
            calls.append(QStringLiteral("role %1 %2").arg(id, toWire(role)));
            // A delay keeps the write open until the test advances the clock, leaving time to look
            // at the state in between. The refusal is read only after the wait.
            if (writeDelayMs > 0)
                co_await Clock::delay(writeDelayMs);
            std::optional<QString> answer = refusal;
            co_return answer;
        };
        ops.removeMember = [this](QString id, ProjectModel) -> QCoro::Task<std::optional<QString>> {
            calls.append(QStringLiteral("remove %1").arg(id));
            if (writeDelayMs > 0)
                co_await Clock::delay(writeDelayMs);
            std::optional<QString> answer = refusal;
            co_return answer;
        };
        ops.cancelInvitation = [this](ProjectInvitationModel invitation,
                                      ProjectModel) -> QCoro::Task<std::optional<QString>> {
            calls.append(QStringLiteral("cancel %1").arg(invitation.uid));
            // A successful cancellation also leaves the list, so loading the invitations again
            // agrees with what the dialog shows. A refused one stays.
            if (!refusal)
                pending.removeIf([&](const ProjectInvitationModel &row) { return row.uid == invitation.uid; });
            std::optional<QString> answer = refusal;
            co_return answer;
        };
        ops.reloadProjects = [this] { calls.append(QStringLiteral("reloadProjects")); };
        // An empty uid stands for nobody being signed in.
        ops.currentUid = [this]() -> std::optional<QString> {
            if (uid.isEmpty())
                return std::nullopt;
            return uid;
        };
        ops.liveSource = this;
        return ops;
    }
};

// Sets up project p1 with an owner and an editor, a fake backend that knows the same two people,
// and a visible window to host panels and dialogs. The signed-in user is the owner unless a test
// changes team.uid, which it does before opening the panel.
class TeamViewsTest : public ::testing::Test {
protected:
    TeamViewsTest()
    {
        appContainer().resetForTest();
        project.uid = QStringLiteral("p1");
        project.name = QStringLiteral("Shop");
        project.ownerUid = QStringLiteral("owner");
        // The document's members and the list in team.members describe the same people. Tests that
        // change membership have to update both.
        project.memberUids = {QStringLiteral("owner"), QStringLiteral("ed")};
        project.memberRoles = {{QStringLiteral("owner"), QStringLiteral("owner")}, {QStringLiteral("ed"), QStringLiteral("edit")}};
        team.members = {teamMember("owner", "Olive Owner", "olive@example.com", ProjectRole::owner),
                        teamMember("ed", "Ed Itor", "ed@example.com", ProjectRole::edit)};
        window.resize(900, 800);
        window.show();
    }
    ~TeamViewsTest() override
    {
        // Dialogs are closed first, from the top down, until the window has none left.
        while (OrvaneModalRoute *top = route())
            top->pop();
        // Ten seconds of clock time and a round of events let pending timers and tasks finish
        // while the window, the fake team and the project still exist.
        clock.advance(10000);
        test::processEvents();
        appContainer().resetForTest();
    }

    // Opens the panel as a child of the window and processes events, so the members are loaded
    // when it returns. The leave action only counts. Tests mostly delete the panel themselves,
    // which also ends its subscription.
    ProjectTeamAccessPanel *openPanel()
    {
        auto *panel = new ProjectTeamAccessPanel(project, [this] { ++left; }, team.ops(), &window);
        panel->resize(600, 700);
        panel->show();
        test::processEvents();
        return panel;
    }
    OrvaneModalRoute *route() const { return OrvaneModalRoutes::instance().topFor(&window); }
    // Sets the text through the controller, without key presses or focus; the test in the settings
    // dialog covers real typing.
    void typeEmail(ProjectTeamAccessPanel *panel, const QString &text) { panel->emailController()->setText(text); }
    // Looks only inside the topmost dialog and gives null when there is none or nothing matches,
    // so it can be polled while a dialog is opening or closing. An empty name matches any object
    // name.
    template<typename T>
    T *inRoute(const QString &name = QString()) const
    {
        return route() ? route()->findChild<T *>(name) : nullptr;
    }

    // The order of these members matters. They are destroyed in reverse, so the window and any
    // panel still in it go before the team and the clock they use.
    test::FakeClock clock;
    FakeTeam team;
    ProjectModel project;
    QWidget window;
    int left = 0;
};

TEST_F(TeamViewsTest, TheCopyComposesItsSentencesAndListsFortySixPhrases)
{
    // Only a count of one takes the singular; zero reads as "0 people".
    EXPECT_EQ(ProjectTeamSettingsCopy::memberCount(1), QStringLiteral("1 person with access"));
    EXPECT_EQ(ProjectTeamSettingsCopy::memberCount(0), QStringLiteral("0 people with access"));
    EXPECT_EQ(ProjectTeamSettingsCopy::memberCount(3), QStringLiteral("3 people with access"));
    EXPECT_EQ(ProjectTeamSettingsCopy::pendingRole(QStringLiteral("Edit")), QStringLiteral("Pending · Edit"));
    EXPECT_EQ(ProjectTeamSettingsCopy::removeMessage(QStringLiteral("Ed")), QStringLiteral("Remove Ed from this project?"));
    EXPECT_EQ(ProjectTeamSettingsCopy::leaveMessage(QStringLiteral("Shop")),
              QStringLiteral("Leave \"Shop\"? Your local copy on this computer will be deleted. Other members keep the "
                             "project."));
    EXPECT_EQ(ProjectTeamSettingsCopy::cancelInvitationMessage(QStringLiteral("a@b.c")),
              QStringLiteral("Cancel the invitation for a@b.c?"));
    const QStringList phrases = ProjectTeamSettingsCopy::phrases();
    // The size is asserted before the fixed indexes below are used. Index 39 is the bare "Pending
    // ·" that pendingRole completes, and the six entries from 40 on are three role names, each
    // followed by its description.
    ASSERT_EQ(phrases.size(), 46);
    EXPECT_EQ(phrases[5], QStringLiteral("Enter an email — if several accounts share it, pick the right user."));
    EXPECT_EQ(phrases[39], QStringLiteral("Pending ·"));
    EXPECT_EQ(phrases.mid(40), (QStringList{QStringLiteral("View"), QStringLiteral("Can open and preview the project"),
                                            QStringLiteral("Edit"), QStringLiteral("Can make changes to the project"),
                                            QStringLiteral("Owner"),
                                            QStringLiteral("Takes ownership when they accept. You keep Edit access.")}));
}

TEST_F(TeamViewsTest, InitialsComeFromTheFirstAndLastWord)
{
    const struct {
        // Blank names give a question mark, one word gives one letter, and a middle word is
        // skipped. The double space must not count as an empty word, and é has to be taken and
        // capitalized as a whole character, not as a byte.
        const char *name;
        const char *initials;
    } cases[] = {{"", "?"}, {"   ", "?"}, {"ada", "A"}, {"ada  byron lovelace", "AL"}, {"élodie durand", "ÉD"}};
    for (const auto &c : cases)
        EXPECT_EQ(projectMemberInitials(QString::fromUtf8(c.name)), QString::fromUtf8(c.initials)) << c.name;
}

TEST_F(TeamViewsTest, TheLookupRunsFourHundredMillisecondsAfterTheLastChange)
{
    team.accounts.insert(QStringLiteral("sam@x.io"), {ProjectUserCandidate{QStringLiteral("s1"), QStringLiteral("Sam"),
                                                                           QStringLiteral("sam@x.io")}});
    ProjectTeamAccessPanel *panel = openPanel();
    typeEmail(panel, QStringLiteral("sam@"));
    // The second change comes after 300 ms and starts the wait again. Nothing may run at 300 + 399
    // = 699 ms, and one more millisecond completes 400 ms since the last change.
    clock.advance(300);
    typeEmail(panel, QStringLiteral("Sam@X.io "));
    clock.advance(399);
    test::processEvents();
    EXPECT_TRUE(team.lookups.isEmpty());
    clock.advance(1);
    test::processEvents();
    EXPECT_EQ(team.lookups, QStringList{QStringLiteral("sam@x.io")});
    ASSERT_EQ(panel->candidates().size(), 1);
    // A single match is chosen without asking the user.
    EXPECT_EQ(panel->chosenAccount(), QStringLiteral("s1"));
    EXPECT_NE(panel->inviteeChip(), nullptr);

    // Text that is no address yet causes no lookup even after the wait, but it does drop the
    // previous match and the chosen account, so an invitation can't go to someone the field no
    // longer names.
    typeEmail(panel, QStringLiteral("sam"));
    clock.advance(400);
    test::processEvents();
    EXPECT_EQ(team.lookups.size(), 1);
    EXPECT_TRUE(panel->candidates().isEmpty());
    EXPECT_FALSE(panel->chosenAccount());
    EXPECT_EQ(panel->pickerNote(), nullptr);

    // An address without an account is not an error: the note says the invitation will be tied to
    // the address.
    typeEmail(panel, QStringLiteral("nobody@x.io"));
    clock.advance(400);
    test::processEvents();
    ASSERT_NE(panel->pickerNote(), nullptr);
    EXPECT_EQ(panel->pickerNote()->text(),
              QStringLiteral("No Orvane account found, invitation will be linked to this email."));
    delete panel;
}

TEST_F(TeamViewsTest, TwoAccountsMustBeChosenBetweenBeforeAnInviteGoes)
{
    team.accounts.insert(QStringLiteral("twin@x.io"),
                         {ProjectUserCandidate{QStringLiteral("t1"), QStringLiteral("Twin One"), QStringLiteral("twin@x.io")},
                          ProjectUserCandidate{QStringLiteral("t2"), QStringLiteral("Twin Two"), QStringLiteral("twin@x.io")}});
    ProjectTeamAccessPanel *panel = openPanel();
    typeEmail(panel, QStringLiteral("twin@x.io"));
    clock.advance(400);
    test::processEvents();
    ASSERT_NE(panel->accountDropDown(), nullptr);
    EXPECT_EQ(panel->accountDropDown()->placeholderText(), QStringLiteral("Choose a user…"));
    // Index -1 means that no row is selected, so the placeholder shows and neither account is
    // picked by default.
    EXPECT_EQ(panel->accountDropDown()->currentIndex(), -1);
    // Sending without a choice gives a notice and makes no call.
    QTest::mouseClick(panel->sendButton(), Qt::LeftButton);
    EXPECT_EQ(panel->inviteNotice(), QStringLiteral("Select which account to invite"));
    EXPECT_TRUE(team.calls.isEmpty());

    panel->chooseAccount(QStringLiteral("t2"));
    panel->onInviteRoleChanged(ProjectRole::edit);
    QTest::mouseClick(panel->sendButton(), Qt::LeftButton);
    // The invitation is sent by a task, so the recorded call and the cleared form are checked only
    // after sending has ended.
    ASSERT_TRUE(test::pumpUntil([&] { return !panel->isSending(); }));
    EXPECT_EQ(team.calls, QStringList{QStringLiteral("invite twin@x.io t2 edit")});
    // Success clears the address and its matches but keeps the chosen role for the next
    // invitation.
    EXPECT_TRUE(panel->emailController()->text().isEmpty());
    EXPECT_TRUE(panel->candidates().isEmpty());
    EXPECT_EQ(panel->inviteRole(), ProjectRole::edit);
    delete panel;
}

TEST_F(TeamViewsTest, InviteNoticesAnswerBadInputWithoutACall)
{
    ProjectTeamAccessPanel *panel = openPanel();
    typeEmail(panel, QStringLiteral("not-an-address"));
    panel->invite();
    EXPECT_EQ(panel->inviteNotice(), QStringLiteral("Enter a valid email address"));
    // Asks whether the label would show within the panel, whatever the state of the windows above
    // it.
    ASSERT_TRUE(panel->noticeLabel()->isVisibleTo(panel));

    // Owner for the current owner's own address.
    typeEmail(panel, QStringLiteral("OLIVE@example.com"));
    // The address matches the owner's without regard to case, so the choice is refused with a
    // notice and the menu goes back to view.
    panel->onInviteRoleChanged(ProjectRole::owner);
    EXPECT_EQ(panel->inviteNotice(), QStringLiteral("This person is already the owner"));
    EXPECT_EQ(panel->inviteRole(), ProjectRole::view);

    // Owner for nobody on the team switches the menu; the invitation offers it.
    typeEmail(panel, QStringLiteral("new@x.io"));
    panel->onInviteRoleChanged(ProjectRole::owner);
    EXPECT_EQ(panel->inviteRole(), ProjectRole::owner);
    // Makes the fake turn the invitation down, to see what the form does after a failure.
    team.refusal = QStringLiteral("Already invited");
    panel->invite();
    ASSERT_TRUE(test::pumpUntil([&] { return !panel->isSending(); }));
    // The clock was not advanced after typing, so no lookup ran and the call carries a dash for
    // the account.
    EXPECT_EQ(team.calls, QStringList{QStringLiteral("invite new@x.io - owner")});
    // A refusal keeps the address for correcting.
    EXPECT_EQ(panel->emailController()->text(), QStringLiteral("new@x.io"));
    delete panel;
}

TEST_F(TeamViewsTest, TheInviteFieldInTheSettingsDialogTakesAnAddressTypedWithShift)
{
    window.activateWindow();
    // A widget can hold keyboard focus only in the active window, so the focus checks and typing
    // below depend on this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto *settings = new OrvaneModalRoute(&window, {.routeName = QStringLiteral("settings")});
    // The panel is created without a parent and handed to the dialog as its content. It is not
    // deleted here; the fixture closes the dialog at the end.
    settings->setContent(new ProjectTeamAccessPanel(project, [this] { ++left; }, team.ops()));
    settings->show();
    test::processEvents();
    auto *panel = settings->findChild<ProjectTeamAccessPanel *>();
    ASSERT_NE(panel, nullptr);
    QTest::mouseClick(panel->emailField()->editor()->viewport(), Qt::LeftButton);
    ASSERT_TRUE(panel->emailField()->editor()->hasFocus());

    // The keys are given to the window's handle rather than to the editor, so the text arrives
    // only if focus inside the dialog leads it there.
    QWindow *keyboard = window.windowHandle();
    test::typeOnKeyboard(keyboard, QStringLiteral("Ann.Lee@Example.com"));
    // The field keeps capitals as typed; lower-casing applies to the lookup, not to the visible
    // text.
    EXPECT_EQ(panel->emailController()->text(), QStringLiteral("Ann.Lee@Example.com"));
    // Emptied first, so text left from earlier can't make the copy check pass.
    QGuiApplication::clipboard()->clear();
    // Select all followed by copy shows that shortcuts reach the field too, and that it holds the
    // whole address.
    test::pressOnKeyboard(keyboard, Qt::Key_A, Qt::ControlModifier);
    test::pressOnKeyboard(keyboard, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Ann.Lee@Example.com"));
    EXPECT_TRUE(panel->emailField()->editor()->hasFocus());
}

TEST_F(TeamViewsTest, OwnerForAnExistingMemberAsksBeforeTransferring)
{
    ProjectTeamAccessPanel *panel = openPanel();
    typeEmail(panel, QStringLiteral("ed@example.com"));
    // Ed is already a member, so choosing owner opens the transfer popup instead of preparing an
    // invitation, and the invite menu stays at view.
    panel->onInviteRoleChanged(ProjectRole::owner);
    EXPECT_EQ(panel->inviteRole(), ProjectRole::view);
    ASSERT_TRUE(test::pumpUntil([&] { return inRoute<TransferProjectOwnershipPopupWidget>() != nullptr; }));
    auto *popup = inRoute<TransferProjectOwnershipPopupWidget>();
    // The confirm button is disabled for a five-second countdown, so a click before this would do
    // nothing.
    clock.advance(5000);
    QTest::mouseClick(popup->confirmButton(), Qt::LeftButton);
    // The projects are reloaded after the role change, so waiting for the reload also covers the
    // write checked next.
    ASSERT_TRUE(test::pumpUntil([&] { return team.calls.contains(QStringLiteral("reloadProjects")); }));
    EXPECT_EQ(team.calls.first(), QStringLiteral("role ed owner"));
    delete panel;
}

TEST_F(TeamViewsTest, CardsShowWhatEachViewerMayDo)
{
    const struct {
        const char *viewer;
        // Only the owner sees the invite form; the editor sees the same two members without it.
        bool inviteShown;
    } cases[] = {{"owner", true}, {"ed", false}};
    for (const auto &c : cases) {
        team.uid = QString::fromLatin1(c.viewer);
        ProjectTeamAccessPanel *panel = openPanel();
        EXPECT_EQ(panel->inviteSection()->isVisibleTo(panel), c.inviteShown);
        EXPECT_EQ(panel->membersCountLabel()->text(), QStringLiteral("2 people with access")) << c.viewer;
        const QList<ProjectTeamMemberCard *> cards = panel->memberCards();
        ASSERT_EQ(cards.size(), 2);
        for (ProjectTeamMemberCard *card : cards) {
            // The tag marking the viewer's own card must appear on that card and on no other,
            // whoever is looking.
            const bool own = card->member().uid == team.uid;
            EXPECT_EQ(card->isOwn(), own);
            EXPECT_EQ(card->youTag() != nullptr, own);
            if (team.uid == QLatin1String("owner")) {
                // The owner's own card has no button; others can be removed and re-roled.
                EXPECT_EQ(card->actionButton() != nullptr, !own);
                EXPECT_EQ(card->roleMenuButton() != nullptr, !own);
                if (card->actionButton()) {
                    EXPECT_EQ(card->actionButton()->toolTip(), QStringLiteral("Remove member"));
                }
            } else {
                // An editor can't change roles, so no card has a role menu, and the only button is
                // the one for leaving on the editor's own card.
                EXPECT_EQ(card->roleMenuButton(), nullptr);
                EXPECT_EQ(card->actionButton() != nullptr, own);
                if (own) {
                    EXPECT_EQ(card->actionButton()->toolTip(), QStringLiteral("Leave project"));
                }
            }
        }
        delete panel;
    }
}

TEST_F(TeamViewsTest, TheRoleMenuIsWideEnoughForEveryDescription)
{
    ProjectTeamAccessPanel *panel = openPanel();
    QAbstractButton *anchor = nullptr;
    // The owner's own card has no role menu, so with two members this finds Ed's button.
    for (ProjectTeamMemberCard *card : panel->memberCards())
        if (card->roleMenuButton())
            anchor = card->roleMenuButton();
    ASSERT_NE(anchor, nullptr);
    // The menu answers through a task, which is kept so the test can see it end.
    auto choice = test::observe(showProjectRoleMenu(anchor, ProjectRole::edit));
    ASSERT_TRUE(test::pumpUntil([&] { return inRoute<QWidget>(QStringLiteral("projectRoleMenu")) != nullptr; }));
    test::processEvents();
    const QList<OrvanePopupMenuRow *> rows = route()->findChildren<OrvanePopupMenuRow *>();
    ASSERT_EQ(rows.size(), 3);
    // A row narrower than its size hint would cut off its description.
    for (OrvanePopupMenuRow *row : rows)
        EXPECT_GE(row->width(), row->sizeHint().width()) << row->objectName().toStdString();
    // The menu is closed without a choice and its task awaited before the panel goes, because the
    // anchor button belongs to one of the panel's cards.
    route()->pop();
    ASSERT_TRUE(test::pumpUntil([&] { return choice->done; }));
    delete panel;
}

TEST_F(TeamViewsTest, OneMemberIsOnePersonAndNoneShowsTheEmptyCard)
{
    // The project document still lists two members, so the count of one comes from the loaded
    // member list.
    team.members = {teamMember("owner", "Olive Owner", "olive@example.com", ProjectRole::owner)};
    ProjectTeamAccessPanel *one = openPanel();
    EXPECT_EQ(one->membersCountLabel()->text(), QStringLiteral("1 person with access"));
    EXPECT_EQ(one->emptyMembersCard(), nullptr);
    delete one;
    team.members.clear();
    ProjectTeamAccessPanel *none = openPanel();
    EXPECT_EQ(none->membersCountLabel()->text(), QStringLiteral("0 people with access"));
    EXPECT_NE(none->emptyMembersCard(), nullptr);
    delete none;
}

TEST_F(TeamViewsTest, MembersWhoJoinOrLeaveWhileThePanelIsOpenChangeItsList)
{
    ProjectTeamAccessPanel *panel = openPanel();
    EXPECT_EQ(team.followed, QStringList{"p1"});
    // The listener is called directly below, so the test has to stop here if the panel did not
    // register one.
    ASSERT_TRUE(team.follower);
    EXPECT_EQ(panel->membersCountLabel()->text(), QStringLiteral("2 people with access"));
    const int loadsBefore = team.memberLoads;

    // The document's current state, as the stream first gives it: nothing new.
    team.follower(project);
    test::processEvents();
    EXPECT_EQ(team.memberLoads, loadsBefore);

    // Reads the names from the cards themselves, in display order, so it checks what is shown and
    // not just the panel's data.
    const auto names = [&] {
        QStringList shown;
        for (ProjectTeamMemberCard *card : panel->memberCards())
            shown << card->member().displayName;
        return shown;
    };
    ProjectModel joined = project;
    joined.memberUids.append("bo");
    joined.memberRoles.insert("bo", "view");
    // Bo joins the loaded list before the document change is delivered, because that change is
    // what makes the panel load the members again.
    team.members.append(teamMember("bo", "Bo Viewer", "bo@example.com", ProjectRole::view));
    team.follower(joined);
    test::processEvents();
    EXPECT_EQ(panel->membersCountLabel()->text(), QStringLiteral("3 people with access"));
    EXPECT_EQ(names(), (QStringList{"Olive Owner", "Ed Itor", "Bo Viewer"}));
    EXPECT_EQ(panel->project().memberUids, joined.memberUids);

    ProjectModel departed = joined;
    departed.memberUids.removeAll("ed");
    departed.memberRoles.remove("ed");
    // Index 1 is Ed, who leaves the backend list as well as the document.
    team.members.removeAt(1);
    team.follower(departed);
    test::processEvents();
    EXPECT_EQ(panel->membersCountLabel()->text(), QStringLiteral("2 people with access"));
    EXPECT_EQ(names(), (QStringList{"Olive Owner", "Bo Viewer"}));

    // Another project from the host is followed instead; closing ends it.
    ProjectModel other = project;
    other.uid = QStringLiteral("p2");
    // Setting a project with another uid starts a second subscription, recorded after the first.
    panel->setProject(other);
    EXPECT_EQ(team.followed, (QStringList{"p1", "p2"}));
    delete panel;
    // Deleting the panel ended its subscription, which cleared the listener in the fake.
    EXPECT_FALSE(team.follower);
}

TEST_F(TeamViewsTest, AFailedRoleChangeRollsBackAndAFailedRemovalToo)
{
    ProjectTeamAccessPanel *panel = openPanel();
    ASSERT_EQ(panel->members().size(), 2);
    team.refusal = QStringLiteral("Could not update role");
    // Without a delay the failure could arrive before the test has seen the temporary state.
    team.writeDelayMs = 100;
    panel->changeRole(team.members[1], ProjectRole::view);
    // The change shows at once and goes back when the write fails.
    EXPECT_EQ(panel->members()[1].role, ProjectRole::view);
    EXPECT_EQ(panel->project().memberRoles.value(QStringLiteral("ed")).toString(), QStringLiteral("view"));
    // The delay ends, the fake refuses, and the old role must come back on the member.
    clock.advance(100);
    ASSERT_TRUE(test::pumpUntil([&] { return panel->members()[1].role == ProjectRole::edit; }));
    // The panel's own changed copy of the project is dropped after the failure, so the given
    // document counts again.
    EXPECT_FALSE(panel->localProjectCopy());
    EXPECT_EQ(team.calls, QStringList{QStringLiteral("role ed view")});

    team.refusal = QStringLiteral("Could not remove member");
    // Unlike a role change, a removal asks first, so nothing is sent until the dialog is
    // confirmed.
    panel->removeMember(team.members[1]);
    ASSERT_TRUE(test::pumpUntil([&] { return inRoute<OrvaneConfirmDialog>() != nullptr; }));
    EXPECT_EQ(inRoute<OrvaneConfirmDialog>()->titleLabel()->text(), QStringLiteral("Remove member"));
    QTest::mouseClick(inRoute<OrvaneConfirmDialog>()->confirmButton(), Qt::LeftButton);
    // The second recorded call shows that the removal has begun, while its answer still waits for
    // the clock. In that gap Ed is already gone from both the member list and the project.
    ASSERT_TRUE(test::pumpUntil([&] { return team.calls.size() == 2; }));
    EXPECT_EQ(panel->members().size(), 1);
    EXPECT_FALSE(panel->project().memberUids.contains(QStringLiteral("ed")));
    // After the refusal both members are back and the local copy is gone, as with the role change.
    clock.advance(100);
    ASSERT_TRUE(test::pumpUntil([&] { return panel->members().size() == 2; }));
    EXPECT_FALSE(panel->localProjectCopy());
    delete panel;
}

TEST_F(TeamViewsTest, LeavingCallsTheOnLeftActionAfterTheConfirmation)
{
    team.uid = QStringLiteral("ed");
    ProjectTeamAccessPanel *panel = openPanel();
    // Cards follow the order of the loaded members, so index 1 is Ed's own card, whose button
    // leaves the project.
    QTest::mouseClick(panel->memberCards()[1]->actionButton(), Qt::LeftButton);
    ASSERT_TRUE(test::pumpUntil([&] { return inRoute<OrvaneConfirmDialog>() != nullptr; }));
    auto *confirm = inRoute<OrvaneConfirmDialog>();
    EXPECT_EQ(confirm->titleLabel()->text(), QStringLiteral("Leave project"));
    EXPECT_EQ(confirm->confirmButton()->text(), QStringLiteral("Leave"));
    QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
    // Leaving is sent as an ordinary removal of one's own uid. The leave action must have run
    // exactly once, after the confirmation.
    ASSERT_TRUE(test::pumpUntil([&] { return left == 1; }));
    EXPECT_EQ(team.calls, QStringList{QStringLiteral("remove ed")});
    delete panel;
}

TEST_F(TeamViewsTest, TheTransferPopupCountsDownBeforeItCanConfirm)
{
    // Shown without a panel; the answer arrives through a task once the popup closes.
    auto answer = test::observe(showTransferProjectOwnershipPopup(&window, QStringLiteral("Ed"), QStringLiteral("Shop")));
    auto *popup = inRoute<TransferProjectOwnershipPopupWidget>();
    ASSERT_NE(popup, nullptr);
    // This counter is local and hides the fixture's member of the same name. Each pass sees one
    // second of the countdown, from 5s to 1s, and clicks the disabled button, which must have no
    // effect.
    for (int left = 5; left >= 1; --left) {
        EXPECT_EQ(popup->confirmButton()->text(), QStringLiteral("Transfer ownership (%1s)").arg(left));
        EXPECT_FALSE(popup->confirmButton()->isEnabled());
        QTest::mouseClick(popup->confirmButton(), Qt::LeftButton);
        clock.advance(1000);
    }
    // None of the five early clicks produced an answer, and the button is now enabled with its
    // plain label.
    EXPECT_FALSE(answer->done);
    EXPECT_EQ(popup->confirmButton()->text(), QStringLiteral("Transfer ownership"));
    EXPECT_TRUE(popup->confirmButton()->isEnabled());
    // A further second must not start the countdown again.
    clock.advance(1000);
    EXPECT_FALSE(popup->isCountingDown());
    QTest::mouseClick(popup->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(test::pumpUntil([&] { return answer->done; }));
    EXPECT_TRUE(*answer->value);
}

TEST_F(TeamViewsTest, EveryOtherWayOutOfTheTransferPopupAnswersFalse)
{
    enum class Way { cancel, close, escape, outside };
    for (Way way : {Way::cancel, Way::close, Way::escape, Way::outside}) {
        auto answer =
            test::observe(showTransferProjectOwnershipPopup(&window, QStringLiteral("Ed"), QStringLiteral("Shop")));
        auto *popup = inRoute<TransferProjectOwnershipPopupWidget>();
        ASSERT_NE(popup, nullptr);
        // Goes past the countdown, so the confirm button is enabled and a false answer is due to
        // the way out being tested.
        clock.advance(6000);
        switch (way) {
        case Way::cancel:
            QTest::mouseClick(popup->cancelButton(), Qt::LeftButton);
            break;
        case Way::close:
            QTest::mouseClick(popup->findChild<DialogCloseButton *>(), Qt::LeftButton);
            break;
        case Way::escape:
            QTest::keyClick(route(), Qt::Key_Escape);
            break;
        case Way::outside:
            // A point near the corner of the dialog's layer, away from the popup itself.
            QTest::mouseClick(route(), Qt::LeftButton, {}, QPoint(5, 5));
            break;
        }
        ASSERT_TRUE(test::pumpUntil([&] { return answer->done; })) << int(way);
        EXPECT_FALSE(*answer->value) << int(way);
        // Lets the closed popup finish its work before the next pass opens another one in the same
        // window.
        clock.advance(1000);
        test::processEvents();
    }
}

TEST_F(TeamViewsTest, CancellingSentInvitationsUpdatesTheDialogAndPutsFailuresBack)
{
    // The newest invitation comes first, so i2 stands in the middle. A row put back at either end
    // after a failure would be noticed.
    team.pending = {teamInvitation("i3", "c@x.io", 3000), teamInvitation("i2", "b@x.io", 2000),
                    teamInvitation("i1", "a@x.io", 1000)};
    ProjectTeamAccessPanel *panel = openPanel();
    ASSERT_TRUE(test::pumpUntil([&] { return panel->sentInvitations().size() == 3; }));
    EXPECT_EQ(panel->sentChip()->labelText(), QStringLiteral("3 pending"));
    QTest::mouseClick(panel->sentChip(), Qt::LeftButton);
    ASSERT_TRUE(test::pumpUntil([&] { return inRoute<ProjectSentInvitationsDialog>() != nullptr; }));
    auto *dialog = inRoute<ProjectSentInvitationsDialog>();
    EXPECT_EQ(dialog->countLabel()->text(), QStringLiteral("3 waiting to accept"));

    // An assertion in this lambda ends only the lambda, not the test, so each caller waits for the
    // outcome itself.
    auto confirmTopDialog = [&] {
        ASSERT_TRUE(test::pumpUntil([&] { return inRoute<OrvaneConfirmDialog>() != nullptr; }));
        QTest::mouseClick(inRoute<OrvaneConfirmDialog>()->confirmButton(), Qt::LeftButton);
    };
    team.refusal = QStringLiteral("This invitation is no longer pending");
    QTest::mouseClick(dialog->cancelButtonFor(QStringLiteral("i2")), Qt::LeftButton);
    confirmTopDialog();
    // Both conditions are needed: three rows alone was already true before the click, and the
    // recorded call shows that the cancellation was tried.
    ASSERT_TRUE(test::pumpUntil([&] { return team.calls.size() == 1 && dialog->invitations().size() == 3; }));
    // The refused invitation returns to its old place, not to the end of the list.
    EXPECT_EQ(dialog->invitations()[1].uid, QStringLiteral("i2"));

    team.refusal.reset();
    // The same row can be cancelled again after a failure, which shows that its button still
    // works.
    QTest::mouseClick(dialog->cancelButtonFor(QStringLiteral("i2")), Qt::LeftButton);
    confirmTopDialog();
    ASSERT_TRUE(test::pumpUntil([&] { return dialog->invitations().size() == 2; }));
    EXPECT_EQ(dialog->countLabel()->text(), QStringLiteral("2 waiting to accept"));
    delete panel;
}

TEST_F(TeamViewsTest, CancellingTheLastSentInvitationClosesTheDialogAndTheChipGoes)
{
    team.pending = {teamInvitation("i1", "a@x.io", 1000)};
    ProjectTeamAccessPanel *panel = openPanel();
    ASSERT_TRUE(test::pumpUntil([&] { return panel->sentInvitations().size() == 1; }));
    EXPECT_TRUE(panel->sentChip()->isVisibleTo(panel));
    QTest::mouseClick(panel->sentChip(), Qt::LeftButton);
    ASSERT_TRUE(test::pumpUntil([&] { return inRoute<ProjectSentInvitationsDialog>() != nullptr; }));
    QTest::mouseClick(inRoute<ProjectSentInvitationsDialog>()->cancelButtonFor(QStringLiteral("i1")), Qt::LeftButton);
    ASSERT_TRUE(test::pumpUntil([&] { return inRoute<OrvaneConfirmDialog>() != nullptr; }));
    auto *confirm = inRoute<OrvaneConfirmDialog>();
    // The button that backs out is labelled "Keep", because "Cancel" could be taken for cancelling
    // the invitation.
    EXPECT_EQ(confirm->cancelButton()->text(), QStringLiteral("Keep"));
    QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
    // With the last invitation gone the dialog closes by itself instead of showing an empty list.
    ASSERT_TRUE(test::pumpUntil([&] { return inRoute<ProjectSentInvitationsDialog>() == nullptr; }));
    ASSERT_TRUE(test::pumpUntil([&] { return panel->sentInvitations().isEmpty(); }));
    // The chip still exists but is hidden when there is nothing to count.
    EXPECT_FALSE(panel->sentChip()->isVisibleTo(panel));
    EXPECT_EQ(team.calls, QStringList{QStringLiteral("cancel i1")});
    delete panel;
}

} // namespace
} // namespace orvane

namespace orvane {
namespace {

// Hosts the inbox with a collaboration controller that reads and writes the store fixture, so
// these tests see both the widgets and the stored documents. The signed-in user is Ivy, whose
// address is the invitee in the seeded invitations.
class InvitationsInboxTest : public ::testing::Test {
protected:
    InvitationsInboxTest()
    {
        appContainer().resetForTest();
        ControllerProjectCollaboration::Deps deps;
        // Only the identity is supplied; the other dependencies keep their defaults.
        deps.identity = []() -> std::optional<CollaborationIdentity> {
            return CollaborationIdentity{QStringLiteral("ivy"), QStringLiteral("Ivy"), QStringLiteral("ivy@x.io")};
        };
        collaboration = std::make_unique<ControllerProjectCollaboration>(deps);
        window.resize(900, 800);
        window.show();
    }
    ~InvitationsInboxTest() override
    {
        // Pending timers and tasks finish while the controller still exists; it is then released
        // before the container is reset.
        clock.advance(10000);
        test::processEvents();
        collaboration.reset();
        appContainer().resetForTest();
    }

    // Stores the given number of invitations to Ivy, each a minute older than the one before, so
    // inv-00 is the newest. Numbers are padded to two digits to make ids sort like the numbers.
    // The projects p0, p1 and so on are named but not created.
    void seed(int count)
    {
        for (int i = 0; i < count; ++i) {
            ProjectInvitationModel invitation;
            invitation.uid = QStringLiteral("inv-%1").arg(i, 2, 10, QLatin1Char('0'));
            invitation.projectId = QStringLiteral("p%1").arg(i);
            invitation.projectName = QStringLiteral("Project %1").arg(i);
            invitation.inviterUid = QStringLiteral("owner");
            // Markup in the name shows whether the inbox treats names from documents as plain
            // text.
            invitation.inviterName = QStringLiteral("<b>Olive</b>");
            invitation.inviteeEmail = QStringLiteral("ivy@x.io");
            invitation.role = ProjectRole::edit;
            invitation.createdAt = clock.now().addSecs(-i * 60);
            invitation.updatedAt = invitation.createdAt;
            store.put(QStringLiteral("Notifications/") + invitation.uid, invitation.toMap());
        }
    }

    // Shows an inbox on the shared controller and pumps AfterFrame once. Loading may still be
    // under way on return, so tests wait for tiles or the empty label. The inbox holds a plain
    // pointer to the controller, which the fixture releases before the window goes, so each test
    // deletes its inbox.
    ProjectInvitationsDialogWidget *open()
    {
        auto *inbox = new ProjectInvitationsDialogWidget(collaboration.get(), &window);
        // The height is fixed so that a page of twenty tiles overflows, which the scrolling test
        // depends on.
        inbox->resize(440, 520);
        inbox->show();
        AfterFrame::pump();
        return inbox;
    }

    test::FakeClock clock;
    test::StoreFixture store;
    std::unique_ptr<ControllerProjectCollaboration> collaboration;
    QWidget window;
};

TEST_F(InvitationsInboxTest, AnEmptyInboxSaysSo)
{
    ProjectInvitationsDialogWidget *inbox = open();
    // The empty text appears only after loading has found nothing, so its presence marks the end
    // of loading.
    ASSERT_TRUE(test::pumpUntil([&] { return inbox->emptyLabel() != nullptr; }));
    EXPECT_EQ(inbox->subtitleLabel()->text(), QStringLiteral("No pending notifications"));
    EXPECT_EQ(inbox->emptyLabel()->text(), QStringLiteral("You have no notifications right now."));
    delete inbox;
}

TEST_F(InvitationsInboxTest, PagesOfTwentyLoadAsTheListNearsItsEndAndReopeningStartsOver)
{
    // Twenty-five invitations make one full page of 20 and a second page of 5.
    seed(25);
    ProjectInvitationsDialogWidget *inbox = open();
    ASSERT_TRUE(test::pumpUntil([&] { return inbox->tiles().size() == 20; }));
    // The number counts what is loaded so far; the hint tells that there may be more.
    EXPECT_EQ(inbox->subtitleLabel()->text(), QStringLiteral("20 pending · scroll for more"));
    // Names from documents show as typed.
    EXPECT_EQ(inbox->tiles().first()->inviterLine()->text(), QStringLiteral("<b>Olive</b> invited you as Edit"));
    EXPECT_EQ(inbox->tiles().first()->inviterLine()->textFormat(), Qt::PlainText);

    QScrollBar *bar = inbox->scrollArea()->verticalScrollBar();
    // Without a scroll range the next call would not change the value, so no scrolling would be
    // reported and no further page would load.
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    ASSERT_TRUE(test::pumpUntil([&] { return inbox->tiles().size() == 25; }));
    // The second page was not full, so the end is known and both the hint and the loading row are
    // gone.
    EXPECT_EQ(inbox->subtitleLabel()->text(), QStringLiteral("25 pending"));
    EXPECT_EQ(inbox->loadingMoreRow(), nullptr);

    delete inbox;
    test::processEvents();
    // The loaded list belongs to the controller and not to the widget, so closing has to clear it.
    // Otherwise a new inbox would begin with 25 entries instead of its first page of 20.
    EXPECT_TRUE(collaboration->pendingInvitations().isEmpty());
    ProjectInvitationsDialogWidget *again = open();
    ASSERT_TRUE(test::pumpUntil([&] { return again->tiles().size() == 20; }));
    EXPECT_EQ(again->subtitleLabel()->text(), QStringLiteral("20 pending · scroll for more"));
    delete again;
}

TEST_F(InvitationsInboxTest, ARejectedInvitationLeavesTheList)
{
    seed(2);
    ProjectInvitationsDialogWidget *inbox = open();
    ASSERT_TRUE(test::pumpUntil([&] { return inbox->tiles().size() == 2; }));
    EXPECT_EQ(inbox->subtitleLabel()->text(), QStringLiteral("2 pending"));
    // Copied before the click, because the tile goes away with the rejected invitation.
    const QString first = inbox->tiles().first()->invitation().uid;
    QTest::mouseClick(inbox->tiles().first()->rejectButton(), Qt::LeftButton);
    ASSERT_TRUE(test::pumpUntil([&] { return inbox->tiles().size() == 1; }));
    EXPECT_NE(inbox->tiles().first()->invitation().uid, first);
    EXPECT_EQ(inbox->subtitleLabel()->text(), QStringLiteral("1 pending"));
    // The tile can disappear before the store has been updated, so the stored status is waited for
    // separately. The document is kept and marked as rejected, not deleted.
    ASSERT_TRUE(test::pumpUntil([&] {
        const std::optional<QVariantMap> doc = store.read(QStringLiteral("Notifications/") + first);
        return doc && doc->value(QStringLiteral("status")).toString() == QLatin1String("rejected");
    }));
    delete inbox;
}

TEST_F(InvitationsInboxTest, AFailedAcceptTellsTheUserAndTheInvitationComesBack)
{
    // The invitation's project does not exist, so joining it fails.
    seed(1);
    // Set up before the click, so the message logged by the failure can't be missed.
    test::LogCapture logs;
    ProjectInvitationsDialogWidget *inbox = open();
    ASSERT_TRUE(test::pumpUntil([&] { return inbox->tiles().size() == 1; }));
    QTest::mouseClick(inbox->tiles().first()->acceptButton(), Qt::LeftButton);
    // The failure is waited for first: one tile was already true before the click, so the count
    // alone would not show that anything had happened.
    ASSERT_TRUE(test::pumpUntil([&] { return logs.contains(QStringLiteral("Could not accept invitation")); }));
    ASSERT_TRUE(test::pumpUntil([&] { return inbox->tiles().size() == 1; }));
    // The returned invitation must be usable again, not left in the state of an accept still
    // running.
    EXPECT_FALSE(inbox->tiles().first()->isBusy());
    delete inbox;
}

} // namespace
} // namespace orvane
