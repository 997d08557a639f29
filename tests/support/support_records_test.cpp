/*
 * Pins how ticket and message records are read from and written to store maps, together with the
 * sender labels and prices shown to users. ticketDocument() and messageDocument() give a small map
 * that fromMap() accepts, and a test lays its own keys over it. Reading is mostly forgiving and
 * falls back to defaults, but a missing or mistyped timestamp, or an attachment that is no map,
 * throws OrvaneError. Writing leaves some keys out, so the tests compare whole key lists.
 */
#include "app/billing/billing_period.h"
#include "app/core/errors.h"
#include "app/support/support_message_model.h"
#include "app/support/support_ticket_model.h"

#include <gtest/gtest.h>

using namespace orvane;

namespace {

// The last three digits are finer than a millisecond, so any rounding on the way through a map
// would show.
const Timestamp kCreated = Timestamp::fromMicrosecondsSinceEpoch(1'700'000'000'123'456);
const Timestamp kUpdated = Timestamp::fromMicrosecondsSinceEpoch(1'700'000'100'000'001);

QVariantMap ticketDocument(QVariantMap extra = {})
{
    QVariantMap map{{"uid", "t1"}, {"createdAt", QVariant(kCreated)}, {"updatedAt", QVariant(kUpdated)}};
    // An extra key replaces the default of the same name, as insert() overwrites.
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

QVariantMap messageDocument(QVariantMap extra = {})
{
    QVariantMap map{{"uid", "m1"}, {"createdAt", QVariant(kCreated)}};
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

} // namespace

TEST(SupportTicketRecord, StatusAndTierReadLenientlyIgnoringCase)
{
    // Case is ignored and the underscore may be left out, so three spellings give inProgress. An
    // unknown word, a null and a number all read as open.
    const struct {
        QVariant stored;
        SupportTicketStatus expected;
    } statuses[] = {
        {"InProgress", SupportTicketStatus::inProgress}, {"in_progress", SupportTicketStatus::inProgress},
        {"inprogress", SupportTicketStatus::inProgress}, {"RESOLVED", SupportTicketStatus::resolved},
        {"closed", SupportTicketStatus::closed},         {"pending", SupportTicketStatus::open},
        {QVariant(), SupportTicketStatus::open},         {7, SupportTicketStatus::open},
    };
    for (const auto &c : statuses)
        EXPECT_EQ(SupportTicketModel::fromMap(ticketDocument({{"status", c.stored}})).status, c.expected)
            << c.stored.toString().toStdString();

    EXPECT_EQ(SupportTicketModel::fromMap(ticketDocument({{"tier", "Premium"}})).tier, SupportTier::premium);
    // A ticket without a tier is free, and one without a subject gets a stock title.
    EXPECT_EQ(SupportTicketModel::fromMap(ticketDocument()).tier, SupportTier::free);
    EXPECT_EQ(SupportTicketModel::fromMap(ticketDocument()).subject, QStringLiteral("Support request"));
}

TEST(SupportTicketRecord, CountersReadByTheLenientIntegerReader)
{
    // A fraction is cut, not rounded, so 3.9 gives 3, and digits in a string are read as a number.
    // Other text, a null and a list give 0.
    const struct {
        QVariant stored;
        qint64 expected;
    } cases[] = {{3.9, 3}, {"7", 7}, {"x", 0}, {QVariant(), 0}, {qint64(12), 12}, {QVariantList{1}, 0}};
    for (const auto &c : cases) {
        const auto ticket = SupportTicketModel::fromMap(ticketDocument({{"unreadCount", c.stored},
                                                                        {"ownerUnreadCount", c.stored}}));
        EXPECT_EQ(ticket.unreadCount, c.expected) << c.stored.toString().toStdString();
        EXPECT_EQ(ticket.ownerUnreadCount, c.expected);
    }
}

TEST(SupportTicketRecord, WithoutBothStoreTimestampsItCannotBeRead)
{
    for (const QString key : {"createdAt", "updatedAt"}) {
        // The document starts whole again for each key, so a single timestamp is at fault each
        // time.
        QVariantMap document = ticketDocument();
        // A date written as text is refused just like a missing one: only the store's own
        // timestamp type counts.
        document.insert(key, "2024-01-01T00:00:00Z");
        EXPECT_THROW(SupportTicketModel::fromMap(document), OrvaneError) << key.toStdString();
        document.remove(key);
        EXPECT_THROW(SupportTicketModel::fromMap(document), OrvaneError);
    }
}

TEST(SupportTicketRecord, WriterLeavesOutTheIdLockAndAbsentLastMessage)
{
    auto ticket = SupportTicketModel::fromMap(ticketDocument(
        {{"projectId", "p"}, {"supportLockUid", "dev"}, {"supportLockDisplayName", "Dev"}, {"unreadCount", 2}}));
    QVariantMap written = ticket.toMap();
    // QMap returns its keys sorted, so the expected list is alphabetical. Keys that the source
    // lacked, such as "ownerUid", are written all the same.
    EXPECT_EQ(written.keys(), (QStringList{"createdAt", "ownerUid", "ownerUnreadCount", "projectId", "projectName",
                                           "status", "subject", "tier", "unreadCount", "updatedAt"}));
    EXPECT_EQ(written.value("createdAt").value<Timestamp>(), kCreated);
    // Once set, the last message is written too, so the comparison further down covers these
    // fields as well.
    ticket.lastMessagePreview = QStringLiteral("hi");
    ticket.lastMessageAt = kUpdated;
    written = ticket.toMap();
    EXPECT_EQ(written.value("lastMessagePreview"), QVariant("hi"));
    // What it writes reads back as the same ticket, less what it never writes.
    written.insert("uid", "t1");
    auto reread = SupportTicketModel::fromMap(written);
    // The writer drops the lock, so the original has to lose it before the two can be equal.
    ticket.supportLockUid.reset();
    ticket.supportLockDisplayName.reset();
    EXPECT_EQ(reread, ticket);
}

TEST(SupportTicketRecord, ClearingTheLockWinsOverANewHolder)
{
    const auto ticket = SupportTicketModel::fromMap(ticketDocument({{"supportLockUid", "a"}}));
    SupportTicketModel::Changes changes;
    // A new holder and the clearing flag are set together, and the flag decides.
    changes.supportLockUid = QStringLiteral("b");
    changes.clearSupportLock = true;
    changes.unreadCount = 4;
    const auto copy = ticket.copyWith(changes);
    EXPECT_FALSE(copy.supportLockUid.has_value());
    // The rest of the change still applies, and the id is carried over.
    EXPECT_EQ(copy.unreadCount, 4);
    EXPECT_EQ(copy.id, ticket.id);
}

TEST(SupportMessageRecord, ReadsFlagsAndTasksStrictly)
{
    const auto message = SupportMessageModel::fromMap(messageDocument(
        {{"isStaff", "true"},
         {"staffTasks", QVariantList{" a ", "", QVariant(), 5}},
         {"staffOnly", "yes"},
         {"deployOrderPaid", false},
         {"systemKind", "deploy_order_paid"}}));
    // A flag must be a real boolean: the string "true" leaves isStaff false, and "yes" leaves
    // staffOnly unset instead of false.
    EXPECT_FALSE(message.isStaff);
    // Entries are trimmed, the blank and the null are dropped, and the number 5 becomes text.
    EXPECT_EQ(message.staffTasks, (QStringList{"a", "5"}));
    EXPECT_EQ(message.staffOnly, std::nullopt);
    EXPECT_EQ(message.deployOrderPaid, std::optional<bool>(false));
    // The system kind alone makes this a briefing, although the paid flag is false.
    EXPECT_TRUE(message.isDeployOrderPaidBriefing());
    EXPECT_EQ(message.senderName, QStringLiteral("User"));
}

TEST(SupportMessageRecord, AttachmentEntriesMustBeMaps)
{
    const auto message = SupportMessageModel::fromMap(
        messageDocument({{"attachments", QVariantList{QVariantMap{{"id", "a"}, {"sizeBytes", "12"}}}}}));
    ASSERT_EQ(message.attachments.size(), 1);
    // A missing type falls back to the general binary one, while the size is read from the digits
    // in a string.
    EXPECT_EQ(message.attachments[0].mimeType, QStringLiteral("application/octet-stream"));
    EXPECT_EQ(message.attachments[0].sizeBytes, 12);
    // A single entry that is no map fails the whole message; it is not skipped.
    EXPECT_THROW(SupportMessageModel::fromMap(messageDocument({{"attachments", QVariantList{"x"}}})), OrvaneError);
    // This map has no "createdAt", which a message needs as much as a ticket does.
    EXPECT_THROW(SupportMessageModel::fromMap(QVariantMap{{"uid", "m"}}), OrvaneError);
}

TEST(SupportMessageRecord, WriterLeavesOutEmptyOptionalKeys)
{
    SupportMessageModel message;
    message.ticketId = QStringLiteral("t");
    message.createdAt = kCreated;
    // "staffOnly" is always written: the customer lists its messages by it.
    EXPECT_EQ(message.toMap().keys(),
              (QStringList{"body", "createdAt", "isStaff", "senderName", "senderUid", "staffOnly", "ticketId"}));
    // The flag was never set on the model, and it is stored as false.
    EXPECT_EQ(message.toMap().value("staffOnly"), false);
    // One attachment, even a blank one, is enough for its key to appear, whereas an empty system
    // kind counts as absent.
    message.attachments.append(MessageAttachmentModel{});
    message.systemKind = QString();
    EXPECT_TRUE(message.toMap().contains("attachments"));
    EXPECT_FALSE(message.toMap().contains("systemKind"));
}

TEST(SupportMessageRecord, SenderLabels)
{
    SupportMessageModel staff;
    staff.isStaff = true;
    staff.senderName = QStringLiteral("  ");
    SupportMessageModel named = staff;
    named.senderName = QStringLiteral(" Ana ");
    SupportMessageModel customer;
    customer.senderName = QString();
    // With true, a staff message shows its sender's trimmed name, and a blank name becomes
    // "Support". With false, the name is withheld even when there is one. A customer without a
    // name reads as "User".
    EXPECT_EQ(SupportMessageDisplayHelper::senderLabel(true, staff), QStringLiteral("Support"));
    EXPECT_EQ(SupportMessageDisplayHelper::senderLabel(true, named), QStringLiteral("Ana"));
    EXPECT_EQ(SupportMessageDisplayHelper::senderLabel(false, named), QStringLiteral("Support"));
    EXPECT_EQ(SupportMessageDisplayHelper::senderLabel(false, customer), QStringLiteral("User"));
}

TEST(BillingPrices, FormatAndMonthlyDisplay)
{
    // Whole amounts lose the cents and others keep two digits. The minus sign follows the dollar
    // sign, and thousands are not grouped.
    EXPECT_EQ(BillingConstantsHelper::formatUsd(80), QStringLiteral("$80"));
    EXPECT_EQ(BillingConstantsHelper::formatUsd(70.4), QStringLiteral("$70.40"));
    EXPECT_EQ(BillingConstantsHelper::formatUsd(-5.5), QStringLiteral("$-5.50"));
    EXPECT_EQ(BillingConstantsHelper::formatUsd(1234567), QStringLiteral("$1234567"));
    // Yearly billing takes 12 percent off: 80 × 0.88 = 70.4. Comparing the formatted text keeps
    // floating-point rounding out of the check.
    EXPECT_EQ(BillingConstantsHelper::formatUsd(
                  BillingConstantsHelper::displayMonthlyUsd(BillingPeriod::yearly, 80)),
              QStringLiteral("$70.40"));
    EXPECT_EQ(BillingConstantsHelper::displayMonthlyUsd(BillingPeriod::monthly, 80), 80.0);
}
