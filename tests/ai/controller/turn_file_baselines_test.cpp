/*
 * Checks how the text a file had before an agent's edit is found, cached and stored, from the
 * paths named in a reply to the map kept with the sealed message. The tests fill the project
 * files, transcript, IDE, disk and turn by hand, call one lookup or merge step and compare whole
 * maps. Those maps are keyed by path, and one file can sit under several spellings: as the agent
 * wrote it, normalised, and as the project lists it. An empty value means that no before text is
 * known, which differs from a missing key. The turn session carries state between calls, so within
 * a test the order of streaming, applying and resetting matters.
 */
#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_project_files.h"
#include "app/ai/controller/ai_assistant_transcript.h"
#include "app/ai/controller/ai_turn_file_baselines.h"
#include "app/ai/model/ai_active_turn_session.h"
#include "app/ai/model/diff_baseline_helper.h"
#include "tests/ai/qstring_printer.h"
#include "tests/fixtures/assistant_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace orvane;
using namespace orvane::test;

namespace {

// The turn, the selected chat, the scope and the built messages share this uid, so lookups that
// start from the scope land on the transcript the test filled.
const QString kBaselinesChat = QStringLiteral("A");
// In a live map this one-character string means "a before text exists, but is not carried here".
// It is not empty, so it can be told apart from the empty value that means there is none.
const QString kBeforeTextMarker(QChar(0x0001));

// Puts the path between the quotes unchanged, so tests can pass backslashes, leading slashes or
// climbing paths. The closing newline lets fences be joined with + while each one still opens at
// the start of a line.
QString baselineWriteFence(const QString &path)
{
    return QStringLiteral("```orvane-write path=\"") + path + QStringLiteral("\"\nnew text\n```\n");
}

FileModel baselineProjectFile(const QString &path, const QString &content)
{
    return FileModel{FileModel::uidForPath(path), QStringLiteral("P"), path, content, QStringLiteral("dart"), {}};
}

// The map is attached as given, with no normalising or filtering, so a test can store empty
// values, markers and protected paths and see what the readers make of them.
MessageModel baselineMessage(const QString &id, MessageRole role, const QMap<QString, QString> &baselines)
{
    MessageModel message = AssistantFixture::chatMessage(id, role, QStringLiteral("text of ") + id, kBaselinesChat);
    message.fileBaselines = baselines;
    return message;
}

// Chat A is on screen with a turn; the tests fill in its files, transcript
// and turn state.
class FileBaselinesTest : public AssistantFixture {
public:
    FileBaselinesTest()
    {
        turn = assistant().core().ensureTurnSession(kBaselinesChat);
        ChatSessionModel chat;
        chat.uid = kBaselinesChat;
        assistant().chat()._chats = {chat};
        assistant().chat()._selectedChatId = kBaselinesChat;
        scope = TurnScope{kBaselinesChat, turn};
        // The helper is one instance for the whole process. Without this, a HEAD text cached by an
        // earlier test could answer a lookup here.
        GitDiffBaselineHelper::instance().clear();
    }
    ~FileBaselinesTest() override
    {
        // A test may install a reader that captures its own locals by reference. Those are gone
        // once the test body has ended, so the reader is dropped here before another test can
        // reach it.
        GitDiffBaselineHelper::instance().setHeadReader({});
        GitDiffBaselineHelper::instance().clear();
    }

    AiTurnFileBaselines &baselines() { return assistant().fileBaselines(); }
    AiAssistantProjectFiles &files() { return assistant().projectFiles(); }

    // The turn has streamed `text` and is no longer streaming: the display
    // map resolves real before texts.
    void streamedAndStopped(const QString &text)
    {
        turn->showStreamText(text);
        turn->setStreaming(false);
    }

    // Returns void because ASSERT_TRUE needs that. A failed open ends this helper but not the
    // calling test. The QFile destructor closes the file, so the text is on disk when the call
    // returns.
    static void write(const QString &path, const QString &text)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }

    // The scope refers to this same session, so what a test changes through `turn` is what the
    // calls given `scope` see.
    std::shared_ptr<TurnSession> turn;
    TurnScope scope;
};

} // namespace

// Each text goes through both extractors. The first reports files the reply writes or shows in
// fences, the second adds files it says it has read, explored or checked.
TEST_F(FileBaselinesTest, PathsOfAReplyComeInOrderOfDiscoveryWithoutRepeats)
{
    struct Case {
        const char *what;
        QString text;
        QStringList inResponse;
        QStringList referenced;
    };
    // In the first case lib/late.dart opens the text yet comes last, because plain code fences are
    // collected after the write, patch and file fences. lib/a.dart is named twice and keeps its
    // first place, and the blanks around lib/b.dart are trimmed. In the third case the labels
    // match in either letter case, after leading blanks and before a tab.
    const QList<Case> cases = {
        {"writes, patches and file fences, then code fences",
         QStringLiteral("```dart lib/late.dart\n```\n```orvane-str-replace path=\"lib/a.dart\"\n```\n"
                        "```orvane-file  path=\" lib/b.dart \"\n```\n") + baselineWriteFence(QStringLiteral("lib/a.dart")),
         {QStringLiteral("lib/a.dart"), QStringLiteral("lib/b.dart"), QStringLiteral("lib/late.dart")},
         {QStringLiteral("lib/a.dart"), QStringLiteral("lib/b.dart"), QStringLiteral("lib/late.dart")}},
        {"fences name known folders, index.html and web files only",
         QStringLiteral("``` index.html\n```\n```css web/site.css\n```\n```js\nconsole.log(1)\n```\n"
                        "```yaml pubspec.yaml\n```\n```html\n```\n```ts src/app.ts\n```\n"),
         {QStringLiteral("index.html"), QStringLiteral("web/site.css"), QStringLiteral("src/app.ts")},
         {QStringLiteral("index.html"), QStringLiteral("web/site.css"), QStringLiteral("src/app.ts")}},
        {"explored, read and checked files count only as referenced",
         QStringLiteral("Read: lib/main.dart\n  explore: docs/notes.md\nCHECKED:\tpubspec.yaml\nI read: nothing\n")
             + baselineWriteFence(QStringLiteral("lib/main.dart")),
         {QStringLiteral("lib/main.dart")},
         {QStringLiteral("lib/main.dart"), QStringLiteral("docs/notes.md"), QStringLiteral("pubspec.yaml")}},
        {"an empty path is no path", QStringLiteral("```orvane-write path=\"\"\n```\n```orvane-write path=\"  \"\n```"),
         {}, {}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(AiTurnFileBaselines::pathsInStreamResponse(c.text), c.inResponse) << c.what;
        EXPECT_EQ(AiTurnFileBaselines::pathsReferencedInMessage(c.text), c.referenced) << c.what;
    }
}

// A later step runs when the earlier ones found nothing, so an exact key beats a normalised one,
// and the bare file name is the last resort.
TEST_F(FileBaselinesTest, LookupMatchesExactThenNormalisedThenOneFileName)
{
    struct Case {
        const char *what;
        QMap<QString, QString> map;
        QString path;
        // std::nullopt means no key matched, while an empty QString means a key matched and its
        // value is empty. Callers need the difference to tell an unknown file from one known to
        // have had no text.
        std::optional<QString> expected;
    };
    // "\lib\a.dart" normalises to "lib/a.dart" and hits that key. "x/a.dart" misses both steps,
    // and its name then fits lib/a.dart and test/a.dart, so the lookup gives up rather than pick
    // one. File names are compared whole: "a.dart" does not match "data.dart".
    const QList<Case> cases = {
        {"exact key wins over its normalised twin",
         {{QStringLiteral("/lib/a.dart"), QStringLiteral("exact")}, {QStringLiteral("lib/a.dart"), QStringLiteral("n")}},
         QStringLiteral("/lib/a.dart"), QStringLiteral("exact")},
        {"backslashes and a leading slash find the normalised key", {{QStringLiteral("lib/a.dart"), QStringLiteral("A")}},
         QStringLiteral("\\lib\\a.dart"), QStringLiteral("A")},
        {"a unique file name", {{QStringLiteral("app\\lib\\a.dart"), QStringLiteral("A")}}, QStringLiteral("a.dart"),
         QStringLiteral("A")},
        {"the same name in two folders", {{QStringLiteral("lib/a.dart"), QStringLiteral("L")},
                                          {QStringLiteral("test/a.dart"), QStringLiteral("T")}},
         QStringLiteral("x/a.dart"), std::nullopt},
        {"an empty value is found", {{QStringLiteral("lib/a.dart"), QString()}}, QStringLiteral("lib/a.dart"), QString()},
        {"a name that only ends like the file", {{QStringLiteral("lib/data.dart"), QStringLiteral("D")}},
         QStringLiteral("a.dart"), std::nullopt},
        {"a path without a file name", {{QStringLiteral("lib/a.dart"), QStringLiteral("A")}}, QStringLiteral("lib/"),
         std::nullopt},
        {"an empty map", {}, QStringLiteral("lib/a.dart"), std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AiTurnFileBaselines::baselineLookup(c.map, c.path), c.expected) << c.what;
}

// Two main.dart files: which one the agent meant is unknown, so nothing is
// stored under a catalog path, even for the file whose path is exact.
TEST_F(FileBaselinesTest, ASharedFileNameGivesNoCatalogPathAndAliasesOnlyTheWrittenForms)
{
    files()._files = {baselineProjectFile(QStringLiteral("lib/main.dart"), QStringLiteral("app")),
                      baselineProjectFile(QStringLiteral("example/lib/main.dart"), QStringLiteral("example"))};
    // This file is not in the project list, just held as agent text, yet the catalog lookups below
    // find it.
    files().holdAgentText(QStringLiteral("lib/widgets/card.dart"), QStringLiteral("card"));

    EXPECT_EQ(baselines().catalogPathForBaseline(QStringLiteral("lib/main.dart")), std::nullopt);
    // The leading backslash is normalised away, and the bare name that is left fits a single known
    // file, so the full path comes back.
    EXPECT_EQ(baselines().catalogPathForBaseline(QStringLiteral("\\card.dart")),
              QStringLiteral("lib/widgets/card.dart"));
    EXPECT_EQ(baselines().catalogPathForBaseline(QStringLiteral("lib/none.dart")), std::nullopt);

    QMap<QString, QString> map;
    baselines().aliasBaseline(map, QStringLiteral("/lib/main.dart"), QStringLiteral("before"));
    // Two keys, the form as written and the normalised one. A third would be the catalog path,
    // which the shared name main.dart withholds.
    EXPECT_EQ(map, (QMap<QString, QString>{{QStringLiteral("/lib/main.dart"), QStringLiteral("before")},
                                           {QStringLiteral("lib/main.dart"), QStringLiteral("before")}}));
    map.clear();
    baselines().aliasBaseline(map, QStringLiteral("card.dart"), QString());
    // An empty text is stored too. Here the written and the normalised form are the same key, and
    // the second entry is the catalog path.
    EXPECT_EQ(map, (QMap<QString, QString>{{QStringLiteral("card.dart"), QString()},
                                           {QStringLiteral("lib/widgets/card.dart"), QString()}}));

    // The session's text is found by the normalised path or the catalog path.
    EXPECT_EQ(baselines().sessionContentForBaseline(QStringLiteral("\\lib\\main.dart")), QStringLiteral("app"));
    // The short name leads to the text through the catalog path. The bare "main.dart" below has no
    // catalog path and no exact match, so it yields an empty text.
    EXPECT_EQ(baselines().sessionContentForBaseline(QStringLiteral("card.dart")), QStringLiteral("card"));
    EXPECT_EQ(baselines().sessionContentForBaseline(QStringLiteral("main.dart")), QString());

    // Only real texts are remembered for the turn.
    baselines().rememberStreamBaseline(scope, QStringLiteral("card.dart"), QString());
    // An empty text must leave no entry, or it would look like a recorded result and hide a real
    // text found later in the turn.
    EXPECT_TRUE(turn->streamBaselines().isEmpty());
    baselines().rememberStreamBaseline(scope, QStringLiteral("card.dart"), QStringLiteral("old"));
    EXPECT_EQ(turn->streamBaselines().value(QStringLiteral("lib/widgets/card.dart")), QStringLiteral("old"));
}

// Messages are merged from oldest to newest. A real text replaces what is there, but a marker or
// an empty value does not replace a real text.
TEST_F(FileBaselinesTest, AChatsStoredBaselinesKeepRealTextsAndLaterOnesWin)
{
    const QString a = QStringLiteral("lib/a.dart");
    const QString b = QStringLiteral("lib/b.dart");
    const QString c = QStringLiteral("lib/c.dart");
    const QString secret = QStringLiteral(".env");
    // Traced by path: a starts as "a1", and the empty value in r1 and the marker in r2 leave it
    // alone. b goes from "b1" to "b2". c has no real text anywhere, so its marker stays and the
    // later empty value does not erase it. The protected .env is left out altogether.
    assistant().transcript()._messages = {
        baselineMessage(QStringLiteral("u1"), MessageRole::user, {{a, QStringLiteral("a1")}, {b, QStringLiteral("b1")},
                                                              {secret, QStringLiteral("KEY=1")}}),
        baselineMessage(QStringLiteral("r1"), MessageRole::assistant, {{a, QString()}, {b, QStringLiteral("b2")},
                                                                   {c, kBeforeTextMarker}}),
        baselineMessage(QStringLiteral("r2"), MessageRole::assistant, {{a, kBeforeTextMarker}, {c, QString()}}),
    };
    EXPECT_EQ(baselines().storedChatFileBaselines(),
              (QMap<QString, QString>{{a, QStringLiteral("a1")}, {b, QStringLiteral("b2")}, {c, kBeforeTextMarker}}));
}

TEST_F(FileBaselinesTest, AReplysMergeNeverReplacesAUserBaselineWithAnEmptyOne)
{
    const QString a = QStringLiteral("lib/a.dart");
    const QString b = QStringLiteral("lib/b.dart");
    assistant().transcript()._messages = {
        baselineMessage(QStringLiteral("u0"), MessageRole::user, {{b, QStringLiteral("too early")}}),
        baselineMessage(QStringLiteral("u1"), MessageRole::user, {{a, QStringLiteral("user a")}, {b, QStringLiteral("user b")}}),
        baselineMessage(QStringLiteral("r0"), MessageRole::assistant, {}),
        baselineMessage(QStringLiteral("r1"), MessageRole::assistant, {}),
    };
    // One entry for each rule: an empty value for a file the user side knows under another
    // spelling, a real text that beats the user's, an empty value for a file unknown to the user
    // side, and a protected path.
    const QMap<QString, QString> own = {{QStringLiteral("/lib/a.dart"), QString()},
                                        {b, QStringLiteral("reply b")},
                                        {QStringLiteral("lib/new.dart"), QString()},
                                        {QStringLiteral(".env"), QStringLiteral("KEY=1")}};
    // The search goes back from r1, passes over the reply r0 and stops at the nearest user
    // message, u1. The older u0 adds nothing, so "too early" does not show up.
    EXPECT_EQ(baselines().userBaselinesBeforeAssistant(QStringLiteral("r1")),
              (QMap<QString, QString>{{a, QStringLiteral("user a")}, {b, QStringLiteral("user b")}}));
    // An unknown id gives an empty map, as does a message with no user message before it, such as
    // u0 below.
    EXPECT_EQ(baselines().userBaselinesBeforeAssistant(QStringLiteral("missing")), (QMap<QString, QString>{}));
    EXPECT_EQ(baselines().userBaselinesBeforeAssistant(QStringLiteral("u0")), (QMap<QString, QString>{}));
    // "/lib/a.dart" is empty and the user side knows lib/a.dart: left out.
    EXPECT_EQ(baselines().fileBaselinesForDisplayCache(QStringLiteral("r1"), own),
              (QMap<QString, QString>{{a, QStringLiteral("user a")},
                                      {b, QStringLiteral("reply b")},
                                      {QStringLiteral("lib/new.dart"), QString()}}));
    // Without a user message before it, the reply's own map, protected paths left out.
    EXPECT_EQ(baselines().fileBaselinesForDisplayCache(QStringLiteral("u0"), own).keys(),
              (QStringList{QStringLiteral("/lib/a.dart"), b, QStringLiteral("lib/new.dart")}));
}

// While the reply streams, the parse only learns whether a before text
// exists: no file text ever travels in the live map.
TEST_F(FileBaselinesTest, TheLiveMapHoldsOnlyMarkersAndEmptyValues)
{
    // lib/applied.dart and lib/recorded.dart already hold the agent's text in the session. Once a
    // path is marked as applied, its session text no longer proves that a before text exists; a
    // recorded baseline is needed.
    files()._files = {baselineProjectFile(QStringLiteral("lib/untouched.dart"), QStringLiteral("untouched text")),
                      baselineProjectFile(QStringLiteral("lib/applied.dart"), QStringLiteral("agent's new text")),
                      baselineProjectFile(QStringLiteral("lib/recorded.dart"), QStringLiteral("agent's other text"))};
    turn->setStreaming(true);
    turn->markFilesApplied({QStringLiteral("lib/applied.dart"), QStringLiteral("lib/recorded.dart")});
    turn->resetStreamBaselines({{QStringLiteral("lib/recorded.dart"), QStringLiteral("recorded before")},
                                 {QStringLiteral("lib/applied.dart"), QString()}});
    const QString text = baselineWriteFence(QStringLiteral("\\lib\\untouched.dart")) + baselineWriteFence(QStringLiteral("lib/applied.dart"))
                         + baselineWriteFence(QStringLiteral("/lib/recorded.dart")) + baselineWriteFence(QStringLiteral("lib/brand_new.dart"))
                         + baselineWriteFence(QStringLiteral(".env"));
    turn->showStreamText(text);

    const QMap<QString, QString> live = baselines().lightweightStreamBaselinesForParse(scope, text);
    // untouched is in the session and not applied, so it gets the marker. applied has just an
    // empty record and brand_new is unknown, so both are empty. recorded has a real record, shown
    // as a marker rather than as its text. The two oddly written paths appear under both
    // spellings, and .env is absent.
    EXPECT_EQ(live, (QMap<QString, QString>{{QStringLiteral("\\lib\\untouched.dart"), kBeforeTextMarker},
                                            {QStringLiteral("lib/untouched.dart"), kBeforeTextMarker},
                                            {QStringLiteral("lib/applied.dart"), QString()},
                                            {QStringLiteral("/lib/recorded.dart"), kBeforeTextMarker},
                                            {QStringLiteral("lib/recorded.dart"), kBeforeTextMarker},
                                            {QStringLiteral("lib/brand_new.dart"), QString()}}));
    // While streaming the display map is that same live map.
    EXPECT_EQ(baselines().streamBaselinesForDisplay(scope), live);
}

// The map is rebuilt when the set of applied paths changes, not when the text grows, so
// consecutive chunks of a stream can reuse one map.
TEST_F(FileBaselinesTest, TheDisplayMapIsOneObjectUntilTheAppliedPathsChange)
{
    files()._files = {baselineProjectFile(QStringLiteral("lib/a.dart"), QStringLiteral("a")),
                      baselineProjectFile(QStringLiteral("lib/b.dart"), QStringLiteral("b"))};
    turn->setStreaming(true);
    turn->showStreamText(baselineWriteFence(QStringLiteral("lib/a.dart")));
    const QMap<QString, QString> first = baselines().streamBaselinesForDisplay(scope);
    EXPECT_EQ(first.value(QStringLiteral("lib/a.dart")), kBeforeTextMarker);

    // The reply grew: the cached map comes back as it was.
    turn->showStreamText(turn->record().currentStreamText + baselineWriteFence(QStringLiteral("lib/b.dart")));
    const QMap<QString, QString> second = baselines().streamBaselinesForDisplay(scope);
    // isSharedWith is true when both QMaps point to the same data, so it proves the cached map
    // came back, where == would also accept an equal map built again. The maps are const so that
    // reading them cannot detach them.
    EXPECT_TRUE(second.isSharedWith(first));
    // The price of the cache: a path that arrives later in the stream stays unlisted until the
    // next rebuild.
    EXPECT_FALSE(second.contains(QStringLiteral("lib/b.dart")));

    // The turn applied a file: a new map.
    turn->markFilesApplied({QStringLiteral("lib/a.dart")});
    const QMap<QString, QString> third = baselines().streamBaselinesForDisplay(scope);
    EXPECT_FALSE(third.isSharedWith(first));
    // lib/a.dart loses its marker, since its session text now counts as the agent's own and no
    // earlier text was recorded for it. The rebuild also picks up lib/b.dart.
    EXPECT_EQ(third.value(QStringLiteral("lib/a.dart")), QString());
    EXPECT_EQ(third.value(QStringLiteral("lib/b.dart")), kBeforeTextMarker);
    EXPECT_TRUE(baselines().streamBaselinesForDisplay(scope).isSharedWith(third));

    // A new turn starts from the overlay, protected paths left out, and
    // drops the cache.
    files().holdAgentText(QStringLiteral("lib/a.dart"), QStringLiteral("overlay a"));
    files().holdAgentText(QStringLiteral(".env"), QStringLiteral("KEY=1"));
    files()._resetStreamBaselinesForTurn(scope);
    EXPECT_EQ(turn->streamBaselines(),
              (QMap<QString, QString>{{QStringLiteral("lib/a.dart"), QStringLiteral("overlay a")}}));
    // The map used for parsing is reset together with the recorded one, so nothing from the
    // previous turn is left in it.
    EXPECT_EQ(turn->streamBaselinesForParse(), turn->streamBaselines());
    EXPECT_FALSE(baselines().streamBaselinesForDisplay(scope).isSharedWith(third));
}

// After the stream, each named path gets the best before text there is:
// recorded, the IDE's, the user message's, the session's, the disk's.
TEST_F(FileBaselinesTest, TheFinishedTurnsDisplayMapResolvesRealBeforeTexts)
{
    QTemporaryDir project;
    ASSERT_TRUE(project.isValid());
    write(project.filePath(QStringLiteral("lib/on_disk.dart")), QStringLiteral("disk text"));
    world.ide.root = project.path();
    world.ide.baselines = {{QStringLiteral("lib/ide.dart"), QStringLiteral("ide before")}};
    // Each file that has a before text gets it from one source alone, so a wrong value below
    // points straight to the source that was missed. applied_new and nowhere have none.
    files()._files = {baselineProjectFile(QStringLiteral("lib/session.dart"), QStringLiteral("session text"))};
    MessageModel user = baselineMessage(QStringLiteral("u1"), MessageRole::user,
                                    {{QStringLiteral("lib/user.dart"), QStringLiteral("user before")}});
    assistant().transcript()._messages = {user};
    // Ties the turn to its user message, which is where the before text of lib/user.dart comes
    // from.
    turn->bindPrompt(user.uid);
    turn->resetStreamBaselines({{QStringLiteral("lib/recorded.dart"), QStringLiteral("recorded before")}});
    turn->markFilesApplied({QStringLiteral("lib/recorded.dart"), QStringLiteral("lib/user.dart"),
                            QStringLiteral("lib/applied_new.dart")});
    QString text;
    for (const char *path : {"lib/recorded.dart", "lib/ide.dart", "lib/user.dart", "lib/session.dart",
                             "lib/on_disk.dart", "lib/applied_new.dart", "lib/nowhere.dart"})
        text += baselineWriteFence(QString::fromUtf8(path));
    streamedAndStopped(text);

    const QMap<QString, QString> shown = baselines().streamBaselinesForDisplay(scope);
    const QList<std::pair<const char *, QString>> expected = {
        {"lib/recorded.dart", QStringLiteral("recorded before")}, {"lib/ide.dart", QStringLiteral("ide before")},
        {"lib/user.dart", QStringLiteral("user before")},         {"lib/session.dart", QStringLiteral("session text")},
        {"lib/on_disk.dart", QStringLiteral("disk text")},        {"lib/applied_new.dart", QString()},
        {"lib/nowhere.dart", QString()},
    };
    for (const auto &[path, before] : expected) {
        // Checked apart from the value, because value() also returns an empty string for a missing
        // key. The last two paths must be present and empty.
        EXPECT_TRUE(shown.contains(QString::fromUtf8(path))) << path;
        EXPECT_EQ(shown.value(QString::fromUtf8(path)), before) << path;
    }
    // What was resolved is remembered for the rest of the turn.
    EXPECT_EQ(turn->streamBaselines().value(QStringLiteral("lib/on_disk.dart")), QStringLiteral("disk text"));
    // A path that found no text is shown as empty but not recorded, in line with the rule that the
    // turn remembers real texts alone.
    EXPECT_FALSE(turn->streamBaselines().contains(QStringLiteral("lib/nowhere.dart")));

    // A stored reply is drawn from the same sources.
    const QMap<QString, QString> forReply = baselines().fileBaselinesForResponse(
        QStringLiteral("r1"), baselineWriteFence(QStringLiteral("lib/ide.dart")) + baselineWriteFence(QStringLiteral("/lib/on_disk.dart")),
        {{QStringLiteral("lib/kept.dart"), QStringLiteral("kept")}});
    // lib/kept.dart is not named in the reply; it comes from the map passed in, which is merged
    // with the resolved paths. The path written with a leading slash is stored under both
    // spellings.
    EXPECT_EQ(forReply, (QMap<QString, QString>{{QStringLiteral("lib/ide.dart"), QStringLiteral("ide before")},
                                                {QStringLiteral("/lib/on_disk.dart"), QStringLiteral("disk text")},
                                                {QStringLiteral("lib/on_disk.dart"), QStringLiteral("disk text")},
                                                {QStringLiteral("lib/kept.dart"), QStringLiteral("kept")}}));
    const QMap<QString, QString> existing = baselines().existingFilesForResponse(
        QStringLiteral("r1"), QStringLiteral("read: lib/session.dart\nchecked: lib/nowhere.dart\n"), {});
    // Files that were merely read or checked count here, but one without any text is dropped
    // instead of being listed as empty.
    EXPECT_EQ(existing, (QMap<QString, QString>{{QStringLiteral("lib/session.dart"), QStringLiteral("session text")}}));
}

// Paths come from the agent. Whatever they say, a read stays inside the
// project: a path that climbs out, an absolute one and a link that leads
// out are never read and give no before text.
TEST_F(FileBaselinesTest, PathsLeavingTheProjectAreNeverRead)
{
    QTemporaryDir area;
    ASSERT_TRUE(area.isValid());
    // The project is a subfolder, so "../x" and "lib/../../x" both lead to a file that really
    // exists beside it. An empty result then means the path was refused, not that the file was
    // missing.
    const QString root = area.filePath(QStringLiteral("project"));
    write(area.filePath(QStringLiteral("x")), QStringLiteral("outside the project"));
    write(area.filePath(QStringLiteral("secret.dart")), QStringLiteral("outside through a link"));
    write(root + QStringLiteral("/lib/inside.dart"), QStringLiteral("inside"));
    // The path of this link looks harmless as text, so it can be refused only by finding out where
    // the link leads.
    ASSERT_TRUE(QFile::link(area.filePath(QStringLiteral("secret.dart")), root + QStringLiteral("/lib/link.dart")));
    world.ide.root = root;
    ScopedPort<ProjectFiles, ReadRecordingProjectFiles> disk;

    const QStringList escaping = {QStringLiteral("../x"), QStringLiteral("/etc/passwd"), QStringLiteral("lib/link.dart"),
                                  QStringLiteral("lib/../../x")};
    QString text;
    for (const QString &path : escaping + QStringList{QStringLiteral("lib/inside.dart")})
        text += baselineWriteFence(path);
    streamedAndStopped(text);

    const QMap<QString, QString> shown = baselines().streamBaselinesForDisplay(scope);
    EXPECT_EQ(shown.value(QStringLiteral("lib/inside.dart")), QStringLiteral("inside"));
    // Shows that the recorder does see reads, without which the checks below would pass even if it
    // recorded nothing.
    EXPECT_TRUE(disk->reads.contains(QStringLiteral("lib/inside.dart")));
    for (const QString &path : escaping) {
        // A refused path keeps its key with an empty value, just like a file for which no text was
        // found.
        EXPECT_TRUE(shown.contains(path)) << path.toStdString();
        EXPECT_EQ(shown.value(path), QString()) << path.toStdString();
        EXPECT_FALSE(disk->reads.contains(path)) << path.toStdString();
    }
    // Goes over all values, since the map may also hold normalised spellings that the loop above
    // does not ask for. The files placed outside the project all start with "outside".
    for (const QString &before : shown)
        EXPECT_FALSE(before.startsWith(QStringLiteral("outside")));
    for (const QString &read : disk->reads)
        EXPECT_EQ(read, QStringLiteral("lib/inside.dart"));
}

// The order is the known before text, then the stored text, then the disk. An empty string counts
// as having none and passes the question on.
TEST_F(FileBaselinesTest, ABeforeTextComesFromTheFirstSourceThatHasOne)
{
    QTemporaryDir project;
    ASSERT_TRUE(project.isValid());
    write(project.filePath(QStringLiteral("lib/a.dart")), QStringLiteral("disk"));
    struct Case {
        const char *what;
        QString before;
        // Without a root there is no folder to resolve the path against, so the disk step yields
        // nothing even though lib/a.dart exists.
        std::optional<QString> root;
        QString path;
        QString stored;
        QString expected;
    };
    const QList<Case> cases = {
        {"the known before text", QStringLiteral("before"), project.path(), QStringLiteral("lib/a.dart"),
         QStringLiteral("stored"), QStringLiteral("before")},
        {"the stored text", QString(), project.path(), QStringLiteral("lib/a.dart"), QStringLiteral("stored"),
         QStringLiteral("stored")},
        {"the disk", QString(), project.path(), QStringLiteral("lib/a.dart"), QString(), QStringLiteral("disk")},
        {"no root, no disk", QString(), std::nullopt, QStringLiteral("lib/a.dart"), QString(), QString()},
        {"a missing file", QString(), project.path(), QStringLiteral("lib/b.dart"), QString(), QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DiffBaselineHelper::resolveBeforeEdit(c.before, c.root, c.path, c.stored), c.expected) << c.what;
}

// The HEAD read goes to the workspace gateway: it only ever carries the
// normalised relative path, and a path out of the repository is not sent.
TEST_F(FileBaselinesTest, AHeadReadSendsOnlyTheNormalisedPath)
{
    QStringList sent;
    // The parameters are taken by value, so the coroutine frame owns its copies and they outlive
    // the call that started it. `sent` is captured by reference and belongs to this test; the
    // fixture's destructor removes the reader.
    GitDiffBaselineHelper::instance().setHeadReader([&sent](QString, QString path) -> QCoro::Task<std::optional<QString>> {
        sent.append(path);
        co_return QStringLiteral("head of ") + path;
    });
    ScopedPort<ProjectFiles, ReadRecordingProjectFiles> disk;
    // This root is not a local folder, so the before text is asked of the HEAD reader instead of
    // the disk.
    const QString root = QStringLiteral("cloud://p1");
    // All four calls return an empty text, even for the valid path: the lookup is synchronous and
    // does not wait for the head. The valid path starts a read, while the climbing ones and the
    // one with a double slash start none.
    for (const QString &path : {QStringLiteral("\\lib\\a.dart"), QStringLiteral("../x"), QStringLiteral("//etc/passwd"),
                                QStringLiteral("lib/../../x")})
        EXPECT_EQ(DiffBaselineHelper::resolveBeforeEdit(QString(), root, path, QString()), QString());
    // Lets the started read finish and store its result, which the next lookup can then return at
    // once.
    QCoreApplication::processEvents();
    EXPECT_EQ(sent, QStringList{QStringLiteral("lib/a.dart")});
    // Spelled differently from the first request, yet it finds the same cached head, because the
    // normalised path is the key. The count below confirms that no second read was sent.
    EXPECT_EQ(DiffBaselineHelper::resolveBeforeEdit(QString(), root, QStringLiteral("/lib/a.dart"), QString()),
              QStringLiteral("head of lib/a.dart"));
    EXPECT_EQ(sent.size(), 1);
}

// The sealed reply keeps the turn's before texts and the old texts its live
// cards showed, never a protected path.
TEST_F(FileBaselinesTest, TheSealedReplyKeepsTheLiveCardsOldTexts)
{
    files()._files = {baselineProjectFile(QStringLiteral("lib/card.dart"), QStringLiteral("now"))};
    turn->resetStreamBaselines({{QStringLiteral("lib/a.dart"), QStringLiteral("a before")},
                                 {QStringLiteral("lib/empty.dart"), QString()},
                                 {QStringLiteral(".env"), QStringLiteral("KEY=1")}});
    ParsedAiChatDisplay live = ParsedAiChatDisplay::empty(true);
    // `old` is optional because a card may have no old text at all, which is not the same as an
    // empty one.
    const auto card = [](const QString &path, std::optional<QString> old) {
        AiFileDiffActivity diff;
        diff.pathHint = path;
        diff.oldContent = std::move(old);
        return AiActivityItem::ofFileDiff(diff);
    };
    // One card for each rule: a short name that has to be matched to a project file, a path the
    // turn has already recorded, a card without an old text, and a protected file inside a folder.
    live.activities = {card(QStringLiteral("card.dart"), QStringLiteral("card before")),
                       card(QStringLiteral("lib/a.dart"), QStringLiteral("older a")),
                       card(QStringLiteral("lib/none.dart"), std::nullopt),
                       card(QStringLiteral("config/.env"), QStringLiteral("KEY=0"))};
    turn->replaceStreamDisplay(live);

    QMap<QString, QString> persisted = baselines().persistedFileBaselines(scope);
    // The empty value of lib/empty.dart is kept, so the stored reply still says that this file had
    // no before text. The protected .env is dropped.
    EXPECT_EQ(persisted, (QMap<QString, QString>{{QStringLiteral("lib/a.dart"), QStringLiteral("a before")},
                                                 {QStringLiteral("lib/empty.dart"), QString()}}));
    // Extends the map in place and just fills gaps, so it has to run after the recorded baselines
    // are in it. "a before" therefore stands against the card's "older a". The card.dart text goes
    // under the short name and the project path, and it is the card's old text, not the session's
    // "now".
    baselines().seedPersistedBaselinesFromStreamDisplay(scope, persisted);
    EXPECT_EQ(persisted, (QMap<QString, QString>{{QStringLiteral("card.dart"), QStringLiteral("card before")},
                                                 {QStringLiteral("lib/card.dart"), QStringLiteral("card before")},
                                                 {QStringLiteral("lib/a.dart"), QStringLiteral("a before")},
                                                 {QStringLiteral("lib/empty.dart"), QString()}}));
}
