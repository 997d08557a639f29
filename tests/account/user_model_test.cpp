/*
 * Checks how a user record is read from a stored document and written out again. Tests mostly
 * build a map with `documentWith`, read it through `readDocument` at a fixed time and compare the
 * fields. A record leaves in two forms: `toFirestoreMap` omits what the server owns, while
 * `toMap(true)` gives the local copy that `fromMap` reads back when its second argument is true.
 * Numbers are read leniently, whereas a wrong type for a role, uid or date throws.
 */
#include "app/account/user_model.h"
#include "app/core/errors.h"
#include "app/platform/backend/field_value.h"
#include "app/platform/backend/timestamp.h"
#include "tests/fixtures/fake_auth_client.h"

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// Passed in as the current time, so dates that default to now can be compared exactly.
const QDateTime kNow = QDateTime::fromString(QStringLiteral("2026-03-01T10:00:00Z"), Qt::ISODate);

// The uid equals the one in `documentWith`, so account and document describe the same user. The
// verified flag is set here because a later test expects it to carry over.
AuthUser googleUser()
{
    AuthUser user = FakeAuthClient::sampleUser(QStringLiteral("u1"));
    user.emailVerified = true;
    return user;
}

// Extra keys replace the defaults whole and are not merged: a test that passes `userProvider` has
// to repeat the uid and display name.
QVariantMap documentWith(QVariantMap extra)
{
    QVariantMap doc{{"userProvider", QVariantMap{{"uid", "u1"}, {"displayName", "Ada"}}}};
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        doc.insert(it.key(), it.value());
    return doc;
}

UserModel readDocument(const QVariantMap &doc, std::optional<AuthUser> auth = googleUser())
{
    return UserModel::fromMap(auth, false, doc, kNow, std::nullopt);
}

} // namespace

// Matching ignores case but not spaces, so `SALESMANAGER` is recognised while ` admin` falls back
// to member. Unknown and absent roles also become member, the role without special rights.
TEST(UserModelTest, RolesReadCaseInsensitivelyButNotTrimmed)
{
    const struct {
        QVariant stored;
        UserRole role;
    } cases[] = {
        {"SuperAdmin", UserRole::superAdmin}, {" admin", UserRole::member}, {"SALESMANAGER", UserRole::salesManager},
        {"sales", UserRole::sales},           {QVariant(), UserRole::member}, {"owner", UserRole::member},
    };
    for (const auto &c : cases) {
        QVariantMap doc = documentWith({});
        // An invalid QVariant stands for a document without the key, so nothing is inserted.
        if (c.stored.isValid())
            doc.insert("userRole", c.stored);
        EXPECT_EQ(readDocument(doc).userRole, c.role) << c.stored.toString().toStdString();
    }
    // A role that is not text makes the record unreadable.
    EXPECT_THROW(readDocument(documentWith({{"userRole", 3}})), OrvaneError);
}

// For a signed-in Google user a stored `guest` is overruled, yet a stored ` apple ` is trimmed and
// wins over the account's own provider. With neither an account nor a stored value the result is
// `guest`.
TEST(UserModelTest, ProviderResolution)
{
    AuthUser anonymous = googleUser();
    anonymous.isAnonymous = true;
    AuthUser appleAndGoogle = googleUser();
    appleAndGoogle.providerIds = {"password", "google.com"};
    EXPECT_EQ(UserModel::resolveProvider(googleUser(), QString("guest")), "google");
    EXPECT_EQ(UserModel::resolveProvider(appleAndGoogle, std::nullopt), "google");
    EXPECT_EQ(UserModel::resolveProvider(anonymous, QString("guest")), "guest");
    EXPECT_EQ(UserModel::resolveProvider(googleUser(), QString(" apple ")), "apple");
    EXPECT_EQ(UserModel::resolveProvider(std::nullopt, std::nullopt), "guest");
}

// Numbers may arrive as text, and the new nested maps are mixed with older top-level keys to show
// which one wins.
TEST(UserModelTest, LenientNumbersAndProfileFallbacks)
{
    const UserModel user = readDocument(documentWith({
        {"tokenBalance", "120"},
        {"aiModelDiscountPercent", 12.9},
        {"marketplaceEarningsUsd", "3.5"},
        {"profile", QVariantMap{{"complete", false}, {"companyName", "  Acme  "}}},
        {"profileComplete", true},
        {"city", "Legacy City"},
        {"sales", QVariantMap{{"monthKey", "2026-02"}, {"monthDailyVolumeUsd", QVariantMap{{"01", "2.5"}, {"02", "x"}}}}},
        {"salesMonthKey", "2025-01"},
    }));
    EXPECT_EQ(user.tokenBalance, 120);
    // 12.9 becomes 12: the fraction is cut off, not rounded to 13.
    EXPECT_EQ(user.aiModelDiscountPercent, 12);
    EXPECT_DOUBLE_EQ(user.marketplaceEarningsUsd, 3.5);
    EXPECT_FALSE(user.complete); // "profile" has the key, the legacy flag is not read
    EXPECT_EQ(user.companyName, QString("Acme"));
    // `profile` has no city, so the top-level value is used. The fallback works key by key, not
    // for the map as a whole.
    EXPECT_EQ(user.city, QString("Legacy City"));
    // The nested `sales` month wins over the top-level `salesMonthKey`.
    EXPECT_EQ(user.monthKey, QString("2026-02"));
    // Day `02` holds text that is no number and is dropped, not counted as 0; the good day beside
    // it stays.
    EXPECT_EQ(user.monthDailyVolumeUsd, (QMap<QString, double>{{"01", 2.5}}));
    // The document has no commission, so this is the default.
    EXPECT_EQ(user.repCommissionPercent, 5);
    EXPECT_EQ(readDocument(documentWith({{"tokenBalance", "lots"}})).tokenBalance, 0);
    EXPECT_TRUE(readDocument(documentWith({{"profileComplete", true}})).complete);
}

TEST(UserModelTest, ContactEmailIsNormalisedAndRelayAddressesDropped)
{
    const UserModel user = readDocument(documentWith(
        {{"userProvider", QVariantMap{{"uid", "u1"}, {"displayName", "Ada"}, {"email", "  Ada@Example.COM "}}}}));
    EXPECT_EQ(user.userProvider->email, QString("ada@example.com"));
    EXPECT_TRUE(user.userProvider->emailVerified); // the auth user's flag

    // Both the document and the account hold a relay address, so falling back from one to the
    // other cannot supply an email. Without an address the verified flag must be false, although
    // both sources say true.
    const UserModel relay = readDocument(documentWith({{"userProvider", QVariantMap{{"uid", "u1"},
                                                                                    {"displayName", "Ada"},
                                                                                    {"email", "x@privaterelay.appleid.com"},
                                                                                    {"emailVerified", true}}}}),
                                         [] {
                                             AuthUser auth = googleUser();
                                             auth.email = "y@privaterelay.appleid.com";
                                             return auth;
                                         }());
    EXPECT_FALSE(relay.userProvider->email.has_value());
    EXPECT_FALSE(relay.userProvider->emailVerified);
}

TEST(UserModelTest, ClientWritesCarryOnlyClientOwnedFields)
{
    // The server-owned fields are given real values here, so their absence from the written map
    // shows that they were left out and not merely unset.
    UserModel user = readDocument(documentWith({{"userRole", "admin"},
                                                {"tokenBalance", 500},
                                                {"aiModelDiscountPercent", 20},
                                                {"aiAccessExpiresAt", "2027-01-01T00:00:00Z"},
                                                {"isBanned", true},
                                                {"personalCursorApiKey", " key_live_123 "},
                                                {"sales", QVariantMap{{"referralCode", "R1"}}},
                                                {"sessionId", " s-1 "}}));
    // Makes sure the key was read, and trimmed, before the checks that it is not passed on.
    // Without it those checks would pass on an empty field.
    ASSERT_EQ(user.personalCursorApiKey, QString("key_live_123"));
    const QVariantMap written = user.toFirestoreMap();
    for (const char *serverOwned : {"userRole", "tokenBalance", "marketplaceEarningsUsd", "aiAccessExpiresAt",
                                    "aiModelDiscountPercent", "isBanned", "personalCursorApiKey", "sales"})
        EXPECT_FALSE(written.contains(serverOwned)) << serverOwned;
    EXPECT_EQ(written.value("sessionId").toString(), "s-1");
    // The document has no creation date, but the write still carries one, as a Timestamp and not
    // as text.
    EXPECT_TRUE(written.value("createdAt").canConvert<Timestamp>());
    // The old top-level keys are written as FieldValue objects and not as plain profile values.
    for (const char *legacy : {"companyName", "city", "country", "jobTitle", "profileComplete"})
        EXPECT_TRUE(written.value(legacy).canConvert<FieldValue>()) << legacy;

    // The key never leaves memory through the local copy or the text form.
    EXPECT_FALSE(user.toMap(true).contains("personalCursorApiKey"));
    EXPECT_FALSE(user.toString().contains("key_live_123"));
    // Staff views never hold another user's key.
    EXPECT_FALSE(UserModel::fromDirectoryMap(documentWith({{"personalCursorApiKey", "k"}}), kNow)
                     .personalCursorApiKey.has_value());
}

TEST(UserModelTest, LocalFormRoundTripsAndRejectsWrongTypes)
{
    UserModel user = readDocument(documentWith({{"userRole", "dev"}, {"isBanned", true}}));
    // A blank session id counts as none, so the local map leaves the key out.
    user.sessionId = QString(" ");
    const QVariantMap local = user.toMap(true);
    EXPECT_FALSE(local.contains("sessionId"));
    EXPECT_EQ(local.value("createdAt").toString(), "2026-03-01T10:00:00.000Z");
    // Read back without an account and with a clock one day later. A `createdAt` still equal to
    // `kNow` must therefore come from the map and not from the default.
    const UserModel back = UserModel::fromMap(std::nullopt, true, local, kNow.addDays(1), std::nullopt);
    EXPECT_EQ(back.userRole, UserRole::dev);
    EXPECT_TRUE(back.isBanned);
    EXPECT_EQ(back.createdAt, kNow);
    EXPECT_EQ(back.userProvider->uid, "u1");

    // The bad maps for date and uid start as copies of the good one, so the single changed value
    // is what makes reading fail.
    QVariantMap badDate = local;
    badDate["updatedAt"] = "yesterday";
    EXPECT_THROW(UserModel::fromMap(std::nullopt, true, badDate, kNow, std::nullopt), OrvaneError);
    QVariantMap badUid = local;
    // `toMap` returns a copy, so the changed identity has to be put back into the outer map.
    QVariantMap provider = badUid["userProvider"].toMap();
    provider["uid"] = 42;
    badUid["userProvider"] = provider;
    EXPECT_THROW(UserModel::fromMap(std::nullopt, true, badUid, kNow, std::nullopt), OrvaneError);
    EXPECT_THROW(UserModel::fromMap(std::nullopt, true, QVariantMap{{"provider", "google"}}, kNow, std::nullopt),
                 OrvaneError);
}

// The identity map alone is not enough: a uid of two spaces is treated like a missing one.
TEST(UserModelTest, HasFirestoreProfileNeedsAnIdentityWithUid)
{
    EXPECT_FALSE(UserModel::hasFirestoreProfile(std::nullopt));
    EXPECT_FALSE(UserModel::hasFirestoreProfile(QVariantMap()));
    EXPECT_FALSE(UserModel::hasFirestoreProfile(QVariantMap{{"userProvider", QVariantMap{{"uid", "  "}}}}));
    EXPECT_TRUE(UserModel::hasFirestoreProfile(QVariantMap{{"userProvider", QVariantMap{{"uid", "u1"}}}}));
}
