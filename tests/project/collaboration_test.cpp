/*
 * Runs two clients, the owner olive and the invitee ivan, against one in-memory store and checks
 * inviting, joining, role changes, removal and leaving through their controllers. A project exists
 * as the stored document, as a dashboard copy and as an open copy, and many tests compare these
 * after an action. Tasks are run to their result with runTask, while changes seen by listeners are
 * checked after deliver. Tests force errors by queueing a fault for the next matching store
 * operation, and they seed or inspect documents through the fixture, not through a client's
 * handle.
 */
#include "tests/project/collaboration_fixture.h"

#include "app/platform/backend/field_value.h"
#include "app/project/project_member_sync_helper.h"

#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/task_runner.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using test::CollaborationClient;

const QString kProject = QStringLiteral("p1");

// The owner "olive" and the invitee "ivan" on one in-memory store; olive owns
// "p1" alone and has it open.
class CollaborationTest : public ::testing::Test {
protected:
    // Seeds the store first and then olive's dashboard and open project with the same model.
    // Ivan's dashboard starts empty, so a project found there later came from the test's own
    // steps.
    CollaborationTest()
    {
        fixture.put("Users/olive", test::collaborationUserDoc("Olive", "olive@x.dev"));
        fixture.put("Users/ivan", test::collaborationUserDoc("Ivan", "ivan@x.dev"));
        ProjectModel project;
        project.uid = kProject;
        project.name = "shop";
        project.ownerUid = "olive";
        project.memberUids = {"olive"};
        project.memberRoles = {{"olive", "owner"}};
        // One hour before the clock's time, so whatever is stamped with the current time counts as
        // newer than this project.
        project.createdAt = clock.now().addSecs(-3600);
        project.updatedAt = project.createdAt;
        project.localDiskPath = "cloud://p1";
        fixture.put("Projects/p1", project.toMap());
        owner.dashboard._upsertProjectLocally(project);
        owner.project.setProject(project);
    }

    // The body runs before the members are destroyed, so listeners are cancelled and queued events
    // handled while the clients, the store and the clock still exist.
    ~CollaborationTest() override
    {
        owner.collaboration.cancelStreams();
        invitee.collaboration.cancelStreams();
        test::processEvents();
    }

    ProjectModel stored(const QString &id = kProject)
    {
        // A missing document reads as a model built from an empty map, so use this for projects
        // known to exist; a deleted one would not fail here by itself.
        return ProjectModel::fromMap(fixture.read("Projects/" + id).value_or(QVariantMap()));
    }
    // Dereferences the lookup without a check, so p1 must still be in olive's dashboard.
    ProjectModel ownerCopy() { return *owner.dashboard.projectById(kProject); }

    // Adds ivan as an editor directly in the store and in olive's copies.
    ProjectModel withIvan()
    {
        // Starts from the stored document and leaves updatedAt as it was. No invitation is
        // created, and ivan gets only a dashboard copy, not an open project. The returned model
        // serves tests as the state from before their action.
        ProjectModel project = stored();
        project.memberUids.append("ivan");
        project.memberRoles.insert("ivan", "edit");
        fixture.put("Projects/p1", project.toMap());
        owner.dashboard._upsertProjectLocally(project);
        owner.project.setProject(project);
        invitee.dashboard._upsertProjectLocally(project);
        return project;
    }

    // The order matters: the clients use the store from the fixture and are declared after it, so
    // they are destroyed first. The clock comes first and outlives them all.
    test::FakeClock clock;
    test::StoreFixture fixture;
    CollaborationClient owner{fixture.shared(), {"olive", "Olive", "olive@x.dev"}};
    CollaborationClient invitee{fixture.shared(), {"ivan", "Ivan", "ivan@x.dev"}};
};

TEST_F(CollaborationTest, AnInvitationTravelsFromOwnerToInviteeAndBackThroughLiveListeners)
{
    // Both listeners start before the invitation exists, so the badge and olive's copies can
    // follow the later steps without being reloaded by the test.
    invitee.collaboration.watchPendingInvitationBadge();
    owner.collaboration.watchSelectedProjectMembership(kProject);
    // Delivers the starting state, which shows that the badge is off before anything is sent.
    test::StoreFixture::deliver();
    EXPECT_FALSE(invitee.collaboration.hasPendingInvitations());

    const auto sent =
        test::runTask(owner.collaboration.inviteMember(" IVAN@x.dev ", std::nullopt, ownerCopy(), ProjectRole::edit));
    EXPECT_EQ(sent, std::nullopt);
    EXPECT_EQ(owner.events, QStringList{"invite_sent:edit"});
    test::StoreFixture::deliver();
    EXPECT_TRUE(invitee.collaboration.hasPendingInvitations());
    EXPECT_EQ(fixture.read("Projects/p1")->value("pendingInviteeUids").toList(), QVariantList{"ivan"});

    test::runTask(invitee.collaboration.loadPendingInvitationsPage(false, true));
    ASSERT_EQ(invitee.collaboration.pendingInvitations().size(), 1);
    const ProjectInvitationModel invitation = invitee.collaboration.pendingInvitations().first();
    EXPECT_EQ(invitation.inviteeEmail, "ivan@x.dev");
    EXPECT_EQ(invitation.inviterName, "Olive");

    EXPECT_TRUE(test::runTask(invitee.collaboration.acceptInvitation(invitation)));
    // Checked before the next deliver, so the accepted invitation has to leave the list through
    // the call itself, not through a listener.
    EXPECT_TRUE(invitee.collaboration.pendingInvitations().isEmpty());
    // The order is part of the check: the join is reported first and the git project attached
    // after it.
    EXPECT_EQ(invitee.events, (QStringList{"invite_joined:edit", "attach:p1:cloud://p1"}));
    test::StoreFixture::deliver();

    // Olive's watch brought the join into her open project and dashboard.
    EXPECT_EQ(owner.project.project()->memberUids, (QStringList{"olive", "ivan"}));
    EXPECT_EQ(ownerCopy().roleForMember("ivan"), ProjectRole::edit);
    EXPECT_FALSE(invitee.collaboration.hasPendingInvitations());
    const auto members = test::runTask(owner.collaboration.loadProjectMembers(ownerCopy()));
    EXPECT_EQ(members, (QList<ProjectMemberInfo>{{"olive", "Olive", "olive@x.dev", ProjectRole::owner},
                                                 {"ivan", "Ivan", "ivan@x.dev", ProjectRole::edit}}));
    const QVariantMap doc = *fixture.read("Notifications/" + invitation.uid);
    EXPECT_EQ(doc.value("status"), "accepted");
    EXPECT_EQ(doc.value("inviteeUid"), "ivan");
    // The join update carries joinInvitationId, but the field must not stay in the project once
    // acceptance is complete. Ivan's entry in pendingInviteeUids has to be gone as well.
    EXPECT_FALSE(fixture.read("Projects/p1")->contains("joinInvitationId"));
    EXPECT_TRUE(fixture.read("Projects/p1")->value("pendingInviteeUids").toList().isEmpty());
}

TEST_F(CollaborationTest, TheInviteeCannotWriteWhatOnlyTheOwnerOrAnotherInviteeMay)
{
    // This invitation is real, pending and grants ownership, but it is addressed to eve. Ivan's
    // attempts to use it must therefore fail because of who he is, not because the invitation is
    // missing or already answered.
    fixture.put("Notifications/for-eve", ProjectInvitationModel{"for-eve", "invitation", kProject, "shop", "olive",
                                                                 "Olive", "eve@x.dev", QString("eve"), ProjectRole::owner,
                                                                 ProjectInvitationStatus::pending, clock.now(), clock.now()}
                                             .toMap());
    const QVariantMap before = *fixture.read("Projects/p1");
    const QVariantMap invitationBefore = *fixture.read("Notifications/for-eve");
    struct Refused {
        const char *name;
        QString path;
        QVariantMap fields;
    };
    // Both join updates come from the same helper that is tested for regular joins, so their shape
    // is right. They differ in the invitation they name: "for-eve" exists but belongs to someone
    // else, and "none" has no document.
    const QVariantMap joinAsEve = ProjectInvitationJoinHelper::projectJoinUpdateData(
        false, "olive", "for-eve", ProjectRole::owner, "ivan", clock.now());
    const QVariantMap joinWithout =
        ProjectInvitationJoinHelper::projectJoinUpdateData(false, "olive", "none", ProjectRole::edit, "ivan", clock.now());
    for (const Refused &c : {Refused{"role change", "Projects/p1", {{"memberRoles.ivan", "owner"}}},
                             Refused{"another account's invitation", "Projects/p1", joinAsEve},
                             Refused{"no invitation", "Projects/p1", joinWithout},
                             Refused{"answer for another", "Notifications/for-eve",
                                     {{"status", "accepted"}, {"inviteeUid", "ivan"}}}}) {
        SCOPED_TRACE(c.name);
        // Writes straight through ivan's bound handle and so bypasses the controllers. The refusal
        // has to come from the store's own rules.
        EXPECT_EQ(test::storeCodeThrownBy([&] { test::runTask(invitee.handle->update(c.path, c.fields)); }),
                  StoreCode::PermissionDenied);
    }
    // Compares whole documents, so a refused update that still changed one field would be noticed.
    EXPECT_EQ(*fixture.read("Projects/p1"), before);
    EXPECT_EQ(*fixture.read("Notifications/for-eve"), invitationBefore);

    // Once a member, still no role changes.
    withIvan();
    // Taken again because withIvan has just rewritten the project; the earlier copy would no
    // longer match.
    const QVariantMap asMember = *fixture.read("Projects/p1");
    EXPECT_EQ(test::storeCodeThrownBy([&] {
                  test::runTask(invitee.handle->update("Projects/p1", {{"memberRoles.ivan", "owner"}}));
              }),
              StoreCode::PermissionDenied);
    EXPECT_EQ(*fixture.read("Projects/p1"), asMember);

    // Through the controllers: the other account's invitation is refused
    // before any write, and a role change answers the owner-only sentence.
    const auto eve = ProjectInvitationModel::fromMap(*fixture.read("Notifications/for-eve"));
    EXPECT_FALSE(test::runTask(invitee.collaboration.acceptInvitation(eve)));
    EXPECT_EQ(test::runTask(invitee.collaboration.updateMemberRole("olive", ProjectRole::view, stored())),
              "Only the project owner can change roles");
    EXPECT_EQ(*fixture.read("Projects/p1"), asMember);
}

TEST_F(CollaborationTest, AFollowedProjectArrivesAgainWithEveryMembershipChange)
{
    QList<QStringList> seen;
    // Keeps the member list of every snapshot, so both the number of calls and their content can
    // be checked.
    Subscription following =
        owner.collaboration.followProject(kProject, [&](const ProjectModel &project) { seen << project.memberUids; });
    // There is no project "gone", so its callback must stay silent. If it ran, its "gone:" entry
    // would break the comparison with the single olive entry below.
    Subscription missing = owner.collaboration.followProject("gone", [&](const ProjectModel &project) {
        seen << QStringList{"gone:" + project.uid};
    });
    // An empty id gives an inactive subscription instead of an error.
    EXPECT_FALSE(owner.collaboration.followProject(QString(), [&](const ProjectModel &) {}).isActive());
    test::StoreFixture::deliver();
    EXPECT_EQ(seen, QList<QStringList>{QStringList{"olive"}});

    // Takes the model from the store, not from olive's dashboard, because this test does not start
    // the membership watch that would refresh her copy.
    ASSERT_EQ(test::runTask(owner.collaboration.inviteMember("ivan@x.dev", std::nullopt, stored(), ProjectRole::edit)),
              std::nullopt);
    test::runTask(invitee.collaboration.loadPendingInvitationsPage(false, true));
    ASSERT_EQ(invitee.collaboration.pendingInvitations().size(), 1);
    EXPECT_TRUE(test::runTask(invitee.collaboration.acceptInvitation(invitee.collaboration.pendingInvitations().first())));
    test::StoreFixture::deliver();
    EXPECT_EQ(seen.last(), (QStringList{"olive", "ivan"}));

    // Ivan passes his own uid, so this is leaving, not removing someone else, and needs no owner
    // rights.
    EXPECT_EQ(test::runTask(invitee.collaboration.removeMember("ivan", stored())), std::nullopt);
    test::StoreFixture::deliver();
    EXPECT_EQ(seen.last(), QStringList{"olive"});

    // The document is changed once more after cancelling. An unchanged count shows that the
    // callback no longer runs, even though there was something to deliver.
    following.cancel();
    const qsizetype count = seen.size();
    withIvan();
    test::StoreFixture::deliver();
    EXPECT_EQ(seen.size(), count);
}

TEST_F(CollaborationTest, RefusalsAnswerTheirSentence)
{
    const ProjectModel project = withIvan();
    fixture.put("Users/twin", test::collaborationUserDoc("Twin", "ivan@x.dev"));
    // Exists only in memory. The second owner lets olive try to remove an owner other than
    // herself, which is answered differently from trying to leave.
    ProjectModel twoOwners = project;
    twoOwners.memberUids.append("co");
    twoOwners.memberRoles.insert("co", "owner");
    // The two invitations separate two checks: this one belongs to another project and counts as
    // not found, while the next belongs to p1 but was already rejected.
    ProjectInvitationModel elsewhere;
    elsewhere.uid = "n1";
    elsewhere.projectId = "p9";
    ProjectInvitationModel answered;
    answered.uid = "n2";
    answered.projectId = kProject;
    answered.status = ProjectInvitationStatus::rejected;
    test::runTask(owner.collaboration.inviteMember("new@x.dev", std::nullopt, project, ProjectRole::view));

    using Op = std::function<QCoro::Task<std::optional<QString>>()>;
    auto &o = owner.collaboration;
    auto &i = invitee.collaboration;
    struct Case {
        const char *sentence;
        Op op;
    };
    // Several rows differ in one argument only, which fixes the order of the checks. For olive's
    // own role, edit answers that the owner role cannot be changed, while owner answers that she
    // already is the owner. Each lambda starts its task when the loop calls it, not while the
    // table is built.
    const std::vector<Case> cases{
        {"Only the project owner can invite members", [&] { return i.inviteMember("a@x.dev", std::nullopt, project, ProjectRole::view); }},
        {"Enter a valid email address", [&] { return o.inviteMember("nobody", std::nullopt, project, ProjectRole::view); }},
        {"Multiple accounts use this email — select a user", [&] { return o.inviteMember("ivan@x.dev", std::nullopt, project, ProjectRole::view); }},
        {"Selected user does not match this email", [&] { return o.inviteMember("ivan@x.dev", QString("olive"), project, ProjectRole::view); }},
        {"Ivan is already a member", [&] { return o.inviteMember("ivan@x.dev", QString("ivan"), project, ProjectRole::view); }},
        {"new@x.dev already has a pending invitation", [&] { return o.inviteMember("New@x.dev", std::nullopt, project, ProjectRole::edit); }},
        {"Only the project owner can change roles", [&] { return i.updateMemberRole("ivan", ProjectRole::owner, project); }},
        {"Member not found", [&] { return o.updateMemberRole("zed", ProjectRole::view, project); }},
        {"The project owner role cannot be changed", [&] { return o.updateMemberRole("olive", ProjectRole::edit, project); }},
        {"Already the owner", [&] { return o.updateMemberRole("olive", ProjectRole::owner, project); }},
        {"Project owners cannot leave this project", [&] { return o.removeMember("olive", project); }},
        {"Only the project owner can remove members", [&] { return i.removeMember("olive", project); }},
        {"Cannot remove the project owner", [&] { return o.removeMember("co", twoOwners); }},
        {"Only the project owner can cancel invitations", [&] { return i.cancelInvitation(answered, project); }},
        {"Invitation not found", [&] { return o.cancelInvitation(elsewhere, project); }},
        {"Invitation is no longer pending", [&] { return o.cancelInvitation(answered, project); }},
    };
    // Read after the setup invitation, so the final comparison covers just the refused calls.
    const QVariantMap before = *fixture.read("Projects/p1");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sentence);
        EXPECT_EQ(test::runTask(c.op()), QString(c.sentence));
    }
    // Only the identity given to the controller goes away; the store handle is still bound to
    // olive. The refusal therefore comes from the controller, not from the store.
    owner.signedIn = false;
    EXPECT_EQ(test::runTask(o.inviteMember("a@x.dev", std::nullopt, project, ProjectRole::view)), "Not signed in");
    EXPECT_EQ(test::runTask(o.removeMember("ivan", project)), "Not signed in");
    EXPECT_EQ(*fixture.read("Projects/p1"), before);
}

TEST_F(CollaborationTest, ADuplicateCheckThatFailsSendsNoInvitation)
{
    const ProjectModel project = stored();
    ASSERT_EQ(test::runTask(owner.collaboration.inviteMember("new@x.dev", std::nullopt, project, ProjectRole::edit)),
              std::nullopt);
    const QVariantMap before = *fixture.read("Projects/p1");
    // A refused query (a missing index is refused the same way) and an
    // unreachable store: the check cannot say "no duplicate".
    const struct {
        const char *email;
        StoreCode code;
    } cases[] = {
        {"new@x.dev", StoreCode::PermissionDenied},
        {"new@x.dev", StoreCode::FailedPrecondition},
        {"ivan@x.dev", StoreCode::Unavailable},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.email) + " " + toWire(c.code).toStdString());
        // Fails the next query on Notifications with the given code. The fault is used up once, so
        // it is queued again for every case.
        fixture.store().faults().failNext(StoreOperation::Query, "Notifications", c.code);
        EXPECT_EQ(test::runTask(owner.collaboration.inviteMember(c.email, std::nullopt, project, ProjectRole::edit)),
                  "Could not send invitation");
        // Zero means the fault was consumed, so the duplicate query really ran. A leftover fault
        // would also spill into the next case.
        EXPECT_EQ(fixture.store().faults().pendingCount(), 0);
    }
    const QList<ProjectInvitationModel> pending =
        test::runTask(owner.collaboration.loadProjectPendingInvitations(kProject));
    ASSERT_EQ(pending.size(), 1);
    EXPECT_EQ(pending.first().inviteeEmail, "new@x.dev");
    // Lets queued work finish before the comparison, so that a late write to the project would
    // still be seen.
    test::processEvents();
    EXPECT_EQ(*fixture.read("Projects/p1"), before);

    // Once the store answers, the check decides again.
    EXPECT_EQ(test::runTask(owner.collaboration.inviteMember("new@x.dev", std::nullopt, project, ProjectRole::edit)),
              "new@x.dev already has a pending invitation");
    EXPECT_EQ(test::runTask(owner.collaboration.inviteMember("ivan@x.dev", std::nullopt, project, ProjectRole::edit)),
              std::nullopt);
}

TEST_F(CollaborationTest, ChangesApplyAtOnceAndRollBackWhenTheWriteFails)
{
    const ProjectModel project = withIvan();
    QStringList seen; // ivan's role and the owner in olive's dashboard at every change
    QObject::connect(&owner.dashboard, &ChangeNotifier::changed, &owner.dashboard, [&] {
        const auto copy = owner.dashboard.projectById(kProject);
        // Writes each state as role and owner, so "view/olive" means that ivan is a viewer and
        // olive owns the project. The member list decides whether ivan counts as gone, not a
        // leftover role entry.
        seen << (copy->memberUids.contains("ivan") ? copy->memberRoles.value("ivan").toString() : "gone") + "/" +
                    copy->ownerUid;
    });
    struct Case {
        QString sentence;
        std::function<QCoro::Task<std::optional<QString>>()> op;
        QStringList optimistic;
    };
    // Each row expects exactly two changes: the new state shown before the write has succeeded,
    // then the rollback. For the transfer that is "owner/ivan" followed by "edit/olive". A third
    // notification would fail the comparison too.
    const std::vector<Case> cases{
        {"Could not update role", [&] { return owner.collaboration.updateMemberRole("ivan", ProjectRole::view, project); },
         {"view/olive", "edit/olive"}},
        {"Could not transfer ownership", [&] { return owner.collaboration.updateMemberRole("ivan", ProjectRole::owner, project); },
         {"owner/ivan", "edit/olive"}},
        {"Could not remove member", [&] { return owner.collaboration.removeMember("ivan", project); },
         {"gone/olive", "edit/olive"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sentence.toStdString());
        seen.clear();
        fixture.store().faults().failNext(StoreOperation::Update, "Projects/p1", StoreCode::Unavailable);
        EXPECT_EQ(test::runTask(c.op()), c.sentence);
        EXPECT_EQ(seen, c.optimistic);
        // The rollback must reach the dashboard copy and the open project alike. It also gives the
        // next case its starting state, as all three share one project model.
        EXPECT_TRUE(ProjectMemberSyncHelper::collaborationFieldsMatch(ownerCopy(), project));
        EXPECT_TRUE(ProjectMemberSyncHelper::collaborationFieldsMatch(*owner.project.project(), project));
    }
    EXPECT_TRUE(ProjectMemberSyncHelper::collaborationFieldsMatch(stored(), project));

    // Without a failure they land.
    EXPECT_EQ(test::runTask(owner.collaboration.updateMemberRole("ivan", ProjectRole::owner, project)), std::nullopt);
    EXPECT_EQ(stored().ownerUid, "ivan");
    // A transfer leaves the previous owner in the project as an editor.
    EXPECT_EQ(stored().roleForMember("olive"), ProjectRole::edit);
}

TEST_F(CollaborationTest, RemovingAMemberCancelsEveryInvitationThatCouldBringThemBack)
{
    const ProjectModel project = withIvan();
    // Places ivan's three invitations at minutes 0 to 2 and the 25 others from minute 10 on. His
    // are the oldest of 28, so a lookup that read only the newest 25 would miss them all.
    const QDateTime base = clock.now().addDays(-10);
    auto put = [&](const QString &id, const std::optional<QString> &uid, const QString &email,
                   ProjectInvitationStatus status, int minutes) {
        ProjectInvitationModel v{id, "invitation", kProject, "shop", "olive", "Olive", email, uid,
                                 ProjectRole::edit, status, base.addSecs(60 * minutes), base.addSecs(60 * minutes)};
        fixture.put("Notifications/" + id, v.toMap());
    };
    put("old-accepted", QString("ivan"), "ivan@x.dev", ProjectInvitationStatus::accepted, 0);
    // Has no invitee uid and can be tied to ivan by its address alone.
    put("old-mail", std::nullopt, "ivan@x.dev", ProjectInvitationStatus::pending, 1);
    put("rejected", QString("ivan"), "ivan@x.dev", ProjectInvitationStatus::rejected, 2);
    for (int n = 0; n < 25; ++n)
        put(QString("other%1").arg(n), QString("u%1").arg(n), QString("u%1@x.dev").arg(n),
            ProjectInvitationStatus::pending, 10 + n);

    test::LogCapture logs;
    EXPECT_EQ(test::runTask(owner.collaboration.removeMember("ivan", project)), std::nullopt);
    const auto status = [&](const QString &id) { return fixture.read("Notifications/" + id)->value("status"); };
    // The cancellation may still be running when removeMember returns, so the test keeps handling
    // events until it shows.
    ASSERT_TRUE(test::pumpUntil([&] { return status("old-mail") == "cancelled"; }));
    // An accepted invitation has to go too, because loading the members as owner adds people back
    // from accepted invitations. The rejected one cannot do that and keeps its status.
    EXPECT_EQ(status("old-accepted"), "cancelled");
    EXPECT_EQ(status("rejected"), "rejected");
    EXPECT_EQ(status("other0"), "pending");
    EXPECT_FALSE(stored().memberUids.contains("ivan"));
    EXPECT_FALSE(ownerCopy().memberRoles.contains("ivan"));
}

TEST_F(CollaborationTest, LeavingWritesFirstAndKeepsTheLocalCopyWhenTheWriteFails)
{
    withIvan();
    // Taken by value before the first attempt, because a successful leave removes the project from
    // ivan's dashboard.
    const ProjectModel copy = *invitee.dashboard.projectById(kProject);
    fixture.store().faults().failNext(StoreOperation::Update, "Projects/p1", StoreCode::Unavailable);
    EXPECT_EQ(test::runTask(invitee.collaboration.removeMember("ivan", copy)), "Could not remove member");
    // No event means the local delete was not even started. Deleting before the write would cost
    // ivan his copy although he is still a member.
    EXPECT_TRUE(invitee.events.isEmpty());
    EXPECT_TRUE(invitee.dashboard.projectById(kProject).has_value());
    EXPECT_TRUE(stored().memberUids.contains("ivan"));

    // A local delete that fails after the write is logged; the leave stands.
    invitee.failLocalDelete = true;
    test::LogCapture logs;
    EXPECT_EQ(test::runTask(invitee.collaboration.removeMember("ivan", copy)), std::nullopt);
    // The callback records its event before it throws, so the attempt is visible although the
    // delete failed.
    EXPECT_EQ(invitee.events, QStringList{"local_delete:p1"});
    EXPECT_TRUE(logs.contains("ControllerProjectCollaboration.removeMember: local delete failed — "));
    EXPECT_FALSE(stored().memberUids.contains("ivan"));
    EXPECT_FALSE(invitee.dashboard.projectById(kProject).has_value());
    test::processEvents();
}

TEST_F(CollaborationTest, TheOwnersRepairTrustsOnlyItsOwnAcceptedInvitations)
{
    const QDateTime later = clock.now();
    // Both invitations are accepted and name someone who is not a member yet. They differ in who
    // sent them: olive, the owner, or mallory, who has no part in the project. Inside the loop,
    // invitee is the uid string and hides the client of that name.
    for (const auto &[id, inviter, invitee] :
         {std::tuple<QString, QString, QString>{"good", "olive", "ivan"}, {"forged", "mallory", "mallory"}}) {
        fixture.put("Notifications/" + id,
                    ProjectInvitationModel{id, "invitation", kProject, "shop", inviter, "X", invitee + "@x.dev",
                                           invitee, ProjectRole::edit, ProjectInvitationStatus::accepted, later, later}
                        .toMap());
    }
    // Reading the member list is what triggers the repair. It returns the members and also writes
    // ivan back into the project, which is why the store and the dashboard are checked afterwards.
    const auto members = test::runTask(owner.collaboration.loadProjectMembers(ownerCopy()));
    EXPECT_EQ(stored().memberUids, (QStringList{"olive", "ivan"}));
    EXPECT_EQ(ownerCopy().memberUids, (QStringList{"olive", "ivan"}));
    ASSERT_EQ(members.size(), 2);
    EXPECT_EQ(members.at(1).uid, "ivan");
}

TEST_F(CollaborationTest, AJoinThatLandedStaysJoinedWhenMarkingTheInvitationFails)
{
    test::runTask(owner.collaboration.inviteMember("ivan@x.dev", std::nullopt, ownerCopy(), ProjectRole::view));
    test::runTask(invitee.collaboration.loadPendingInvitationsPage(false, true));
    const ProjectInvitationModel invitation = invitee.collaboration.pendingInvitations().first();
    // Hits only the update of the invitation. The join is a separate write to the project that
    // comes earlier and succeeds, so the two documents disagree for a while.
    fixture.store().faults().failNext(StoreOperation::Update, "Notifications/" + invitation.uid, StoreCode::Unavailable);
    test::LogCapture logs;
    // The join decides the result. Reporting failure here would tell ivan that he is not a member
    // although the project already lists him.
    EXPECT_TRUE(test::runTask(invitee.collaboration.acceptInvitation(invitation)));
    EXPECT_TRUE(invitee.collaboration.pendingInvitations().isEmpty());
    EXPECT_TRUE(stored().memberUids.contains("ivan"));
    EXPECT_TRUE(logs.contains("could not mark " + invitation.uid + " accepted"));
    test::processEvents();
}

TEST_F(CollaborationTest, ADamagedSnapshotOfTheWatchedProjectIsLoggedAndIgnored)
{
    owner.collaboration.watchSelectedProjectMembership(kProject);
    test::StoreFixture::deliver();
    test::LogCapture logs;
    QVariantMap damaged = *fixture.read("Projects/p1");
    // The extra member is a marker: had the damaged snapshot been taken even in part, "x" would
    // appear in olive's copy. The number in place of the name is what makes the document
    // unreadable.
    damaged.insert("memberUids", QVariantList{"olive", "x"});
    damaged.insert("name", 5);
    fixture.put("Projects/p1", damaged);
    test::StoreFixture::deliver();
    EXPECT_TRUE(logs.contains("ControllerProjectCollaboration.watchSelectedProjectMembership: "));
    EXPECT_EQ(ownerCopy().memberUids, QStringList{"olive"});
}

TEST_F(CollaborationTest, TheWatchIgnoresEmptyAndOlderSnapshotsOfTheOpenedProject)
{
    owner.collaboration.watchSelectedProjectMembership(kProject);
    test::StoreFixture::deliver();
    const ProjectModel local = ownerCopy();
    struct Case {
        const char *name;
        QStringList members;
        // Age relative to the copy held at the start: 1000 is one second older, and a negative
        // value is newer.
        qint64 ageMs;
        bool taken;
    };
    // Last, a project without members: the store's rules no longer show it
    // to the owner at all, and the copy stays as it was.
    QStringList expected = local.memberUids;
    for (const Case &c : {Case{"older", {"olive", "x"}, 1000, false}, Case{"newer", {"olive", "x"}, -1000, true},
                          Case{"no members", {}, -2000, false}}) {
        SCOPED_TRACE(c.name);
        ProjectModel incoming = local;
        incoming.memberUids = c.members;
        // Always counted from the first copy, not from the last one taken. The case without
        // members is thus 2000 ms newer than the start and 1000 ms newer than the accepted one, so
        // its age is no reason to ignore it.
        incoming.updatedAt = local.updatedAt.addMSecs(-c.ageMs);
        fixture.put("Projects/p1", incoming.toMap());
        test::StoreFixture::deliver();
        // The accepted list stays in force for the next case, which therefore expects olive and x,
        // not the starting list.
        if (c.taken)
            expected = c.members;
        EXPECT_EQ(ownerCopy().memberUids, expected);
        EXPECT_EQ(owner.project.project()->memberUids, expected);
    }
    // The local disk path of the open copy is kept.
    EXPECT_EQ(owner.project.project()->localDiskPath, local.localDiskPath);
}

TEST_F(CollaborationTest, InboxPagesAppendWithoutDuplicatesAndResetEmptiesThem)
{
    // Timestamps rise by one second, so n22 is the newest. The newest come first: the first page
    // holds n22 down to n3, and the second adds the remaining three, n2 to n0.
    for (int n = 0; n < 23; ++n) {
        const QDateTime at = clock.now().addSecs(n);
        fixture.put(QString("Notifications/n%1").arg(n),
                    ProjectInvitationModel{QString("n%1").arg(n), "invitation", kProject, "shop", "olive", "Olive",
                                           "ivan@x.dev", std::nullopt, ProjectRole::view,
                                           ProjectInvitationStatus::pending, at, at}
                        .toMap());
    }
    auto &inbox = invitee.collaboration;
    test::runTask(inbox.loadPendingInvitationsPage(false, true));
    EXPECT_EQ(inbox.pendingInvitations().size(), 20);
    EXPECT_EQ(inbox.pendingInvitations().first().uid, "n22");
    EXPECT_TRUE(inbox.hasMorePendingInvitations());
    test::runTask(inbox.loadMorePendingInvitations());
    // A total of 23 shows that the second page was added to the first without repeating an entry
    // at the border between them.
    EXPECT_EQ(inbox.pendingInvitations().size(), 23);
    EXPECT_EQ(inbox.pendingInvitations().last().uid, "n0");
    EXPECT_FALSE(inbox.hasMorePendingInvitations());
    EXPECT_FALSE(inbox.isLoadingMorePendingInvitations());
    inbox.resetPendingInvitationsList();
    EXPECT_TRUE(inbox.pendingInvitations().isEmpty());
}

} // namespace
} // namespace orvane
