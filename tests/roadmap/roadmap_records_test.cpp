/*
 * Checks how roadmap records are read from and written to stored maps, and how the form and
 * attachment helpers turn user input into storable values. Reading is lenient: an odd or missing
 * value becomes a default instead of an error, which the tests pin down through tables of stored
 * values and expected results. Writing is checked by reading a map back. The tests need no
 * controller or widget, only a fake clock where a default is the current time.
 */
#include "app/platform/backend/timestamp.h"
#include "app/roadmap/changelog_entry_model.h"
#include "app/roadmap/roadmap_attachment_helper.h"
#include "app/roadmap/roadmap_body_form_helper.h"
#include "app/roadmap/roadmap_comment_model.h"
#include "app/roadmap/roadmap_item_model.h"
#include "tests/fixtures/fake_clock.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

QVariant stamp(qint64 ms) { return QVariant::fromValue(Timestamp::fromMillisecondsSinceEpoch(ms)); }

// Only a name and a size are set and no file exists behind them, so the limit checks must work
// from the recorded size.
ChatPendingAttachmentModel pendingOfSize(const QString &name, qint64 size)
{
    ChatPendingAttachmentModel attachment;
    attachment.id = name;
    attachment.fileName = name;
    attachment.sizeBytes = size;
    return attachment;
}

// The limits count in units of 1024 x 1024 bytes, although the messages call them MB.
constexpr qint64 kMiB = 1024 * 1024;

} // namespace

TEST(RoadmapRecordsTest, StoredStatusesAndTypesReadLeniently)
{
    // Letter case is ignored, and "done" and "shipped" are read as completed. An unknown or absent
    // status counts as under review, so no item drops off the board for its status.
    const struct {
        QVariant stored;
        RoadmapItemStatus status;
    } statuses[] = {
        {"planned", RoadmapItemStatus::planned},       {"IN_PROGRESS", RoadmapItemStatus::inProgress},
        {"Done", RoadmapItemStatus::completed},        {"SHIPPED", RoadmapItemStatus::completed},
        {"completed", RoadmapItemStatus::completed},   {"under_review", RoadmapItemStatus::underReview},
        {"later", RoadmapItemStatus::underReview},     {QVariant(), RoadmapItemStatus::underReview},
    };
    for (const auto &row : statuses) {
        QVariantMap map;
        // The invalid variant stands for an absent key, so nothing is inserted for it.
        if (row.stored.isValid())
            map.insert("status", row.stored);
        EXPECT_EQ(RoadmapItemModel::fromMap(map).status, row.status) << row.stored.toString().toStdString();
    }
    EXPECT_EQ(RoadmapItemModel::fromMap({{"type", "BUG"}}).type, RoadmapItemType::bug);
    EXPECT_EQ(RoadmapItemModel::fromMap({{"type", "idea"}}).type, RoadmapItemType::feature);
    EXPECT_EQ(changelogEntryKindFromString(QStringLiteral("Announcement")), ChangelogEntryKind::announcement);
    EXPECT_EQ(changelogEntryKindFromString(QStringLiteral("bug")), ChangelogEntryKind::bug);
    // As with items, a missing kind falls back to feature.
    EXPECT_EQ(changelogEntryKindFromString(std::nullopt), ChangelogEntryKind::feature);
}

TEST(RoadmapRecordsTest, AnItemReadsItsDefaultsAndSkipsWhatItCannotUse)
{
    // The clock stands still, so a date that defaults to now can be compared exactly.
    FakeClock clock;
    const RoadmapItemModel bare = RoadmapItemModel::fromMap({{"uid", "i1"}, {"voterUids", QVariantList{"a", "b", 3}}});
    EXPECT_EQ(bare.uid, QStringLiteral("i1"));
    EXPECT_EQ(bare.authorDisplayName, QStringLiteral("Member"));
    // No count is stored, so it comes from the three voters. The number 3 among them is turned
    // into the text "3" and not dropped.
    EXPECT_EQ(bare.voteCount, 3);
    EXPECT_EQ(bare.voterUids, QStringList({"a", "b", "3"}));
    EXPECT_EQ(bare.createdAt, clock.now());
    EXPECT_FALSE(bare.reopenedAt.has_value());

    const RoadmapItemModel odd = RoadmapItemModel::fromMap(
        {{"title", 42},
         {"authorDisplayName", ""},
         {"voteCount", " 7 "},
         {"authorUnreadCount", "0x10"},
         {"voterUids", "a"},
         {"createdAt", "2026-01-01"},
         {"reopenedAt", stamp(5000)},
         {"attachments", QVariantList{QVariantMap{{"id", "f1"}, {"fileName", "a.png"}, {"sizeBytes", "2048"}},
                                      QVariantMap{{"fileName", "no id"}}, QVariantMap{{"id", ""}}, "not a map",
                                      QVariantMap{{"id", "f2"}, {"sizeBytes", 2048.0}}}}});
    EXPECT_EQ(odd.title, QStringLiteral("42"));
    // An empty name that was stored is kept; "Member" stands in only when the key is absent.
    EXPECT_EQ(odd.authorDisplayName, QString());
    // Counts stored as text are parsed, with outer spaces ignored and a 0x prefix read as
    // hexadecimal, so "0x10" is 16.
    EXPECT_EQ(odd.voteCount, 7);
    EXPECT_EQ(odd.authorUnreadCount, 16);
    // A bare string is not taken as a list of one voter.
    EXPECT_TRUE(odd.voterUids.isEmpty());
    // A date stored as text is not a timestamp, so the current time is used instead.
    EXPECT_EQ(odd.createdAt, clock.now());
    EXPECT_EQ(odd.reopenedAt, QDateTime::fromMSecsSinceEpoch(5000, Qt::UTC));
    // Of five entries only f1 and f2 survive. Those with no id, with an empty id, or that are no
    // map at all are skipped without failing the item.
    ASSERT_EQ(odd.attachments.size(), 2);
    EXPECT_EQ(odd.attachments.at(0).sizeBytes, 2048);
    EXPECT_EQ(odd.attachments.at(0).mimeType, QStringLiteral("application/octet-stream"));
    // A size given as text is parsed, but one given as a floating-point number reads as zero.
    EXPECT_EQ(odd.attachments.at(1).sizeBytes, 0);
    // A count that cannot be parsed is treated like a missing one and taken from the single voter.
    EXPECT_EQ(RoadmapItemModel::fromMap({{"voteCount", "seven"}, {"voterUids", QVariantList{"a"}}}).voteCount, 1);
}

TEST(RoadmapRecordsTest, AnItemWritesItsKeysInOrderAndReadsBackTheSame)
{
    RoadmapItemModel item;
    item.uid = "i1";
    item.title = "Dark mode";
    item.type = RoadmapItemType::bug;
    item.status = RoadmapItemStatus::inProgress;
    item.authorUid = "u1";
    item.voteCount = 2;
    item.voterUids = {"u1", "u2"};
    item.createdAt = QDateTime::fromMSecsSinceEpoch(1000, Qt::UTC);
    item.updatedAt = QDateTime::fromMSecsSinceEpoch(2000, Qt::UTC);
    item.reopenedByUid = "u2";
    const QVariantMap map = item.toMap();
    // The uid is not part of the written map, which is why it is put back below before reading.
    // Optional fields that are unset leave out their key altogether.
    EXPECT_FALSE(map.contains("uid"));
    EXPECT_FALSE(map.contains("authorPhotoUrl"));
    EXPECT_FALSE(map.contains("reopenedAt"));
    EXPECT_EQ(map.value("status"), QStringLiteral("in_progress"));
    EXPECT_EQ(map.value("createdAt").value<Timestamp>(), Timestamp::fromMillisecondsSinceEpoch(1000));
    QVariantMap read = map;
    read.insert("uid", "i1");
    const RoadmapItemModel back = RoadmapItemModel::fromMap(read);
    EXPECT_EQ(back.toMap(), map);
    EXPECT_TRUE(back.hasVoted("u2"));
    // An empty uid, as when nobody is signed in, never counts as a voter.
    EXPECT_FALSE(back.hasVoted(""));
}

TEST(RoadmapRecordsTest, TheReopenNoticeNeedsWorkInProgressAndANamedReopener)
{
    RoadmapItemModel item;
    item.status = RoadmapItemStatus::inProgress;
    item.reopenedByUid = "u2";
    item.reopenedByDisplayName = "  ";
    // A uid alone is not enough: a name of only spaces suppresses the notice.
    EXPECT_FALSE(item.hasReopenFromCompletedNotice());
    item.reopenedByDisplayName = "Bo";
    item.reopenedAt = QDateTime::fromMSecsSinceEpoch(1, Qt::UTC);
    EXPECT_TRUE(item.hasReopenFromCompletedNotice());
    item.status = RoadmapItemStatus::completed;
    EXPECT_FALSE(item.hasReopenFromCompletedNotice());

    RoadmapItemModel::Changes changes;
    changes.status = RoadmapItemStatus::planned;
    changes.reopenedByUid = "ignored";
    // Clearing wins over a value given in the same change, so the uid set above is dropped
    // together with the stored name and time.
    changes.clearReopenNotice = true;
    const RoadmapItemModel planned = item.copyWith(changes);
    EXPECT_EQ(planned.status, RoadmapItemStatus::planned);
    EXPECT_FALSE(planned.reopenedByUid || planned.reopenedByDisplayName || planned.reopenedAt);

    EXPECT_EQ(roadmapReopenedFromCompletedLabel(QStringLiteral(" Bo ")),
              QStringLiteral("Was completed — back in progress after Bo reported an issue"));
    // A blank name falls back to "A user", so the sentence still reads.
    EXPECT_EQ(roadmapReopenedFromCompletedLabel(QStringLiteral("  ")),
              QStringLiteral("Was completed — back in progress after A user reported an issue"));
}

TEST(RoadmapRecordsTest, CommentsAndNotesReadTheirDefaults)
{
    FakeClock clock;
    const RoadmapCommentModel comment = RoadmapCommentModel::fromMap({{"uid", "c1"}, {"body", true}});
    EXPECT_EQ(comment.authorDisplayName, QStringLiteral("Member"));
    EXPECT_EQ(comment.body, QStringLiteral("true"));
    EXPECT_EQ(comment.createdAt, clock.now());
    // QVariantMap returns its keys sorted, so the list is alphabetical, and the uid is missing
    // from it as it is for items.
    EXPECT_EQ(comment.toMap().keys(), QStringList({"authorDisplayName", "authorUid", "body", "createdAt"}));

    const ChangelogEntryModel note = ChangelogEntryModel::fromMap({{"uid", "n1"}, {"kind", "bug"}});
    EXPECT_EQ(note.kind, ChangelogEntryKind::bug);
    EXPECT_EQ(note.publishedAt, clock.now());
    EXPECT_FALSE(note.authorUid.has_value());
}

TEST(RoadmapBodyFormTest, SectionsComposeAndParseBack)
{
    // Answers are trimmed and a blank one loses its heading too, so the second section vanishes
    // and a single blank line separates the others.
    EXPECT_EQ(RoadmapBodyFormHelper::compose({{"Problem", " x "}, {"Proposed solution", ""}, {"Why it matters", "y"}}),
              QStringLiteral("### Problem\nx\n\n### Why it matters\ny"));
    EXPECT_EQ(RoadmapBodyFormHelper::compose({{"Problem", "  "}}), QString());

    const QList<RoadmapBodySection> sections{{"What happened", "It broke"}, {"Steps to reproduce", "1. Open\n2. Click"}};
    // The round trip is exact because these bodies are neither blank nor padded; composing would
    // change them otherwise.
    EXPECT_EQ(RoadmapBodyFormHelper::parse(RoadmapBodyFormHelper::compose(sections)), sections);

    // Text without a usable section goes whole under "Details". That covers plain words, hashes
    // with no space after them, and headings that have no body. Once a section is found, words
    // before the first heading are left out.
    const struct {
        const char *text;
        QList<RoadmapBodySection> sections;
    } cases[] = {
        {"  ", {}},
        {"just words", {{"Details", "just words"}}},
        {"###Problem\nno space", {{"Details", "###Problem\nno space"}}},
        {"### A\n\n### B\n", {{"Details", "### A\n\n### B"}}},
        {"intro\n### A\nbody a\n###  B \nbody b", {{"A", "body a"}, {"B", "body b"}}},
    };
    for (const auto &row : cases)
        EXPECT_EQ(RoadmapBodyFormHelper::parse(QString::fromUtf8(row.text)), row.sections) << row.text;
}

TEST(RoadmapAttachmentTest, TheLimitsAreInclusiveAndABatchFailsAtItsFirstBadFile)
{
    const QString perFile = QStringLiteral("big.bin is larger than 50.0MB (max per file).");
    const QString total = QStringLiteral("Attachments would exceed 150.0MB total for this report.");
    // These add up to 120 MiB, which leaves exactly 30 below the total limit.
    const QList<ChatPendingAttachmentModel> chosen{pendingOfSize("a", 50 * kMiB), pendingOfSize("b", 50 * kMiB),
                                                   pendingOfSize("c", 20 * kMiB)};
    // Both limits are tested on their edge. A file of the maximum size passes and one byte more
    // fails; 120 + 30 = 150 passes, while 120 + 40 = 160 and 149.5 + 1 = 150.5 fail. An empty file
    // is refused, but an empty batch is fine.
    const struct {
        QList<ChatPendingAttachmentModel> batch;
        QList<ChatPendingAttachmentModel> existing;
        std::optional<QString> message;
    } cases[] = {
        {{}, chosen, std::nullopt},
        {{pendingOfSize("big.bin", RoadmapAttachmentHelper::kMaxFileBytes)}, {}, std::nullopt},
        {{pendingOfSize("big.bin", RoadmapAttachmentHelper::kMaxFileBytes + 1)}, {}, perFile},
        {{pendingOfSize("empty.txt", 0)}, {}, QStringLiteral("empty.txt is empty.")},
        {{pendingOfSize("d", 20 * kMiB), pendingOfSize("e", 20 * kMiB)}, chosen, total},
        {{pendingOfSize("d", 30 * kMiB)}, chosen, std::nullopt},
        {{pendingOfSize("f", kMiB)}, {pendingOfSize("g", 149 * kMiB + kMiB / 2)}, total},
    };
    for (const auto &row : cases)
        EXPECT_EQ(RoadmapAttachmentHelper::validatePending(row.batch, row.existing), row.message);
    EXPECT_EQ(RoadmapAttachmentHelper::limitsHint(), QStringLiteral("Up to 50.0MB per file, 150.0MB total."));
}

TEST(RoadmapAttachmentTest, PickedPathsBecomePendingFilesWithCleanStoreNames)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("my report (final)#2.png");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(3 * kMiB)); // sparse: nothing written
    file.close();

    // The first path is used after trimming. The empty path, the missing file and the directory
    // are skipped silently, so four inputs give one attachment.
    const QList<ChatPendingAttachmentModel> pending = RoadmapAttachmentHelper::pendingFromPaths(
        {QStringLiteral("  ") + path + QStringLiteral(" "), QString(), dir.filePath("missing.png"), dir.path()});
    ASSERT_EQ(pending.size(), 1);
    EXPECT_EQ(pending.first().fileName, QStringLiteral("my report (final)#2.png"));
    EXPECT_EQ(pending.first().localPath, path);
    // The file holds no image data, so the type follows from its name.
    EXPECT_EQ(pending.first().mimeType, QStringLiteral("image/png"));
    EXPECT_EQ(pending.first().sizeBytes, 3 * kMiB);
    // The item id comes before the attachment id in the path, the reverse of the argument order,
    // and both are trimmed. Each parenthesis and the hash become an underscore, so ")#" turns into
    // two, while spaces stay.
    EXPECT_EQ(RoadmapAttachmentHelper::storagePathFor(" a1 ", pending.first().fileName, " i1 "),
              QStringLiteral("Feedback/i1/a1/my report _final__2.png"));
    EXPECT_TRUE(RoadmapAttachmentHelper::storagePathFor("a1", "x", "").startsWith("Feedback/unknown/a1/"));
    // A blank attachment id is replaced by one of 36 characters, the length of a UUID written
    // without braces, so only the length is compared.
    EXPECT_EQ(RoadmapAttachmentHelper::storagePathFor("", "x", "i").size(), QStringLiteral("Feedback/i//x").size() + 36);
}
