/*
 * Checks the pure parts of collaboration without a store: how invitations are read from and
 * written to maps, how a member's display profile is chosen, and which fields a join writes to the
 * project. The cases are tables of plain values, so a failure points at one rule.
 */
#include "app/platform/backend/field_value.h"
#include "app/platform/backend/timestamp.h"
#include "app/project/project_invitation_model.h"
#include "app/project/project_member_sync_helper.h"

#include "tests/fixtures/fake_clock.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(ProjectInvitationModelTest, DamagedDocumentsReadLeniently)
{
    test::FakeClock clock;
    // The complete case expects the clock's time minus 5000 ms, so this test depends on the fake
    // clock standing at 1767225600000.
    const QVariant created = QVariant::fromValue(Timestamp::fromMillisecondsSinceEpoch(1767225600000 - 5000));
    struct Case {
        const char *name;
        QVariantMap map;
        QString inviterName;
        std::optional<QString> inviteeUid;
        ProjectRole role;
        ProjectInvitationStatus status;
        bool createdNow;
    };
    // A field that is absent, of the wrong kind or an unknown word falls back instead of failing:
    // role to view, status to pending, createdAt to the current time. The weakest role is the
    // fallback, so a damaged invitation grants no more than viewing. Markup in a name comes back
    // unchanged.
    const std::vector<Case> cases{
        {"complete", {{"uid", "n1"}, {"inviterName", "<b>Olive</b>"}, {"inviteeUid", "u1"}, {"role", "owner"},
                      {"status", "accepted"}, {"createdAt", created}},
         "<b>Olive</b>", QString("u1"), ProjectRole::owner, ProjectInvitationStatus::accepted, false},
        {"empty", {}, "", std::nullopt, ProjectRole::view, ProjectInvitationStatus::pending, true},
        {"wrong kinds", {{"inviterName", 7}, {"inviteeUid", 3}, {"role", true}, {"status", 1}, {"createdAt", "yesterday"}},
         "", std::nullopt, ProjectRole::view, ProjectInvitationStatus::pending, true},
        {"unknown words", {{"role", "admin"}, {"status", "expired"}}, "", std::nullopt, ProjectRole::view,
         ProjectInvitationStatus::pending, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto v = ProjectInvitationModel::fromMap(c.map);
        EXPECT_EQ(v.inviterName, c.inviterName);
        EXPECT_EQ(v.inviteeUid, c.inviteeUid);
        EXPECT_EQ(v.role, c.role);
        EXPECT_EQ(v.status, c.status);
        EXPECT_EQ(v.createdAt.toMSecsSinceEpoch(), c.createdNow ? clock.nowMs() : clock.nowMs() - 5000);
    }
    // What toMap writes reads back the same; "inviteeUid" only when known.
    ProjectInvitationModel v = ProjectInvitationModel::fromMap(cases.front().map);
    EXPECT_EQ(ProjectInvitationModel::fromMap(v.toMap()), v);
    v.inviteeUid.reset();
    EXPECT_FALSE(v.toMap().contains("inviteeUid"));
}

TEST(ProjectMemberSyncHelperTest, ProfilesFallBackToInvitationsThenUser)
{
    ProjectInvitationModel named;
    named.inviteeUid = "u1";
    named.inviteeEmail = " ann@x.dev ";
    ProjectInvitationModel bare;
    bare.inviteeUid = "u2";
    bare.inviteeEmail = "@x.dev";
    const QList<ProjectInvitationModel> invitations{named, bare};
    using P = ProjectMemberSyncHelper::Profile;
    struct Case {
        const char *name;
        QString id;
        std::optional<QVariantMap> provider;
        P expected;
    };
    const std::vector<Case> cases{
        {"profile name", "u1", QVariantMap{{"displayName", " Ann "}, {"email", " a@b "}}, P{"Ann", "a@b"}},
        {"invitation e-mail", "u1", QVariantMap{{"displayName", " "}}, P{"ann", "ann@x.dev"}},
        {"nothing before @", "u2", std::nullopt, P{"User", "@x.dev"}},
        {"no invitation", "u3", QVariantMap{{"email", "c@d"}}, P{"User", "c@d"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ProjectMemberSyncHelper::profileForMember(invitations, c.id, c.provider), c.expected);
    }
}

TEST(ProjectMemberSyncHelperTest, JoinUpdateCarriesExactlyWhatTheInvitationGrants)
{
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1767225600000, Qt::UTC);
    const QVariantMap edit =
        ProjectInvitationJoinHelper::projectJoinUpdateData(false, "olive", "n1", ProjectRole::edit, "ivan", now);
    // QVariantMap keeps its keys sorted, so the expected list is alphabetical. Comparing the whole
    // list also catches an extra field, which a check of single keys would miss.
    EXPECT_EQ(QStringList(edit.keys()), (QStringList{"joinInvitationId", "memberRoles.ivan", "memberUids",
                                                    "pendingInviteeUids", "updatedAt"}));
    EXPECT_EQ(edit.value("memberRoles.ivan"), "edit");
    const QVariantMap owner =
        ProjectInvitationJoinHelper::projectJoinUpdateData(true, " olive ", "n1", ProjectRole::owner, "ivan", now);
    // With the first argument true the member list is left out of the update. An owner invitation
    // also moves ownerUid to the joiner and turns the previous owner into an editor.
    EXPECT_FALSE(owner.contains("memberUids"));
    EXPECT_EQ(owner.value("ownerUid"), "ivan");
    // The uid was passed as " olive " with spaces, so it has to be trimmed before it becomes part
    // of the field path.
    EXPECT_EQ(owner.value("memberRoles.olive"), "edit");
    const QVariantMap self =
        ProjectInvitationJoinHelper::projectJoinUpdateData(false, "ivan", "n1", ProjectRole::owner, "ivan", now);
    EXPECT_FALSE(self.contains("memberRoles.olive"));
}

} // namespace
} // namespace orvane
