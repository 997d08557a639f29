// The message and mention rules are stated in the script's terms: these
// tests ask a script engine (node) how it reads the same texts and compare.

#include "app/ai/model/ai_composer_mention_formatter.h"
#include "app/ai/model/ai_text_pattern.h"
#include "app/ai/model/ecma_white_space.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

using namespace orvane;

namespace {

// The rules of the mention grammar written as the script states them.
const char kEcmaReader[] = R"js(
const fs = require('fs');
const texts = JSON.parse(fs.readFileSync(process.argv[2], 'utf8')).map(units => String.fromCharCode(...units));
const token = /(?:^|(?<=\s))((?:@|\/)\s*"[^"]*"|[@\/][^\s]+)/g;
const trigger = /(?:^|\s)([@\/])([^\s]*)$/;
const spacedQuote = /(@|\/)\s+"([^"]*)"/g;
const units = s => { const out = []; for (let i = 0; i < s.length; ++i) out.push(s.charCodeAt(i)); return out; };
const committed = candidate => {
  const t = candidate.trim();
  if (t.length < 2 || (t[0] !== '@' && t[0] !== '/')) return false;
  if (t === '/this-project' || t === '/active-file' || t === '/open-tabs' || t.includes('"')) return true;
  const body = t.slice(1);
  if (t[0] === '@' && body.includes(':')) return true;
  return body.includes('.') || body.includes('/');
};
const spaces = [];
for (let c = 0; c < 0x10000; ++c) if (/\s/.test(String.fromCharCode(c))) spaces.push(c);
const read = texts.map(text => {
  const tokens = [];
  for (const m of text.matchAll(token)) {
    if (!committed(m[1])) continue;
    const start = m.index + m[0].length - m[1].length;
    tokens.push([start, start + m[1].length]);
  }
  const t = trigger.exec(text);
  return {tokens, quote: /\s/.test(text), trimmed: units(text.trim()),
          trigger: t ? [t.index + t[0].length - t[1].length - t[2].length, t[2].length] : null,
          compact: units(text.replace(spacedQuote, '$1"$2"'))};
});
process.stdout.write(JSON.stringify({spaces, read}));
)js";

// Carries a text to the script as numbers, because a lone surrogate has no valid UTF-8 form and
// could not pass through a JSON string unchanged. The script rebuilds each text with
// String.fromCharCode.
QJsonArray codeUnits(const QString &text)
{
    QJsonArray units;
    for (const QChar c : text)
        units.append(int(c.unicode()));
    return units;
}

// Turns the engine's number arrays back into text unit by unit, so lone surrogates return as they
// were and results can be compared as QString.
QString fromCodeUnits(const QJsonArray &units)
{
    QString text;
    for (const QJsonValue &unit : units)
        text.append(QChar(char16_t(unit.toInt())));
    return text;
}

// What the engine made of the texts; none when no engine is installed.
std::optional<QJsonObject> readWithScriptEngine(const QList<QString> &texts)
{
    // findExecutable searches PATH and gives an empty string when there is no such program; the
    // tests then skip instead of failing.
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (node.isEmpty())
        return std::nullopt;
    // The directory and both files in it are deleted when this object goes out of scope, so it has
    // to outlive the process that reads them.
    QTemporaryDir dir;
    QFile script(dir.filePath(QStringLiteral("reader.js")));
    QFile input(dir.filePath(QStringLiteral("texts.json")));
    if (!script.open(QIODevice::WriteOnly) || !input.open(QIODevice::WriteOnly))
        return std::nullopt;
    script.write(kEcmaReader);
    // Closing flushes the buffered write: the script must be complete on disk before node starts.
    // The same holds for the input file below.
    script.close();
    QJsonArray all;
    for (const QString &text : texts)
        all.append(codeUnits(text));
    input.write(QJsonDocument(all).toJson(QJsonDocument::Compact));
    input.close();
    QProcess process;
    // node puts its own path and the script's path first, so the texts file is process.argv[2] in
    // the reader.
    process.start(node, {script.fileName(), input.fileName()});
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        ADD_FAILURE() << process.readAllStandardError().toStdString();
        // An empty object, not nullopt, keeps a failed run from passing for a missing engine: the
        // tests go on and stop at their size assertions, since "spaces" and "read" then come out
        // empty.
        return QJsonObject();
    }
    return QJsonDocument::fromJson(process.readAllStandardOutput()).object();
}

// Texts of the mention grammar's pieces, each with at least one lone
// surrogate, from a fixed seed.
QList<QString> textsWithLoneSurrogates(int count)
{
    // Besides triggers, quotes and path parts, the list holds several kinds of white space, U+0085
    // as a near miss, and one character that is itself a surrogate pair.
    const QStringList pieces{QStringLiteral("@"), QStringLiteral("/"), QStringLiteral("\""), QStringLiteral(" "),
                             QStringLiteral("\t"), QStringLiteral("\n"), QStringLiteral("\u00A0"),
                             QStringLiteral("\u0085"), QStringLiteral("\uFEFF"), QStringLiteral("\u3000"),
                             QStringLiteral("main.dart"), QStringLiteral("lib/"), QStringLiteral("Shop:"),
                             QStringLiteral("my notes"), QStringLiteral("x"), QStringLiteral("\U0001F600")};
    quint32 seed = 20260101;
    // A linear congruential step on an unsigned 32-bit state, where overflow wraps by definition.
    // The low 8 bits are shifted out because they repeat with short periods. The bound must not be
    // zero. Each call moves the state, so adding or reordering calls changes the texts that
    // follow.
    const auto next = [&seed](quint32 bound) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % bound;
    };
    QList<QString> texts;
    for (int i = 0; i < count; ++i) {
        // Half of them open with a trigger, so that most hold a token.
        QString text = next(2) == 0 ? QStringLiteral("@") : QString();
        const quint32 length = 1 + next(8);
        for (quint32 p = 0; p < length; ++p)
            text += pieces.at(int(next(quint32(pieces.size()))));
        const int lone = int(next(3));
        // One draw in three gives a high surrogate (D800 to DBFF), the other two a low one (DC00
        // to DFFF).
        const char16_t unit = lone == 0 ? char16_t(0xD800 + next(0x400)) : char16_t(0xDC00 + next(0x400));
        // The bound is the size plus one, so the unit can also land after the last character.
        text.insert(qsizetype(next(quint32(text.size() + 1))), QChar(unit));
        if (QStringView(text).isValidUtf16()) {
            --i; // the unit paired up with its neighbour
            continue;
        }
        texts.append(text);
    }
    return texts;
}

} // namespace

// Every code unit is white space exactly when the engine's "\s" says so, the
// pattern's "\s" and the helper agree, and trimming takes the same ends:
// U+0085 is no white space, U+FEFF is.
TEST(EcmaTextReadingTest, WhiteSpaceIsTheScriptsOwn)
{
    // U+0085 stands at both ends of the first text and stops the trimming at once, so the space
    // and the U+FEFF inside stay. In the second, U+FEFF and U+2028 go from the front and U+00A0
    // from the back, leaving "b".
    const std::optional<QJsonObject> engine = readWithScriptEngine({QStringLiteral("\u0085 a\uFEFF\u0085"),
                                                                    QStringLiteral("\uFEFF\u2028b\u00A0")});
    if (!engine)
        GTEST_SKIP() << "node is not installed";
    QSet<int> spaces;
    for (const QJsonValue &c : engine->value(QStringLiteral("spaces")).toArray())
        spaces.insert(c.toInt());
    // An empty reply stops here, before the loop can report a mismatch for each white space unit.
    ASSERT_GT(spaces.size(), 20);
    static const AiTextPattern space(QStringLiteral("^\\s$"));
    // The counter is an int because a char16_t would wrap to 0 after 0xFFFF and the loop would not
    // end. The range takes in the surrogates, so the pattern meets lone ones here too.
    for (int c = 0; c < 0x10000; ++c) {
        const QChar unit{char16_t(c)};
        EXPECT_EQ(EcmaWhiteSpace::contains(unit), spaces.contains(c)) << std::hex << c;
        EXPECT_EQ(space.isMatch(QString(unit)), spaces.contains(c)) << std::hex << c;
    }
    const QJsonArray read = engine->value(QStringLiteral("read")).toArray();
    EXPECT_EQ(EcmaWhiteSpace::trimmed(QStringLiteral("\u0085 a\uFEFF\u0085")),
              fromCodeUnits(read.at(0).toObject().value(QStringLiteral("trimmed")).toArray()));
    EXPECT_EQ(EcmaWhiteSpace::trimmed(QStringLiteral("\uFEFF\u2028b\u00A0")), QStringLiteral("b"));
}

// The mention rules on U+0085 and U+FEFF, where Qt's own trimming differs.
TEST(EcmaTextReadingTest, MentionRulesTakeOnlyTheScriptsWhiteSpace)
{
    // An unquoted token runs up to the next white space. U+0085 does not end it, so the name can
    // stay bare; U+FEFF would cut it after "my", so it needs quotes.
    EXPECT_FALSE(AiComposerMentionFormatter::bodyNeedsQuoting(QStringLiteral("my\u0085notes.md")));
    EXPECT_TRUE(AiComposerMentionFormatter::bodyNeedsQuoting(QStringLiteral("my\uFEFFnotes.md")));
    EXPECT_EQ(AiComposerMentionFormatter::bodyFromMentionToken(QStringLiteral("@\u0085a.md")),
              QStringLiteral("\u0085a.md"));
    EXPECT_EQ(AiComposerMentionFormatter::bodyFromMentionToken(QStringLiteral("@\uFEFF\"a b.md\"")),
              QStringLiteral("a b.md"));
    // U+0085 survives the trimming and stands where the trigger should be, so this is no mention.
    // U+FEFF is trimmed away, and the dot in "a.dart" then makes the token a committed one.
    EXPECT_FALSE(AiComposerMentionFormatter::looksLikeCommittedMentionToken(QStringLiteral("\u0085@a.dart")));
    EXPECT_TRUE(AiComposerMentionFormatter::looksLikeCommittedMentionToken(QStringLiteral("\uFEFF@a.dart")));
    // U+0085 counts as text, so it stays and a separating space follows it. In the next case the
    // U+FEFF is trimmed off the end before that space is added.
    EXPECT_EQ(AiComposerMentionFormatter::appendAttachmentToken(QStringLiteral("a.png"), QStringLiteral("hi\u0085")),
              QStringLiteral("hi\u0085 @a.png "));
    EXPECT_EQ(AiComposerMentionFormatter::appendAttachmentToken(QStringLiteral("a.png"), QStringLiteral("hi\uFEFF")),
              QStringLiteral("hi @a.png "));
    // The token goes together with the space after it, and the U+FEFF is trimmed from the end,
    // while the U+0085 in front is kept.
    EXPECT_EQ(AiComposerMentionFormatter::stripAttachmentTokens({QStringLiteral("a.png")},
                                                                QStringLiteral("\u0085@a.png x\uFEFF")),
              QStringLiteral("\u0085x"));
    EXPECT_EQ(AiComposerContextInjection::atAlias(QStringLiteral("lib/a.dart"), QStringLiteral("\u0085")),
              QStringLiteral("@\u0085:lib/a.dart"));
}

// 3,000 texts with a lone surrogate: PCRE2 refuses such a subject, the
// script reads the surrogate as one more character. Tokens, quoting, the
// trigger at the end and the compacted text are the engine's, offsets
// included, and the texts keep their own code units.
TEST(EcmaTextReadingTest, TextsWithALoneSurrogateReadAsTheScriptReadsThem)
{
    const QList<QString> texts = textsWithLoneSurrogates(3000);
    const std::optional<QJsonObject> engine = readWithScriptEngine(texts);
    if (!engine)
        GTEST_SKIP() << "node is not installed";
    const QJsonArray read = engine->value(QStringLiteral("read")).toArray();
    ASSERT_EQ(read.size(), texts.size());
    int withTokens = 0;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const QString &text = texts.at(i);
        const QJsonObject expected = read.at(i).toObject();
        SCOPED_TRACE(testing::Message() << "text " << i);
        QJsonArray tokens;
        for (const AiComposerMentionToken &token : AiComposerMentionFormatter::tokensIn(text)) {
            // Both sides count UTF-16 code units and exclude the end, so the pairs can be compared
            // without conversion.
            tokens.append(QJsonArray{token.start, token.end});
            EXPECT_EQ(token.text, text.mid(token.start, token.end - token.start));
        }
        withTokens += tokens.isEmpty() ? 0 : 1;
        EXPECT_EQ(tokens, expected.value(QStringLiteral("tokens")).toArray());
        EXPECT_EQ(AiComposerMentionFormatter::bodyNeedsQuoting(text), expected.value(QStringLiteral("quote")).toBool());
        // The cursor is put at the end of the text because the reader's trigger pattern is
        // anchored there.
        const std::optional<AiComposerSlashTrigger> trigger = AiComposerSlashTrigger::detect(int(text.size()), text);
        const QJsonValue expectedTrigger = expected.value(QStringLiteral("trigger"));
        // The reader writes null, not an array, when it finds no trigger.
        ASSERT_EQ(trigger.has_value(), expectedTrigger.isArray());
        if (trigger) {
            // The start is the trigger character itself, without the white space before it: in "x
            // @ma" the match begins at 1 and is 4 long, so 1 + 4 - 1 - 2 gives 2, and the query
            // "ma" begins at 3.
            EXPECT_EQ(trigger->start, expectedTrigger.toArray().at(0).toInt());
            EXPECT_EQ(trigger->query, text.mid(trigger->start + 1, expectedTrigger.toArray().at(1).toInt()));
        }
        EXPECT_EQ(AiComposerMentionFormatter::compactMentionText(text),
                  fromCodeUnits(expected.value(QStringLiteral("compact")).toArray()));
    }
    // Keeps the comparison from passing on empty token lists alone: more than one text in five
    // must hold a token.
    EXPECT_GT(withTokens, 600);
}
