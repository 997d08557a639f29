/*
 * Checks how a message too large for one document is split into a primary document and a chain of
 * overflow parts, and how these merge back into the same message. Most tests build a reply, pass
 * it to splitMessage, measure each planned document with estimateDocBytes and rebuild the message
 * from the plan. Two limits work side by side: a document is measured as encoded JSON, while text
 * pieces are cut by their UTF-8 size before escaping. A rebuilt message keeps the link to its
 * first part, so expected values get that link set before they are compared.
 */
#include "app/core/errors.h"
#include "app/platform/app_constant.h"
#include "app/remote/message_doc_json.h"
#include "app/remote/message_firestore_overflow_helper.h"

#include <gtest/gtest.h>

using namespace orvane;

namespace {

// Byte limit for one encoded document, repeated here as a literal. The budget test pins it from
// both sides: a shell of exactly 921600 bytes stays whole, and 921601 bytes are split. If the
// helper's limit changes, this has to change with it.
constexpr qint64 kBudget = 921600;

MessageModel reply(const QString &content)
{
    MessageModel m;
    m.uid = QStringLiteral("msg");
    m.projectId = QStringLiteral("p1");
    m.chatId = QStringLiteral("c1");
    m.role = MessageRole::assistant;
    m.content = content;
    m.createdAt = PreciseDateTime::fromMicrosecondsSinceEpoch(1767323045123456LL);
    return m;
}

// The primary document expected for a message that needs no parts. Its encoded size is also used
// to work out how much content or baseline text still fits.
QVariantMap shellOf(const MessageModel &m)
{
    QVariantMap shell = m.toMap(false);
    shell.insert(QStringLiteral("isOverflowPart"), false);
    return shell;
}

// Merges straight from the plan, without a store, with the parts in the order the plan lists them.
MessageModel rebuild(const MessageFirestoreSavePlan &plan)
{
    QList<QVariantMap> parts;
    for (const auto &doc : plan.overflowDocs)
        parts.append(doc.data);
    return MessageFirestoreOverflowHelper::mergeFromMaps(parts, plan.primary);
}

void expectEveryDocumentFits(const MessageFirestoreSavePlan &plan)
{
    EXPECT_LE(MessageFirestoreOverflowHelper::estimateDocBytes(plan.primary), kBudget);
    for (const auto &doc : plan.overflowDocs)
        EXPECT_LE(MessageFirestoreOverflowHelper::estimateDocBytes(doc.data), kBudget) << doc.id.toStdString();
}

} // namespace

TEST(MessageOverflowTest, EstimateCountsCompactUtf8Json)
{
    // Shows what the estimate counts: é takes two bytes as UTF-8, a quote and a newline take two
    // each once escaped, an empty QVariant is written as null, and a Timestamp as its bare number
    // of milliseconds.
    const QVariantMap map{{"a", QStringLiteral("é\"\n")}, {"b", QVariantList{1, 2.5, true, QVariant()}},
                          {"t", QVariant::fromValue(Timestamp::fromMillisecondsSinceEpoch(1234))}};
    EXPECT_EQ(MessageDocJson::encode(map), QByteArray("{\"a\":\"\xC3\xA9\\\"\\n\",\"b\":[1,2.5,true,null],\"t\":1234}"));
    EXPECT_EQ(MessageFirestoreOverflowHelper::estimateDocBytes(map), MessageDocJson::encode(map).size());
}

TEST(MessageOverflowTest, ShellAtTheBudgetIsOneDocumentAndOneByteMoreSplits)
{
    // The letter a needs no escaping and takes one byte, so the budget minus the empty shell is
    // exactly the number of letters that fill the document. The ASSERT confirms this sum before
    // the boundary is tested.
    const qint64 emptyShell = MessageFirestoreOverflowHelper::estimateDocBytes(shellOf(reply(QString())));
    const MessageModel atBudget = reply(QString(kBudget - emptyShell, QLatin1Char('a')));
    ASSERT_EQ(MessageFirestoreOverflowHelper::estimateDocBytes(shellOf(atBudget)), kBudget);

    const auto whole = MessageFirestoreOverflowHelper::splitMessage(atBudget);
    EXPECT_TRUE(whole.overflowDocs.isEmpty());
    EXPECT_EQ(whole.overflowNextPartId, std::nullopt);
    EXPECT_EQ(whole.primary, shellOf(atBudget));

    const MessageModel over = reply(atBudget.content + QLatin1Char('a'));
    const auto split = MessageFirestoreOverflowHelper::splitMessage(over);
    EXPECT_FALSE(split.overflowDocs.isEmpty());
    expectEveryDocumentFits(split);
    // The merge keeps the link found in the primary document, so the rebuilt message differs from
    // the input in this one field.
    MessageModel expected = over;
    expected.overflowNextPartId = QStringLiteral("msg_ov0");
    EXPECT_EQ(rebuild(split), expected);
}

TEST(MessageOverflowTest, SplitTextCutsAtTheByteBudgetBetweenCharacters)
{
    struct Case {
        const char *name;
        QString text;
        QList<qsizetype> lengths;
    };
    // The lengths count UTF-16 units while the limit counts UTF-8 bytes. The euro sign takes 3
    // bytes, so 85333 of them make 255999 bytes and the next would pass 256000; 100000 - 85333
    // leaves 14667. Empty text gives one empty piece, not an empty list.
    const std::vector<Case> cases{
        {"empty", QString(), {0}},
        {"exactly the budget", QString(256000, QLatin1Char('a')), {256000}},
        {"one byte more", QString(256001, QLatin1Char('a')), {256000, 1}},
        {"one-byte characters", QString(300000, QLatin1Char('a')), {256000, 44000}},
        {"three-byte characters", QString(100000, QChar(0x20AC)), {85333, 14667}},
        // 64000 four-byte characters fill a piece exactly; the pair is never split.
        {"surrogate pairs", QString::fromUcs4(std::u32string(64001, U'\U0001F600').c_str()), {128000, 2}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList pieces = MessageFirestoreOverflowHelper::splitText(c.text);
        QList<qsizetype> lengths;
        for (const auto &piece : pieces) {
            lengths.append(piece.size());
            // Checked in bytes because the lengths above are in UTF-16 units and would not show a
            // piece that is too large.
            EXPECT_LE(piece.toUtf8().size(), MessageFirestoreOverflowHelper::pieceMaxBytes);
        }
        EXPECT_EQ(lengths, c.lengths);
        EXPECT_EQ(pieces.join(QString()), c.text);
    }
}

TEST(MessageOverflowTest, ThreePieceReplyChainsItsPartsAndReadsBack)
{
    // Escaped newlines double in JSON, so 600,000 bytes of text overflow one
    // document while the three pieces are cut on UTF-8 bytes.
    const MessageModel m = reply(QString(350000, QLatin1Char('\n')) + QString(250000, QLatin1Char('x')));
    // Encoded, the text takes 350,000 * 2 + 250,000 = 950,000 bytes, which is over the budget of
    // 921,600. The cuts fall at 256,000 bytes of plain text, giving pieces of 256,000, 256,000 and
    // 88,000.
    const auto plan = MessageFirestoreOverflowHelper::splitMessage(m);

    // The primary document holds the first piece itself, so three pieces need only two parts. This
    // must stop the test on failure, since at(0) and at(1) are read below.
    ASSERT_EQ(plan.overflowDocs.size(), 2);
    EXPECT_EQ(plan.primary.value("content").toString().size(), 256000);
    EXPECT_EQ(plan.overflowNextPartId, QStringLiteral("msg_ov0"));
    EXPECT_EQ(plan.primary.value("overflowNextPartId"), QStringLiteral("msg_ov0"));
    EXPECT_EQ(plan.primary.value("isOverflowPart"), false);

    const auto &part0 = plan.overflowDocs.at(0);
    const auto &part1 = plan.overflowDocs.at(1);
    EXPECT_EQ(part0.id, QStringLiteral("msg_ov0"));
    EXPECT_EQ(part0.data.value("overflowNextPartId"), QStringLiteral("msg_ov1"));
    // Index 0 is the piece in the primary document, so the parts count from 1, while total covers
    // all three pieces.
    EXPECT_EQ(part0.data.value("contentPart").toMap().value("index").toInt(), 1);
    EXPECT_EQ(part0.data.value("contentPart").toMap().value("total").toInt(), 3);
    EXPECT_EQ(part1.id, QStringLiteral("msg_ov1"));
    // The missing key is what marks the end of the chain.
    EXPECT_FALSE(part1.data.contains("overflowNextPartId"));
    EXPECT_EQ(part1.data.value("contentPart").toMap().value("index").toInt(), 2);
    // Parts live beside ordinary messages, so each carries a flag that tells it apart, the id of
    // its parent and the parent's exact creation time.
    for (const auto &part : plan.overflowDocs) {
        EXPECT_EQ(part.data.value("isOverflowPart"), true);
        EXPECT_EQ(part.data.value("parentMessageId"), QStringLiteral("msg"));
        EXPECT_EQ(part.data.value("createdAt").value<Timestamp>(), m.createdAt.toTimestamp());
        EXPECT_TRUE(MessageFirestoreOverflowHelper::isOverflowPartMap(part.data));
    }
    expectEveryDocumentFits(plan);

    MessageModel expected = m;
    expected.overflowNextPartId = QStringLiteral("msg_ov0");
    EXPECT_EQ(rebuild(plan), expected);
}

TEST(MessageOverflowTest, LargeBaselinesTravelAsFragments)
{
    // The content is tiny, so only the baselines force the split. The five files of 200,000
    // letters take 1,000,000 bytes, and the 600,000 é take 1,200,000, more than one document can
    // hold, so that file has to be cut and joined again.
    MessageModel m = reply(QStringLiteral("short"));
    m.role = MessageRole::user;
    m.fileBaselines = {{QStringLiteral("a.dart"), QString(200000, QLatin1Char('a'))},
                       {QStringLiteral("b.dart"), QString(200000, QLatin1Char('b'))},
                       {QStringLiteral("c.dart"), QString(200000, QLatin1Char('c'))},
                       {QStringLiteral("d.dart"), QString(200000, QLatin1Char('d'))},
                       {QStringLiteral("e.dart"), QString(200000, QLatin1Char('e'))},
                       {QStringLiteral("f.dart"), QString(600000, QChar(0x00E9))},
                       {QStringLiteral("small.txt"), QStringLiteral("tiny")}};
    const auto plan = MessageFirestoreOverflowHelper::splitMessage(m);
    ASSERT_FALSE(plan.overflowDocs.isEmpty());
    expectEveryDocumentFits(plan);

    // A baseline that fits no document whole is cut into fragments that know their count.
    bool sawSingleFragment = false;
    // The primary document is searched too, because fragments may sit there as well as in the
    // parts.
    QList<QVariantMap> all{plan.primary};
    for (const auto &doc : plan.overflowDocs)
        all.append(doc.data);
    for (const auto &doc : all) {
        for (const auto &f : doc.value("fileBaselineFragments").toList()) {
            const QVariantMap fragment = f.toMap();
            if (fragment.value("total").toInt() == 1)
                sawSingleFragment = true;
        }
    }
    // A total of 1 means that a single fragment holds the entire baseline: files moved whole use
    // the same format as files that were cut.
    EXPECT_TRUE(sawSingleFragment);
    EXPECT_EQ(rebuild(plan).fileBaselines, m.fileBaselines);
    EXPECT_EQ(rebuild(plan).content, m.content);
}

TEST(MessageOverflowTest, RebuildToleratesMissingAndMalformedParts)
{
    const QVariantMap primary{{"uid", "msg"},
                              {"content", ""},
                              {"fileBaselines", QVariantMap{{"a.txt", "old"}, {"keep.txt", "kept"}}},
                              {"overflowNextPartId", " msg_ov0 "},
                              {"createdAt", QVariant::fromValue(Timestamp::fromMillisecondsSinceEpoch(5))}};
    const QList<QVariantMap> parts{
        {{"isOverflowPart", true},
         {"contentPart", QVariantMap{{"index", 0}, {"text", "whole"}}},
         {"fileBaselineFragments",
          QVariantList{QVariantMap{{"path", "a.txt"}, {"index", "1"}, {"text", "-new"}},
                       QVariantMap{{"path", "a.txt"}, {"index", 0.0}, {"text", "fresh"}},
                       QVariantMap{{"path", ""}, {"index", 0}, {"text", "ignored"}}, QStringLiteral("junk")}}},
        {{"contentPart", QVariantMap{{"index", 2}, {"text", "!"}}}},
    };
    // Pieces are ordered by index and gaps are skipped, so 0 "whole" and 2 "!" give "whole!"
    // although 1 is absent. The fragments of a.txt arrive as "1" and 0.0, are sorted as numbers to
    // give "fresh-new", and replace the old text instead of being added to it. The entry with an
    // empty path and the one that is not a map are dropped.
    const MessageModel m = MessageFirestoreOverflowHelper::mergeFromMaps(parts, primary);
    EXPECT_EQ(m.content, QStringLiteral("whole!"));
    EXPECT_EQ(m.fileBaselines.value("a.txt"), QStringLiteral("fresh-new"));
    EXPECT_EQ(m.fileBaselines.value("keep.txt"), QStringLiteral("kept"));
    EXPECT_EQ(m.fileBaselines.size(), 2);
    // The link is the part's document id exactly as written, blanks included.
    EXPECT_EQ(m.overflowNextPartId, QStringLiteral(" msg_ov0 "));
    EXPECT_FALSE(m.isOverflowPart);
    // A link made only of blanks counts as none, whereas blanks around an id are kept as part of
    // it.
    EXPECT_EQ(MessageFirestoreOverflowHelper::overflowNextPartIdFromMap({{"overflowNextPartId", "  "}}),
              std::nullopt);
}

TEST(MessageOverflowTest, ShellWithoutRoomIsRefused)
{
    // Only content and baselines can move to parts; attachments stay in the primary document. The
    // 9000 file names alone take 720,000 bytes, and the six keys of each attachment bring the
    // shell above the budget, so splitMessage throws instead of planning a document that is too
    // large.
    MessageModel m = reply(QStringLiteral("hi"));
    for (int i = 0; i < 9000; ++i) {
        MessageAttachmentModel a;
        a.id = QString::number(i);
        a.fileName = QString(80, QLatin1Char('f'));
        m.attachments.append(a);
    }
    try {
        MessageFirestoreOverflowHelper::splitMessage(m);
        ADD_FAILURE() << "an oversized shell was packed";
    } catch (const OrvaneError &e) {
        EXPECT_EQ(e.text(), QStringLiteral("MessageFirestoreOverflowHelper: message shell exceeds doc budget"));
    }
}

// A baseline that would fill the primary document exactly to the budget must
// not be taken whole there: the link to the first part still has to fit.
TEST(MessageOverflowTest, PrimaryFilledToTheBudgetStillTakesItsLink)
{
    // Above one piece of 256000, so the remaining 44000 letters need a part and the primary
    // document needs a link.
    const QString content(300000, QLatin1Char('x'));
    QVariantMap primaryWithEmptyBaseline = shellOf(reply(content.left(256000)));
    // The path goes in with an empty text so that its key, quotes and braces are already counted.
    // What is left of the budget is then exactly the number of one-byte letters the baseline may
    // hold.
    primaryWithEmptyBaseline.insert("fileBaselines", QVariantMap{{"f.txt", QString()}});
    const qint64 room = kBudget - MessageFirestoreOverflowHelper::estimateDocBytes(primaryWithEmptyBaseline);

    MessageModel m = reply(content);
    m.fileBaselines = {{QStringLiteral("f.txt"), QString(room, QLatin1Char('b'))}};
    primaryWithEmptyBaseline.insert("fileBaselines", QVariantMap{{"f.txt", m.fileBaselines.value("f.txt")}});
    ASSERT_EQ(MessageFirestoreOverflowHelper::estimateDocBytes(primaryWithEmptyBaseline), kBudget);

    const auto plan = MessageFirestoreOverflowHelper::splitMessage(m);
    expectEveryDocumentFits(plan);
    MessageModel expected = m;
    expected.overflowNextPartId = QStringLiteral("msg_ov0");
    EXPECT_EQ(rebuild(plan), expected);
}
