/*
 * Drives ProjectModel through its map form: documents are built as QVariantMap values, read with
 * fromMap, written with toMap and compared field by field. Reading has two levels of tolerance
 * that the cases pin down. Absent keys and some odd values fall back to defaults, while a wrong
 * kind under certain keys throws an error carrying the key. Tests that touch default dates, plan
 * expiry or the online mark create a FakeClock first, because those results depend on the current
 * time. The last test covers copyWith and the free functions for role transfer, email and role
 * names.
 */
#include "app/project/project_model.h"

#include "app/platform/backend/timestamp.h"
#include "tests/fixtures/fake_clock.h"

#include <gtest/gtest.h>

using namespace orvane;

namespace {

// Builds a document with members but neither ownerUid nor memberRoles, so a reader has to derive
// both. The string list is turned into a QVariantList, the same kind the memberUids case of the
// wrong-kinds test uses.
QVariantMap members(const QStringList &uids)
{
    return QVariantMap{{"uid", "p1"}, {"name", "Shop"}, {"memberUids", QVariant(uids).toList()}};
}

} // namespace

TEST(ProjectModelTest, LenientReadsOfOlderAndIrregularDocuments)
{
    // The clock has to exist before the first fromMap call: a document without createdAt takes the
    // current time, which is compared below to the exact millisecond.
    test::FakeClock clock;
    const ProjectModel bare = ProjectModel::fromMap(QVariantMap{{"uid", "p1"}});
    EXPECT_EQ(bare.typeId, QStringLiteral("flutter_app"));
    EXPECT_EQ(bare.ownerUid, QString());
    EXPECT_TRUE(bare.memberRoles.isEmpty());
    EXPECT_EQ(bare.roleForMember(QStringLiteral("anyone")), ProjectRole::view);
    EXPECT_EQ(bare.createdAt.toMSecsSinceEpoch(), clock.nowMs());
    EXPECT_EQ(bare.machinePlanId, QStringLiteral("free"));
    EXPECT_EQ(bare.hostingStorageGb, 5);
    EXPECT_FALSE(bare.localDiskPath.has_value());

    // With no stored owner the first member becomes owner, and the derived role map gives the
    // others edit: {"a", "b"} reads as a = owner, b = edit.
    const ProjectModel legacy = ProjectModel::fromMap(members({"a", "b"}));
    EXPECT_EQ(legacy.ownerUid, QStringLiteral("a"));
    EXPECT_EQ(legacy.memberRoles, (QVariantMap{{"a", "owner"}, {"b", "edit"}}));

    // A stored role map is used as it is and not filled in from the member list. Member a has no
    // entry yet is owner through ownerUid, and the unknown role "admin" reads as view, the least
    // access.
    QVariantMap withRoles = members({"a", "b"});
    withRoles.insert("ownerUid", "a");
    withRoles.insert("memberRoles", QVariantMap{{"b", "admin"}});
    const ProjectModel roles = ProjectModel::fromMap(withRoles);
    EXPECT_EQ(roles.roleForMember("a"), ProjectRole::owner);
    EXPECT_EQ(roles.roleForMember("b"), ProjectRole::view);
    EXPECT_TRUE(roles.isOwner("a"));

    struct CountCase {
        QVariant value;
        qint64 expected;
    };
    // Counts accept several kinds: numeric text is parsed, a fraction is cut rather than rounded
    // (2.9 gives 2), and text that is no number gives 0 instead of an error.
    for (const CountCase &c : {CountCase{"3", 3}, CountCase{2.9, 2}, CountCase{"x", 0}, CountCase{qint64(4), 4}}) {
        SCOPED_TRACE(c.value.toString().toStdString());
        EXPECT_EQ(ProjectModel::fromMap(QVariantMap{{"hostingStorageBundleCount", c.value}}).hostingStorageBundleCount,
                  c.expected);
    }
    // Storage missing from the document is derived from the bundle count: the bare document above
    // gives 5 GB with no bundles, and two bundles give 15, which fits 5 + 2 * 5.
    EXPECT_EQ(ProjectModel::fromMap(QVariantMap{{"hostingStorageBundleCount", 2}}).hostingStorageGb, 15);

    // Blanks alone count as no plan, but a plan id with other characters is kept untrimmed,
    // leading space included.
    EXPECT_EQ(ProjectModel::fromMap(QVariantMap{{"machinePlan", "   "}}).machinePlanId, QStringLiteral("free"));
    EXPECT_EQ(ProjectModel::fromMap(QVariantMap{{"machinePlan", " large"}}).machinePlanId, QStringLiteral(" large"));
    // The tier is matched without regard to case, and an unknown tier falls back to free.
    EXPECT_EQ(ProjectModel::fromMap(QVariantMap{{"supportTier", "Premium"}}).supportTier, SupportTier::premium);
    EXPECT_EQ(ProjectModel::fromMap(QVariantMap{{"supportTier", "gold"}}).supportTier, SupportTier::free);
    EXPECT_EQ(ProjectModel::fromMap(QVariantMap{{"typeId", ""}}).typeId, QStringLiteral("flutter_app"));
    // Text is not converted here: "true" leaves the flag false, and a date string leaves the
    // expiry unset. Neither throws, unlike a date string under createdAt in the next test.
    EXPECT_FALSE(ProjectModel::fromMap(QVariantMap{{"isSkillChanged", "true"}}).isSkillChanged);
    EXPECT_FALSE(ProjectModel::fromMap(QVariantMap{{"machinePlanExpiresAt", "2027-01-01"}}).machinePlanExpiresAt);
}

TEST(ProjectModelTest, WrongKindsFailNamingTheKey)
{
    struct BadCase {
        const char *key;
        QVariant value;
    };
    // Each value has a kind its key does not accept. The last two are wrong only inside the
    // container, and the error must still name the outer key, such as memberUids for the 3 in its
    // list.
    const BadCase cases[] = {
        {"name", 5},
        {"ownerUid", QVariantList{}},
        {"createdAt", "2026-01-01"},
        {"memberUids", QVariantList{"a", 3}},
        {"memberRoles", QVariantMap{{"a", 1}}},
    };
    for (const BadCase &c : cases) {
        SCOPED_TRACE(c.key);
        try {
            ProjectModel::fromMap(QVariantMap{{c.key, c.value}});
            // Reached only when fromMap returns. The failure is recorded without leaving the loop,
            // so the remaining keys are still checked.
            ADD_FAILURE() << "no error";
        } catch (const ProjectModelTypeError &e) {
            EXPECT_EQ(e.key(), QString::fromLatin1(c.key));
        }
    }
}

TEST(ProjectModelTest, WriteThenReadKeepsAllButTheOnlineMark)
{
    test::FakeClock clock;
    ProjectModel p;
    p.uid = "p1";
    p.name = "  My Shop ";
    p.description = "d";
    p.iconEmoji = "x";
    p.typeId = "web_basic";
    p.localDiskPath = "cloud://p1";
    p.ownerUid = "a";
    p.memberUids = {"a", "b"};
    p.memberRoles = {{"a", "owner"}, {"b", "view"}};
    // Both dates have a millisecond part that is not zero (123 and 456), so a round trip that kept
    // whole seconds only would fail the comparisons below.
    p.createdAt = QDateTime::fromMSecsSinceEpoch(1700000000123);
    p.updatedAt = QDateTime::fromMSecsSinceEpoch(1700000100456);
    p.isSkillChanged = true;
    p.supportTier = SupportTier::premium;
    p.deployReadyNotification = true;
    // The bundle counts and the sizes below are set independently. Two bundles alone would give 15
    // GB, so reading back 20 shows that a stored hostingStorageGb wins over the derived one.
    p.hostingStorageBundleCount = 2;
    p.gitStorageBundleCount = 3;
    p.hostingCpu = 2;
    p.hostingRamGb = 4;
    p.hostingStorageGb = 20;
    p.gitStorageGb = 4;
    p.machinePlanId = "private";
    p.machinePlanExpiresAt = clock.now().addDays(3);
    p.machineOnlineUntil = clock.now().addSecs(60);
    // Checks that the online mark is in force before writing; otherwise its absence after the
    // round trip would prove nothing.
    ASSERT_TRUE(p.isMachineOnline());

    const QVariantMap map = p.toMap();
    // The sort key is trimmed and lower-cased, while the name itself keeps its blanks and
    // capitals, as the comparison of back.name shows.
    EXPECT_EQ(map.value("nameSortKey").toString(), QStringLiteral("my shop"));
    EXPECT_FALSE(map.contains("machineOnlineUntil"));
    EXPECT_EQ(map.value("machinePlan").toString(), QStringLiteral("private"));
    // The date has to be written as a Timestamp, since fromMap rejects a plain date string under
    // this key.
    EXPECT_EQ(map.value("createdAt").metaType(), QMetaType::fromType<Timestamp>());

    const ProjectModel back = ProjectModel::fromMap(map);
    EXPECT_EQ(back.uid, p.uid);
    EXPECT_EQ(back.name, p.name);
    EXPECT_EQ(back.description, p.description);
    EXPECT_EQ(back.iconEmoji, p.iconEmoji);
    EXPECT_EQ(back.typeId, p.typeId);
    EXPECT_EQ(back.localDiskPath, p.localDiskPath);
    EXPECT_EQ(back.ownerUid, p.ownerUid);
    EXPECT_EQ(back.memberUids, p.memberUids);
    EXPECT_EQ(back.memberRoles, p.memberRoles);
    EXPECT_EQ(back.createdAt, p.createdAt);
    EXPECT_EQ(back.updatedAt, p.updatedAt);
    EXPECT_EQ(back.isSkillChanged, p.isSkillChanged);
    EXPECT_EQ(back.supportTier, p.supportTier);
    EXPECT_EQ(back.deployReadyNotification, p.deployReadyNotification);
    EXPECT_EQ(back.hostingStorageBundleCount, 2);
    EXPECT_EQ(back.gitStorageBundleCount, 3);
    EXPECT_EQ(back.hostingCpu, 2);
    EXPECT_EQ(back.hostingRamGb, 4);
    EXPECT_EQ(back.hostingStorageGb, 20);
    EXPECT_EQ(back.gitStorageGb, 4);
    EXPECT_EQ(back.machinePlanId, p.machinePlanId);
    EXPECT_EQ(back.machinePlanExpiresAt, p.machinePlanExpiresAt);
    EXPECT_FALSE(back.machineOnlineUntil.has_value());
    EXPECT_EQ(back.machinePlan().id, QStringLiteral("private"));
}

TEST(ProjectModelTest, CopiesTransfersAndEmails)
{
    test::FakeClock clock;
    ProjectModel p = ProjectModel::fromMap(members({"a"}));
    p.machinePlanExpiresAt = clock.now();
    ProjectModel::Changes changes;
    // A new expiry and the clear flag are set together on purpose: the flag wins, so the copy has
    // no expiry.
    changes.machinePlanExpiresAt = clock.now().addDays(9);
    changes.clearMachinePlanExpiresAt = true;
    changes.name = QStringLiteral("New");
    const ProjectModel copy = p.copyWith(changes);
    EXPECT_FALSE(copy.machinePlanExpiresAt.has_value());
    EXPECT_EQ(copy.name, QStringLiteral("New"));
    EXPECT_EQ(copy.uid, p.uid);
    // An empty set of changes keeps the old expiry. An unset optional means "leave alone", which
    // is why clearing needs a flag of its own.
    EXPECT_EQ(p.copyWith({}).machinePlanExpiresAt, p.machinePlanExpiresAt);

    // The arguments after the map are the new owner, then the previous one. Here b rises from view
    // to owner, a drops to edit and c is untouched.
    const QVariantMap roles{{"a", "owner"}, {"b", "view"}, {"c", "edit"}};
    EXPECT_EQ(projectMemberRolesAfterOwnershipTransfer(roles, "b", "a"),
              (QVariantMap{{"a", "edit"}, {"b", "owner"}, {"c", "edit"}}));
    // When both are the same person the result must stay owner; demoting the previous owner last
    // would leave the project with none.
    EXPECT_EQ(projectMemberRolesAfterOwnershipTransfer(roles, "a", "a").value("a").toString(), QStringLiteral("owner"));
    EXPECT_EQ(normalizeProjectEmail(QStringLiteral("  Ann@Example.COM ")), QStringLiteral("ann@example.com"));
    EXPECT_EQ(toWire(projectRoleFromString(QStringLiteral("edit"))), QStringLiteral("edit"));
    EXPECT_EQ(projectRoleFromString(QString()), ProjectRole::view);
}
