/*
 * Exercises the composer's unsent state through a real assistant controller: the prompt text, the
 * context chips and the pending attachments kept for each chat. The shared fixture opens two chats
 * and counts redraws, so the tests check both the stored result and how often listeners are told.
 * Calls that return a task are driven to their end by runTask; an empty result means success and a
 * text is the message for the user. Time moves only through the fake clock, and counters are read
 * after the frames are pumped because notifications are posted. The last test leaves the composer
 * and checks how stored draft sessions are read back.
 */
#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_composer.h"
#include "app/ai/sessions/ai_chat_draft_session_store.h"
#include "app/remote/chat_file_picker.h"
#include "tests/ai/controller/chat_sessions_fixture.h"
#include "tests/ai/qstring_printer.h"
#include "tests/fixtures/port_fakes.h"
#include "tests/fixtures/task_runner.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

using namespace orvane;
using namespace orvane::test;

namespace {

// Both texts are compared in full with what the attach calls return, so a change of wording in the
// composer has to be made here as well.
const QString kDropNothing = QStringLiteral("Could not add the dropped item(s).");
const QString kDropTooBig = QStringLiteral("Could not attach the dropped file(s). Check size (max 10 MB) and try again.");

// The folder is created first because opening a file for writing does not create its parents. A
// failed ASSERT leaves only this helper, so the calling test goes on without the file and fails
// later at its own checks.
void writeComposerFile(const QString &path, qint64 size)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Sparse: a large file costs no disk.
    ASSERT_TRUE(file.resize(size));
}

// Only a file item gets a path; for other categories the field keeps its default, so a test can
// tell a pick that names a file from one that only brings text.
AiComposerSlashItem menuItem(AiComposerSlashCategory category, const QString &id, const QString &insert)
{
    AiComposerSlashItem item;
    item.id = id;
    item.category = category;
    item.label = id;
    item.insertText = insert;
    if (category == AiComposerSlashCategory::files)
        item.path = id;
    return item;
}

// Flattens each chip to "category|path|insertText" so that a whole list can be compared at once,
// order included. A missing path and an empty one look the same: the project chip gives
// "project||Use the full project...". Chip ids are left out of the key.
QStringList chipKeys(const QList<AiComposerContextChip> &chips)
{
    QStringList keys;
    for (const AiComposerContextChip &chip : chips)
        keys << AiComposerSlashCategoryX::name(chip.category) + QLatin1Char('|') + chip.path.value_or(QString()) +
                    QLatin1Char('|') + chip.insertText.value_or(QString());
    return keys;
}

// Chats A and B of project P open in tabs, A on screen; the project lives in
// a temporary folder and a second folder stands outside it. Redraws of the
// panel and of the usage chip are counted.
class ComposerDraftsTest : public ChatSessionsFixture {
public:
    // B is selected before A, so A ends up on screen and owns the drafts the tests write first.
    // The counters are connected only after the frames are pumped, so the redraws of this setup
    // are not counted.
    ComposerDraftsTest()
    {
        putChat(QStringLiteral("A"), 2000);
        putChat(QStringLiteral("B"), 1000);
        bindFresh(assistant());
        for (const char *id : {"B", "A"})
            assistant().selectChat(QString::fromLatin1(id));
        pumpFrames();
        world.ide.root = project.path();
        QObject::connect(&assistant(), &ChangeNotifier::changed, &redrawListener, [this] { ++redraws; });
        QObject::connect(&assistant().usageChipSurface(), &ChangeNotifier::changed, &redrawListener,
                         [this] { ++chipRedraws; });
    }

    AiAssistantComposer &composer() { return assistant().composer(); }
    QString inProject(const QString &relative) const { return project.filePath(relative); }
    QString outside(const QString &name) const { return elsewhere.filePath(name); }
    // Redraws asked for since the last call, once the posted ones ran.
    int takeRedraws()
    {
        pumpFrames();
        // Reading also resets the count, so a bare call throws earlier redraws away. chipRedraws
        // is not touched here and keeps adding up until a test sets it back.
        return std::exchange(redraws, 0);
    }
    // Moves the fake clock by ms in one step, calls it again without adding time, and pumps the
    // frames last, so that notifications posted by a timer have reached the counters on return.
    void passTime(qint64 ms)
    {
        clock.advance(ms);
        clock.advance(0);
        pumpFrames();
    }

    QTemporaryDir project;
    QTemporaryDir elsewhere;
    // The connected lambdas write to both counters. They are declared before redrawListener and so
    // are destroyed after it, when its connections are already gone.
    int redraws = 0;
    int chipRedraws = 0;
    // Ends the counting before the fixture's own teardown notifies.
    QObject redrawListener;
};

} // namespace

// Typing passes false as the second argument: the draft is stored at once, the panel is not
// redrawn, and a 700 ms timer later redraws the usage chip. The test walks that timer through a
// repeated text, new keystrokes and a text set from outside.
TEST_F(ComposerDraftsTest, TheSameTextAgainStoresTheDraftButNeitherNotifiesNorRestartsTheTimer)
{
    // What the chat switches left waiting runs first.
    passTime(10000);
    // Has to be set back by hand, since takeRedraws only resets the panel's count.
    chipRedraws = 0;
    takeRedraws();
    composer().setPromptText(QStringLiteral("Make the header"), false);
    EXPECT_EQ(takeRedraws(), 0);
    EXPECT_TRUE(composer()._promptDraftNotifyTimer.isActive());
    EXPECT_EQ(composer().draftForChat(QStringLiteral("A")).text, QStringLiteral("Make the header"));

    passTime(500);
    // The stored draft is removed behind the composer's back while its prompt text stays. Finding
    // the draft again below proves that the repeated text was stored and not skipped as unchanged.
    composer()._composerDrafts.clear(QStringLiteral("A"));
    composer().setPromptText(QStringLiteral("Make the header"), false);
    EXPECT_EQ(composer().draftForChat(QStringLiteral("A")).text, QStringLiteral("Make the header"));
    EXPECT_EQ(takeRedraws(), 0);
    // 500 + 199 = 699 ms since the first keystroke, one short of the 700 at which the chip
    // redraws. Had the repeat restarted the timer, the next step would still be far too early.
    passTime(199);
    EXPECT_EQ(chipRedraws, 0);
    // 700 ms after the first keystroke, not after the repeat.
    passTime(1);
    EXPECT_EQ(chipRedraws, 1);
    EXPECT_FALSE(composer()._promptDraftNotifyTimer.isActive());

    // Each new keystroke starts the wait again.
    composer().setPromptText(QStringLiteral("Make the header s"), false);
    // The second keystroke comes 400 ms after the first, so the 699 ms that follow reach 1099 ms
    // from the first one. No redraw there shows that the earlier wait was replaced.
    passTime(400);
    composer().setPromptText(QStringLiteral("Make the header st"), false);
    passTime(699);
    EXPECT_EQ(chipRedraws, 1);
    passTime(1);
    EXPECT_EQ(chipRedraws, 2);

    // A text set from outside redraws at once and drops a pending wait.
    composer().setPromptText(QStringLiteral("Make the header sticky"), false);
    composer().setPromptText(QStringLiteral("Done"));
    // Two texts were set but only the one without the false argument asked for a redraw, hence
    // one.
    EXPECT_EQ(takeRedraws(), 1);
    EXPECT_FALSE(composer()._promptDraftNotifyTimer.isActive());
}

// Follows a draft of text and chip through chat switches, a new chat that takes it along, one that
// does not, a repair and a removal. The steps build on each other: chat A's draft from the first
// lines is still needed at the end.
TEST_F(ComposerDraftsTest, EachChatKeepsItsOwnDraftAndANewChatMayTakeTheUnsentOne)
{
    composer().setPromptText(QStringLiteral("for A"), false);
    composer().addExplorerTargetToPrompt(ProjectExplorerTargetKind::file, QStringLiteral("lib/a.dart"));
    // The text changes after the chip was added, so the draft saved for A must hold the newer text
    // and the chip together.
    composer().setPromptText(QStringLiteral("for A!"), false);

    assistant().selectChat(QStringLiteral("B"));
    pumpFrames();
    EXPECT_EQ(composer().promptText(), QString());
    EXPECT_TRUE(composer().composerContextChips().isEmpty());
    composer().setPromptText(QStringLiteral("for B"), false);

    assistant().selectChat(QStringLiteral("A"));
    pumpFrames();
    EXPECT_EQ(composer().promptText(), QStringLiteral("for A!"));
    EXPECT_EQ(composer().composerContextChips().size(), 1);
    // B's draft is read while A is on screen, so it comes from the store and not from the visible
    // prompt.
    EXPECT_EQ(composer().draftForChat(QStringLiteral("B")).text, QStringLiteral("for B"));

    // A new chat takes the unsent draft along when asked to, else starts empty.
    const std::optional<QString> carried = runTask(assistant().createChat(true));
    ASSERT_TRUE(carried);
    pumpFrames();
    // createChat also selects the chat it made; the id it returns must be the selected one before
    // the prompt is looked at.
    EXPECT_EQ(assistant().chat().selectedChatId(), carried);
    EXPECT_EQ(composer().promptText(), QStringLiteral("for A!"));
    EXPECT_EQ(composer().composerContextChips().size(), 1);
    const std::optional<QString> fresh = runTask(assistant().createChat(false));
    ASSERT_TRUE(fresh);
    pumpFrames();
    EXPECT_EQ(assistant().chat().selectedChatId(), fresh);
    EXPECT_EQ(composer().promptText(), QString());
    EXPECT_TRUE(composer().composerContextChips().isEmpty());

    // A repaired draft keeps its chips; a chat's draft goes with the chat.
    composer().repairStashedComposerPrompt(QStringLiteral("A"), QStringLiteral("fixed"));
    EXPECT_EQ(composer().draftForChat(QStringLiteral("A")).text, QStringLiteral("fixed"));
    // The chip is still in A's draft although a new chat took that draft along: carrying it over
    // does not empty the chat it came from.
    EXPECT_EQ(composer().draftForChat(QStringLiteral("A")).contextChips.size(), 1);
    composer()._clearComposerDraftForChat(QStringLiteral("A"));
    EXPECT_TRUE(composer().draftForChat(QStringLiteral("A")).isEmpty());
}

// The cases run in order on one composer and share its chips. The first file pick adds the chip,
// and the next two picks of that file must leave it alone, which is why one chip is expected after
// the loop.
TEST_F(ComposerDraftsTest, AMenuPickReplacesItsTriggerAndAddsOneChipPerItem)
{
    struct Case {
        const char *name;
        QString text;
        // The range runs from start up to but not including end: in "Now /fi please" 4 to 7 covers
        // "/fi". In the clamped case 40 and 2 both end up at 3, the length of "Go ", so the
        // command is appended.
        int start;
        int end;
        AiComposerSlashItem item;
        QString result;
    };
    // A command writes its insert text into the prompt, while a file only removes the trigger and
    // becomes a chip. Its "@lib/a.dart" therefore appears in none of the expected texts.
    const AiComposerSlashItem command =
        menuItem(AiComposerSlashCategory::commands, QStringLiteral("fix"), QStringLiteral("Fix the failing test"));
    const AiComposerSlashItem file =
        menuItem(AiComposerSlashCategory::files, QStringLiteral("lib/a.dart"), QStringLiteral("@lib/a.dart"));
    const QList<Case> cases = {
        {"a command takes the trigger's place", QStringLiteral("Now /fi please"), 4, 7, command,
         QStringLiteral("Now Fix the failing test please")},
        {"a range beyond the text is clamped", QStringLiteral("Go "), 40, 2, command,
         QStringLiteral("Go Fix the failing test")},
        {"a file leaves no double blank", QStringLiteral("Look at  @li  here"), 9, 12, file,
         QStringLiteral("Look at here")},
        {"a file at the start leaves no leading blank", QStringLiteral("@lib \tthe header"), 0, 4, file,
         QStringLiteral("the header")},
        {"the same file again adds no second chip", QStringLiteral("@lib"), 0, 4, file, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        composer().setPromptText(c.text, false);
        // Drops whatever was counted before, so the one redraw expected below belongs to the pick
        // alone, even when the pick adds no chip.
        takeRedraws();
        composer().applyComposerSlashSelection(c.item, c.start, c.end);
        EXPECT_EQ(composer().promptText(), c.result);
        EXPECT_EQ(takeRedraws(), 1);
    }
    const QList<AiComposerContextChip> chips = composer().composerContextChips();
    ASSERT_EQ(chips.size(), 1);
    EXPECT_EQ(chips.first().path, QStringLiteral("lib/a.dart"));

    takeRedraws();
    // An id that matches no chip must change nothing, and so must not redraw either.
    composer().removeComposerContextChip(QStringLiteral("no such chip"));
    EXPECT_EQ(takeRedraws(), 0);
    composer().removeComposerContextChip(chips.first().id);
    EXPECT_EQ(takeRedraws(), 1);
    EXPECT_TRUE(composer().composerContextChips().isEmpty());
}

// The second round repeats the same three targets and must add nothing. The folder "lib" is stored
// as "lib/", and the root has an empty path, so its chip is told apart by category and item id.
TEST_F(ComposerDraftsTest, ExplorerTargetsBecomeFileFolderAndWholeProjectChipsOnce)
{
    for (int round = 0; round < 2; ++round) {
        composer().addExplorerTargetToPrompt(ProjectExplorerTargetKind::file, QStringLiteral("lib/a.dart"));
        composer().addExplorerTargetToPrompt(ProjectExplorerTargetKind::folder, QStringLiteral("lib"));
        composer().addExplorerTargetToPrompt(ProjectExplorerTargetKind::root, QString());
    }
    EXPECT_EQ(chipKeys(composer().composerContextChips()),
              QStringList({QStringLiteral("files|lib/a.dart|Use `lib/a.dart` as context when responding."),
                           QStringLiteral("folders|lib/|Use all files under `lib/` as context when responding."),
                           QStringLiteral("project||Use the full project as context when responding.")}));
    EXPECT_EQ(composer().composerContextChips().last().slashItemId, QStringLiteral("project:all"));
}

// A dropped path inside the project becomes a chip with a path relative to it. Outside, a folder
// becomes a chip with its full path and a file becomes an attachment.
TEST_F(ComposerDraftsTest, DroppedPathsBecomeChipsInsideTheProjectAndAttachmentsOutsideIt)
{
    writeComposerFile(inProject(QStringLiteral("lib/a.dart")), 10);
    writeComposerFile(outside(QStringLiteral("notes.txt")), 42);
    QDir().mkpath(outside(QStringLiteral("docs")));

    // Dropping an empty list is no error, but a list in which nothing is usable, here a blank and
    // a missing file, returns the message.
    EXPECT_EQ(runTask(composer().attachDroppedPaths({})), std::nullopt);
    EXPECT_EQ(runTask(composer().attachDroppedPaths({QStringLiteral("  "), outside(QStringLiteral("gone.txt"))})),
              kDropNothing);
    EXPECT_TRUE(composer().composerContextChips().isEmpty());

    // The padded path is trimmed and then recognised as a duplicate of the first. The missing file
    // is passed over without a message because other paths in the same drop were added.
    EXPECT_EQ(runTask(composer().attachDroppedPaths({inProject(QStringLiteral("lib/a.dart")), project.path(),
                                                 inProject(QStringLiteral("lib")),
                                                 QStringLiteral(" ") + inProject(QStringLiteral("lib/a.dart")),
                                                 outside(QStringLiteral("docs")), outside(QStringLiteral("notes.txt")),
                                                 outside(QStringLiteral("gone.txt"))})),
              std::nullopt);
    const QString docs = QDir::fromNativeSeparators(outside(QStringLiteral("docs"))) + QLatin1Char('/');
    // The chips do not follow the drop order: the outside folder comes first, then the project,
    // the file and the folder inside it.
    EXPECT_EQ(chipKeys(composer().composerContextChips()),
              QStringList({QStringLiteral("folders|") + docs + QStringLiteral("|Use all files under `") + docs +
                               QStringLiteral("` as context when responding."),
                           QStringLiteral("project||Use the full project as context when responding."),
                           QStringLiteral("files|lib/a.dart|Use `lib/a.dart` as context when responding."),
                           QStringLiteral("folders|lib/|Use all files under `lib/` as context when responding.")}));
    const QList<ChatPendingAttachmentModel> attached = composer().pendingAttachments();
    ASSERT_EQ(attached.size(), 1);
    EXPECT_EQ(attached.first().fileName, QStringLiteral("notes.txt"));
    EXPECT_EQ(attached.first().mimeType, QStringLiteral("text/plain"));
    EXPECT_EQ(attached.first().sizeBytes, 42);
    EXPECT_EQ(attached.first().localPath, outside(QStringLiteral("notes.txt")));
    EXPECT_EQ(QUuid::fromString(attached.first().id).version(), QUuid::Random);
    // The chat's draft holds the same attachments as the visible list. Adding and removing must
    // keep the two equal, which is checked again after the removal below.
    EXPECT_EQ(composer().draftForChat(QStringLiteral("A")).pendingAttachments, attached);

    takeRedraws();
    composer().removePendingAttachment(QStringLiteral("unknown"));
    EXPECT_EQ(takeRedraws(), 0);
    composer().removePendingAttachment(attached.first().id);
    EXPECT_EQ(takeRedraws(), 1);
    EXPECT_TRUE(composer().pendingAttachments().isEmpty());
    EXPECT_TRUE(composer().draftForChat(QStringLiteral("A")).pendingAttachments.isEmpty());
}

// Covers two limits: the size of a single file, and the number of files per message, which is off
// unless a limit is passed in.
TEST_F(ComposerDraftsTest, FilesOverTenMegabytesAreNotAttachedAndTheLimitIsReported)
{
    // The limit counts in units of 1024: 10 * 1024 * 1024 = 10485760 bytes are accepted, one byte
    // more is refused.
    const qint64 tenMegabytes = 10LL * 1024 * 1024;
    writeComposerFile(outside(QStringLiteral("big.bin")), tenMegabytes + 1);
    writeComposerFile(outside(QStringLiteral("edge.bin")), tenMegabytes);
    QList<ChatPickedFile> small;
    for (int i = 0; i < 5; ++i) {
        const QString path = outside(QStringLiteral("f%1.txt").arg(i));
        writeComposerFile(path, 3);
        small.append(ChatPickedFile{QFileInfo(path).fileName(), path, QStringLiteral("text/plain"), 3});
    }
    // The picked entry claims 1 byte although the file on disk is over the limit. That it is
    // refused shows that the real file is measured and not the claim.
    const ChatPickedFile big{QStringLiteral("big.bin"), outside(QStringLiteral("big.bin")),
                             QStringLiteral("application/octet-stream"), 1};

    EXPECT_EQ(runTask(composer().attachDroppedPaths({outside(QStringLiteral("big.bin"))})), kDropTooBig);
    EXPECT_EQ(runTask(composer().attachPickedFiles({big})), kDropTooBig);
    EXPECT_TRUE(composer().pendingAttachments().isEmpty());
    // One file that fits is enough for success; the oversized one beside it is left out without a
    // message.
    EXPECT_EQ(runTask(composer().attachDroppedPaths({outside(QStringLiteral("big.bin")), outside(QStringLiteral("edge.bin"))})),
              std::nullopt);
    ASSERT_EQ(composer().pendingAttachments().size(), 1);
    EXPECT_EQ(composer().pendingAttachments().first().sizeBytes, tenMegabytes);

    // The built-in limit is none.
    EXPECT_EQ(runTask(composer().attachPickedFiles(small)), std::nullopt);
    // The edge file attached above plus the five small ones.
    EXPECT_EQ(composer().pendingAttachments().size(), 6);

    // Empties the list so that the counts in the table start from zero.
    composer()._setComposerPendingAttachments({});
    struct Case {
        qint64 limit;
        QList<ChatPickedFile> files;
        std::optional<QString> result;
        qsizetype pendingAfter;
    };
    // Each case adds to what the earlier ones left. Two files fit a limit of 3; of the next three
    // one fits, giving 3 and the "Only 1 more" text; then the list is full. A limit of 0 means
    // none, so all five are added, 3 + 5 = 8, although some of them are attached already.
    const QList<Case> cases = {
        {3, small.mid(0, 2), std::nullopt, 2},
        {3, small.mid(2, 3), QStringLiteral("Only 1 more file(s) could be added (limit 3)."), 3},
        {3, small.mid(0, 1), QStringLiteral("You can attach up to 3 files per message."), 3},
        {0, small, std::nullopt, 8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.limit);
        EXPECT_EQ(composer()._attachPickedFilesWithin(c.files, c.limit), c.result);
        EXPECT_EQ(composer().pendingAttachments().size(), c.pendingAfter);
    }

    // The picker's files take the same road; nothing picked is no error.
    ScopedPort<ChatFilePicker, FakeChatFilePicker> picker;
    // The fake has not been given files yet, which stands for a dialog closed without a choice.
    EXPECT_EQ(runTask(composer().pickAndAttachFiles()), std::nullopt);
    picker->picked = {big};
    EXPECT_EQ(runTask(composer().pickAndAttachFiles()), kDropTooBig);
    EXPECT_EQ(picker->titles.last(), QStringLiteral("Choose file(s) to attach"));
    EXPECT_EQ(composer().pendingAttachments().size(), 8);
}

// Stored draft sessions must be a list of maps with a text uid. Anything else is skipped without
// stopping the load.
TEST_F(ComposerDraftsTest, DraftSessionsOfTheWrongShapeReadAsNone)
{
    const QString key = AiChatDraftSessionStore::keyPrefix + kProjectId;
    const QVariantMap good = chatModel(QStringLiteral("D1"), 3000).toMap(true);
    // A text and a single map are no list and give nothing. In the third value a number, a map
    // whose uid is a number and a bare text are passed over, and the good entry after them still
    // loads.
    const QList<QVariant> shapes = {
        QVariant(QStringLiteral("not a list")),
        QVariant(QVariantMap{{QStringLiteral("uid"), QStringLiteral("D9")}}),
        QVariant(QVariantList{5, QVariantMap{{QStringLiteral("uid"), 7}}, QStringLiteral("D8"), good}),
    };
    for (qsizetype i = 0; i < shapes.size(); ++i) {
        SCOPED_TRACE(i);
        // The value has to be in place before the controller is made and bound, so each round
        // builds a new one on the same storage.
        localStorage.setByKey(key, shapes.at(i));
        ControllerAiAssistant &controller = makeController();
        bindFresh(controller);
        QStringList drafts;
        for (const ChatSessionModel &chat : controller.chat().chats()) {
            if (controller.chat().isDraftChat(chat.uid))
                drafts << chat.uid;
        }
        EXPECT_EQ(drafts, i + 1 == shapes.size() ? QStringList{QStringLiteral("D1")} : QStringList());
    }
}
