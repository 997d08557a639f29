/*
 * Checks how chat messages and attachments become maps and are read back, how lenient that reading
 * is, how MIME types and previews are decided, and how microsecond dates are parsed and written.
 * Two builders feed the message tests: one fills a message for round trips, the other gives a
 * small document map in which a test overrides a key before reading it. The bool passed to toMap
 * and fromMap picks the document form, where createdAt is a Timestamp, or the local form, where it
 * is ISO text, so a round trip must pass the same value to both. Tests that depend on the clock or
 * on TZ set it before they read or format dates.
 */
#include "app/core/errors.h"
#include "app/platform/backend/timestamp.h"
#include "app/remote/chat_attachment_mime.h"
#include "app/remote/chat_attachment_preview_source.h"
#include "app/remote/chat_pending_attachment_model.h"
#include "app/remote/message_model.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/scoped_env.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <limits>

using namespace orvane;

namespace {

// 2026-01-02T03:04:05.123456Z: sub-millisecond digits that QDateTime would drop.
constexpr qint64 kMessageMicros = 1767323045123456LL;

// Sets optional fields next to the required ones, so a key that toMap drops or fromMap misreads
// breaks the equality check of the round-trip test. A field added to the model needs a non-default
// value here, or its loss would go unnoticed.
MessageModel fullMessage()
{
    MessageModel m;
    m.uid = QStringLiteral("m1");
    m.projectId = QStringLiteral("p1");
    m.chatId = QStringLiteral("c1");
    m.role = MessageRole::assistant;
    m.content = QStringLiteral("Done. \"quoted\" — ünïcode");
    m.createdAt = PreciseDateTime::fromMicrosecondsSinceEpoch(kMessageMicros);
    m.fileBaselines = {{QStringLiteral("lib/main.dart"), QStringLiteral("void main() {}\n")}};
    MessageAttachmentModel a;
    a.id = QStringLiteral("a1");
    a.fileName = QStringLiteral("shot.png");
    a.mimeType = QStringLiteral("image/png");
    a.sizeBytes = 2048;
    a.storageUrl = QStringLiteral("https://files.example/shot.png");
    a.storagePath = QStringLiteral("Chats/c1/shot.png");
    m.attachments = {a};
    m.assistantDeliveryStatus = MessageAssistantDeliveryStatus::failed;
    m.durationMs = 4200;
    m.overflowNextPartId = QStringLiteral("m1_ov0");
    m.assistantStopReason = QStringLiteral("Stopped.");
    m.replyForm = MessageReplyForm::sealed;
    return m;
}

// Document form only: createdAt is a Timestamp, so a test that reads this map as a local copy has
// to replace that key first. There is no role key, which lets the tests see the default role.
QVariantMap minimalDocument()
{
    return {{QStringLiteral("uid"), QStringLiteral("m1")},
            {QStringLiteral("projectId"), QStringLiteral("p1")},
            {QStringLiteral("chatId"), QStringLiteral("c1")},
            {QStringLiteral("content"), QStringLiteral("hi")},
            {QStringLiteral("createdAt"), QVariant::fromValue(Timestamp::fromMicrosecondsSinceEpoch(kMessageMicros))}};
}

} // namespace

TEST(MessageModelTest, RoundTripsThroughBothFormsKeepingMicroseconds)
{
    const MessageModel original = fullMessage();
    for (const bool local : {false, true}) {
        SCOPED_TRACE(local ? "local cache" : "document");
        const QVariantMap map = original.toMap(local);
        EXPECT_EQ(MessageModel::fromMap(map, local), original);
    }
    const QVariantMap document = original.toMap(false);
    EXPECT_EQ(document.value(QStringLiteral("createdAt")).value<Timestamp>().microsecondsSinceEpoch(),
              kMessageMicros);
    // The local text keeps all six fraction digits and carries no zone mark, so it has to be read
    // back as local time.
    const QString iso = original.toMap(true).value(QStringLiteral("createdAt")).toString();
    EXPECT_TRUE(iso.endsWith(QStringLiteral(".123456"))) << iso.toStdString();
    EXPECT_FALSE(iso.contains(QLatin1Char('Z')));
}

TEST(MessageModelTest, MinimalDocumentWritesOnlyTheFixedKeys)
{
    MessageModel m = MessageModel::fromMap(minimalDocument(), false);
    // A duration of 0 counts as nothing to store: durationMs is absent from the keys below. The
    // expected list is alphabetical because QVariantMap returns its keys sorted.
    m.durationMs = 0;
    const QStringList keys = m.toMap(false).keys();
    EXPECT_EQ(keys, (QStringList{"chatId", "content", "createdAt", "isOverflowPart", "projectId", "role", "uid"}));
    // The document had no role, so the model falls back to user, and toMap still writes that
    // fallback out.
    EXPECT_EQ(m.role, MessageRole::user);
    // Whole milliseconds locally still carry their three digits.
    m.createdAt = PreciseDateTime::fromMicrosecondsSinceEpoch(1767323045000000LL);
    EXPECT_TRUE(m.toMap(true).value(QStringLiteral("createdAt")).toString().endsWith(QStringLiteral(":05.000")));
}

TEST(MessageModelTest, LenientFieldsFallBackToTheirDefaults)
{
    struct Case {
        const char *name;
        const char *key;
        QVariant value;
        std::function<void(const MessageModel &)> check;
    };
    // Each case replaces or adds one key and checks the one field it feeds. Durations are rounded
    // with halves going up, so 0.6 gives 1 and 2.5 gives 3, while 0.4 would round to 0 and gives
    // no duration. Values that cannot become a whole number of milliseconds, such as 1e300,
    // infinity, NaN or a list, also give none instead of failing the read. Enum texts are matched
    // with their case, so "PENDING" and "SEALED" fall back to none.
    const std::vector<Case> cases{
        {"unknown role", "role", QStringLiteral("robot"), [](auto &m) { EXPECT_EQ(m.role, MessageRole::user); }},
        {"system role", "role", QStringLiteral("system"), [](auto &m) { EXPECT_EQ(m.role, MessageRole::system); }},
        {"numeric role", "role", 3, [](auto &m) { EXPECT_EQ(m.role, MessageRole::user); }},
        {"pending", "assistantDeliveryStatus", QStringLiteral("pending"),
         [](auto &m) { EXPECT_EQ(m.assistantDeliveryStatus, MessageAssistantDeliveryStatus::pending); }},
        {"status in capitals", "assistantDeliveryStatus", QStringLiteral("PENDING"),
         [](auto &m) { EXPECT_EQ(m.assistantDeliveryStatus, MessageAssistantDeliveryStatus::none); }},
        {"duration text", "durationMs", QStringLiteral(" 42 "), [](auto &m) { EXPECT_EQ(m.durationMs, 42); }},
        {"duration 0.6", "durationMs", 0.6, [](auto &m) { EXPECT_EQ(m.durationMs, 1); }},
        {"duration 0.4", "durationMs", 0.4, [](auto &m) { EXPECT_EQ(m.durationMs, std::nullopt); }},
        {"duration 2.5", "durationMs", 2.5, [](auto &m) { EXPECT_EQ(m.durationMs, 3); }},
        {"duration list", "durationMs", QVariantList{1}, [](auto &m) { EXPECT_EQ(m.durationMs, std::nullopt); }},
        {"duration 1e300", "durationMs", 1e300, [](auto &m) { EXPECT_EQ(m.durationMs, std::nullopt); }},
        {"duration infinite", "durationMs", std::numeric_limits<double>::infinity(),
         [](auto &m) { EXPECT_EQ(m.durationMs, std::nullopt); }},
        {"duration NaN", "durationMs", std::nan(""), [](auto &m) { EXPECT_EQ(m.durationMs, std::nullopt); }},
        {"baselines not a map", "fileBaselines", QStringLiteral("x"),
         [](auto &m) { EXPECT_TRUE(m.fileBaselines.isEmpty()); }},
        {"baseline values as text", "fileBaselines", QVariantMap{{"a.txt", 7}},
         [](auto &m) { EXPECT_EQ(m.fileBaselines.value("a.txt"), QStringLiteral("7")); }},
        {"attachments skip non-maps", "attachments", QVariantList{5, QVariantMap{{"id", "a"}}, "x"},
         [](auto &m) {
             // Stops this check if the list has another size, because first() on an empty list is
             // undefined.
             ASSERT_EQ(m.attachments.size(), 1);
             EXPECT_EQ(m.attachments.first().id, QStringLiteral("a"));
         }},
        {"overflow flag only when true", "isOverflowPart", QStringLiteral("true"),
         [](auto &m) { EXPECT_FALSE(m.isOverflowPart); }},
        {"link as text", "overflowNextPartId", 12, [](auto &m) { EXPECT_EQ(m.overflowNextPartId, "12"); }},
        {"checkpoint", "replyForm", QStringLiteral("checkpoint"),
         [](auto &m) { EXPECT_EQ(m.replyForm, MessageReplyForm::checkpoint); }},
        {"form in capitals", "replyForm", QStringLiteral("SEALED"),
         [](auto &m) { EXPECT_EQ(m.replyForm, MessageReplyForm::none); }},
        {"empty stop reason", "assistantStopReason", QString(),
         [](auto &m) { EXPECT_EQ(m.assistantStopReason, std::nullopt); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QVariantMap map = minimalDocument();
        map.insert(QString::fromLatin1(c.key), c.value);
        c.check(MessageModel::fromMap(map, false));
    }
}

TEST(MessageModelTest, WrongTypesForRequiredFieldsFailTheRead)
{
    struct Case {
        const char *name;
        const char *key;
        QVariant value;
        bool local;
        OrvaneError::Kind kind;
    };
    // The kind tells two failures apart: a value of the wrong type is an Argument error, while
    // text that has the right type but does not parse as a date is a Format error. The same ISO
    // text that is valid in a local copy is an Argument error in a document, and a Timestamp is
    // one in a local copy.
    const std::vector<Case> cases{
        {"uid number", "uid", 5, false, OrvaneError::Kind::Argument},
        {"content list", "content", QVariantList{}, false, OrvaneError::Kind::Argument},
        {"chat id map", "chatId", QVariantMap{}, true, OrvaneError::Kind::Argument},
        {"text date in a document", "createdAt", QStringLiteral("2026-01-02T03:04:05.000"), false,
         OrvaneError::Kind::Argument},
        {"timestamp in a local copy", "createdAt", QVariant::fromValue(Timestamp()), true,
         OrvaneError::Kind::Argument},
        {"unparsable local date", "createdAt", QStringLiteral("yesterday"), true, OrvaneError::Kind::Format},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QVariantMap map = minimalDocument();
        // The base map holds a Timestamp, which a local read refuses. Without this swap the "chat
        // id map" case could fail because of the date and still pass the test. The key under test
        // is inserted afterwards, so the createdAt cases overwrite this text again.
        if (c.local)
            map.insert(QStringLiteral("createdAt"), QStringLiteral("2026-01-02T03:04:05.000"));
        map.insert(QString::fromLatin1(c.key), c.value);
        try {
            MessageModel::fromMap(map, c.local);
            // Reached only when the read returns normally; without it a read that accepts the bad
            // value would let the test pass.
            ADD_FAILURE() << "read did not fail";
        } catch (const OrvaneError &e) {
            EXPECT_EQ(e.kind(), c.kind) << e.text().toStdString();
        }
    }
}

TEST(MessageModelTest, MissingDatesAndIdsTakeDefaults)
{
    // Has to exist before the read, since a missing createdAt is filled from the current time. The
    // clock counts milliseconds, hence the factor 1000 in the comparisons.
    test::FakeClock clock;
    const MessageModel m = MessageModel::fromMap({}, false);
    EXPECT_EQ(m.uid, QString());
    EXPECT_EQ(m.createdAt.microsecondsSinceEpoch(), clock.nowMs() * 1000);
    // A key that is present but null is treated like a missing key, here in the local form as
    // well, and not as a value of the wrong type.
    QVariantMap nullDate = minimalDocument();
    nullDate.insert(QStringLiteral("createdAt"), QVariant::fromValue(nullptr));
    EXPECT_EQ(MessageModel::fromMap(nullDate, true).createdAt.microsecondsSinceEpoch(), clock.nowMs() * 1000);
}

TEST(MessageModelTest, CopyWithTouchesTheLinkOnlyWhenAsked)
{
    const MessageModel m = fullMessage();
    // An empty optional cannot say whether the link should be kept or cleared, so the separate
    // flag decides. Without the flag the old link stays, even when a new value such as "x" is
    // given; with the flag and no value the link is cleared.
    EXPECT_EQ(m.copyWith({.overflowNextPartId = std::nullopt}).overflowNextPartId, QStringLiteral("m1_ov0"));
    EXPECT_EQ(m.copyWith({.overflowNextPartId = QStringLiteral("x")}).overflowNextPartId, QStringLiteral("m1_ov0"));
    EXPECT_EQ(m.copyWith({.updateOverflowNextPartId = true}).overflowNextPartId, std::nullopt);
    const MessageModel edited = m.copyWith({.content = QStringLiteral("new"),
                                            .assistantDeliveryStatus = MessageAssistantDeliveryStatus::pending});
    EXPECT_EQ(edited.content, QStringLiteral("new"));
    EXPECT_EQ(edited.assistantDeliveryStatus, MessageAssistantDeliveryStatus::pending);
    EXPECT_EQ(edited.durationMs, m.durationMs);
    EXPECT_EQ(edited.uid, m.uid);
}

TEST(MessageAttachmentModelTest, ReadsEveryFieldWithAFallback)
{
    // Sizes given as whole-number text are accepted, but the double 12.0 and the text "1.5k" both
    // end up as 0. This is stricter than durationMs, which takes doubles and rounds them.
    const auto a = MessageAttachmentModel::fromMap({{"sizeBytes", QStringLiteral("2048")}, {"id", 9}});
    EXPECT_EQ(a.sizeBytes, 2048);
    EXPECT_EQ(a.id, QStringLiteral("9"));
    EXPECT_EQ(a.mimeType, QStringLiteral("application/octet-stream"));
    EXPECT_EQ(MessageAttachmentModel::fromMap({{"sizeBytes", 12.0}}).sizeBytes, 0);
    EXPECT_EQ(MessageAttachmentModel::fromMap({{"sizeBytes", QStringLiteral("1.5k")}}).sizeBytes, 0);
    // All six keys are written, including those the input map did not have, so the fallback MIME
    // type becomes part of the stored map.
    EXPECT_EQ(a.toMap().size(), 6);
    EXPECT_EQ(MessageAttachmentModel::fromMap(a.toMap()), a);
}

TEST(ChatAttachmentMimeTest, NamesAndKinds)
{
    // The extension is matched without regard to case, and .heif shares the type of .heic. An
    // extension that is not known, such as .markdown, and a name without one both give the generic
    // binary type.
    const std::vector<std::pair<const char *, const char *>> names{
        {"PHOTO.JPEG", "image/jpeg"},          {"notes.markdown", "application/octet-stream"},
        {"a.heif", "image/heic"},              {"clip.mov", "video/quicktime"},
        {"icon.svg", "image/svg+xml"},         {"config.yml", "text/yaml"},
        {"noextension", "application/octet-stream"},
    };
    for (const auto &[name, mime] : names)
        EXPECT_EQ(ChatAttachmentMime::mimeTypeFromFileName(name), QString::fromLatin1(mime)) << name;
    // SVG is not accepted as an image here although its type starts with "image/", so a plain
    // prefix check would break this.
    EXPECT_FALSE(ChatAttachmentMime::isImageMime("image/svg+xml"));
    EXPECT_TRUE(ChatAttachmentMime::isImageMime("image/png"));
    EXPECT_TRUE(ChatAttachmentMime::isStageableMediaMime("video/webm"));
    EXPECT_FALSE(ChatAttachmentMime::isStageableMediaMime("application/pdf"));
}

TEST(ChatAttachmentPreviewSourceTest, PreviewNeedsMediaAndASource)
{
    // The third value is the local path. One made only of blanks counts as no path, so this image
    // has no source until storageUrl is set.
    ChatAttachmentPreviewSource image{"a.png", "image/png", QStringLiteral("  "), std::nullopt};
    EXPECT_FALSE(image.hasLocalPreview());
    EXPECT_FALSE(image.canPreview());
    image.storageUrl = QStringLiteral("https://files.example/a.png");
    EXPECT_TRUE(image.canPreview());
    // The reverse case: a local file is there, but its type is neither image nor video, so a
    // source alone does not make it previewable.
    const ChatAttachmentPreviewSource pdf{"a.pdf", "application/pdf", QStringLiteral("/tmp/a.pdf"), std::nullopt};
    EXPECT_TRUE(pdf.hasLocalPreview());
    EXPECT_FALSE(pdf.canPreview());
    const ChatPendingAttachmentModel pending{"p1", "a.pdf", "", 10, "/tmp/a.pdf"};
    EXPECT_EQ(pending.toString(), QStringLiteral("ChatPendingAttachmentModel(id: p1, fileName: a.pdf)"));
}

TEST(PreciseDateTimeTest, ParsesIsoFormsAndKeepsMicroseconds)
{
    // All three texts name the same instant. With an offset of +02:00, 05:04:05 is 03:04:05 in
    // UTC. In the last one the seventh fraction digit is cut off, not rounded: .1234567 stays
    // .123456 and does not become .123457.
    EXPECT_EQ(PreciseDateTime::parseIso(QStringLiteral("2026-01-02T03:04:05.123456Z"))->microsecondsSinceEpoch(),
              kMessageMicros);
    EXPECT_EQ(PreciseDateTime::parseIso(QStringLiteral("2026-01-02T05:04:05.123456+02:00"))->microsecondsSinceEpoch(),
              kMessageMicros);
    EXPECT_EQ(PreciseDateTime::parseIso(QStringLiteral("2026-01-02T03:04:05.1234567Z"))->microsecondsSinceEpoch(),
              kMessageMicros);
    // Text without a zone is read as local time and written back unchanged. Six fraction digits
    // appear only when there is something beyond milliseconds; .120 and .000 keep three.
    for (const char *local : {"2026-03-04T05:06:07.123456", "2026-03-04T05:06:07.120", "2026-03-04T05:06:07.000"})
        EXPECT_EQ(PreciseDateTime::parseIso(QString::fromLatin1(local))->toLocalIsoString(), QString::fromLatin1(local));
    for (const char *bad : {"", "yesterday", "2026-02-30T00:00:00", "2026-01-02T25:00:00", "2026-01-02T03:04:05Zjunk"})
        EXPECT_EQ(PreciseDateTime::parseIso(QString::fromLatin1(bad)), std::nullopt) << bad;
}

TEST(PreciseDateTimeTest, DatesOutsideYearsOneToNineThousandNineHundredNinetyNineAreInvalid)
{
    struct Case {
        const char *text;
        std::optional<qint64> micros;
    };
    // Both limits are inclusive, and the expanded form with a sign and six year digits is accepted
    // as long as the year is in range, so +009999 passes and +010000 does not. In the first offset
    // case 00:30 at +01:00 is 23:30 UTC on the day before, which lies in year 0.
    const std::vector<Case> cases{
        {"0001-01-01T00:00:00Z", Timestamp::kMinMicros},
        {"9999-12-31T23:59:59.999999Z", Timestamp::kMaxMicros},
        {"+009999-12-31T23:59:59.999999Z", Timestamp::kMaxMicros},
        {"+999999-01-01", std::nullopt},
        {"+999999-01-01T00:00:00Z", std::nullopt},
        {"-999999-01-01T00:00:00Z", std::nullopt},
        {"+010000-01-01T00:00:00Z", std::nullopt},
        {"0000-12-31T23:59:59Z", std::nullopt},
        {"-000001-01-01T00:00:00Z", std::nullopt},
        // In range as written, out of range once the offset is applied.
        {"0001-01-01T00:30:00+01:00", std::nullopt},
        {"9999-12-31T23:30:00-01:00", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = PreciseDateTime::parseIso(QString::fromLatin1(c.text));
        // Must stop the test on a mismatch: the comparison below dereferences the expected value
        // whenever parsing succeeded.
        ASSERT_EQ(parsed.has_value(), c.micros.has_value());
        if (parsed) {
            EXPECT_EQ(parsed->microsecondsSinceEpoch(), *c.micros);
        }
    }

    // An instant on the first or last day whose local date falls in the year
    // before or after reads back from its local form.
    struct LocalCase {
        const char *zone;
        const char *utc;
    };
    // In Berlin, 23:00 UTC on the last day is already midnight of year 10000, and in New York,
    // 02:00 UTC on the first day is still the evening before, in year 0. The local text therefore
    // shows a year that the limits above would reject if they were applied before converting to
    // UTC.
    const std::vector<LocalCase> edges{
        {"Europe/Berlin", "9999-12-31T23:00:00Z"},
        {"Europe/Berlin", "9999-12-31T23:59:59.999999Z"},
        {"America/New_York", "0001-01-01T02:00:00Z"},
        {"America/New_York", "0001-01-01T00:00:00.000001Z"},
        {"UTC", "0001-01-01T00:00:00Z"},
    };
    for (const LocalCase &c : edges) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.utc);
        // The C library may keep using the old zone until tzset runs, so the call must follow the
        // change of TZ and come before any conversion. The last tzset after the loop runs once
        // this object is gone.
        const test::ScopedEnv zone("TZ", c.zone);
        tzset();
        const auto instant = PreciseDateTime::parseIso(QString::fromLatin1(c.utc));
        ASSERT_TRUE(instant.has_value());
        const QString localText = instant->toLocalIsoString();
        EXPECT_EQ(PreciseDateTime::parseIso(localText), instant) << localText.toStdString();
        EXPECT_EQ(PreciseDateTime::parseIso(instant->toUtcIsoString()), instant);
    }
    tzset();
    // The far ends of a qint64 write without overflow; only the remainder
    // beyond milliseconds is added.
    EXPECT_TRUE(PreciseDateTime::fromMicrosecondsSinceEpoch(std::numeric_limits<qint64>::min())
                    .toUtcIsoString()
                    .endsWith(QStringLiteral("192Z")));
    // Going down to whole milliseconds, -1 microsecond is millisecond -1 plus 999 microseconds,
    // hence .999999. In the same way the smallest qint64, which ends in 808, leaves 1000 - 808 =
    // 192 as its last three digits.
    EXPECT_TRUE(PreciseDateTime::fromMicrosecondsSinceEpoch(-1).toUtcIsoString().endsWith(QStringLiteral(".999999Z")));

    // A peer's text date in a chat's local copy: a format error, as any other bad date.
    QVariantMap local = MessageModel().toMap(true);
    local.insert(QStringLiteral("createdAt"), QStringLiteral("+999999-01-01"));
    try {
        MessageModel::fromMap(local, true);
        ADD_FAILURE() << "read did not fail";
    } catch (const OrvaneError &e) {
        EXPECT_EQ(e.kind(), OrvaneError::Kind::Format);
    }
}
