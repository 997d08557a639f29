/*
 * Exercises a store that keeps one JSON file per chat, in a folder per project, by acting through
 * the store and then checking the files on disk. The fixture points HOME at a temporary folder
 * before it builds the store, so the real home folder is left alone. Time moves only through the
 * fake clock, which decides when debounced saves fire and what time a file is stamped with. Tests
 * that need a finished result use runTask. Those about ordering start work with observe, act while
 * it is in flight, and then pump until done is set.
 */
#include "app/remote/ai_chat_local_transcript_store.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/task_runner.h"

#include <QJsonArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonObject>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// The offset at counts milliseconds, since it is multiplied by 1000 before being added to a
// microsecond time: at = 2 adds 2000 microseconds. Tests give later messages a larger offset
// because loaded lists come back oldest first. The project and chat are fixed to p1 and c1, even
// where a test saves the message under other ids.
MessageModel message(const QString &uid, const QString &content, qint64 at = 0, MessageRole role = MessageRole::user)
{
    MessageModel m;
    m.uid = uid;
    m.projectId = QStringLiteral("p1");
    m.chatId = QStringLiteral("c1");
    m.role = role;
    m.content = content;
    m.createdAt = PreciseDateTime::fromMicrosecondsSinceEpoch(1767225600000000 + at * 1000);
    return m;
}

QStringList uidsOf(const QList<MessageModel> &list)
{
    QStringList out;
    for (const auto &m : list)
        out << m.uid;
    return out;
}

// Big enough that encoding goes to a background worker, so the write is
// still in flight when the test acts.
QString bigText() { return QString(30000, u'z'); }

// Sets or removes an environment variable for the life of the object and puts the earlier state
// back at the end. It keeps the name as a bare pointer, so the name must outlive the object;
// string literals do.
class EnvVar {
public:
    // Whether the variable was set is recorded before it is changed, because qgetenv alone does
    // not make the difference between unset and empty plain. A null value removes the variable,
    // while an empty but non-null one sets it to empty text.
    EnvVar(const char *name, const QByteArray &value) : m_name(name), m_had(qEnvironmentVariableIsSet(name))
    {
        m_old = qgetenv(name);
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~EnvVar()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

// The order of the members matters. The folder must exist before HOME can point at it, and HOME
// must be changed before the store is built. Destruction runs backwards: the store goes first,
// then the clock, then HOME is restored, and the folder is deleted last.
class LocalTranscriptStoreTest : public ::testing::Test {
protected:
    QTemporaryDir home;
    EnvVar homeVar{"HOME", home.path().toUtf8()};
    FakeClock clock;
    AiChatLocalTranscriptStore store;

    QString root() const { return home.path() + QStringLiteral("/.orvane/rezerer/transcripts"); }
    QString file(const QString &project = QStringLiteral("p1"), const QString &chat = QStringLiteral("c1")) const
    {
        return root() + u'/' + project + u'/' + chat + QStringLiteral(".json");
    }
    // A file that is missing, unreadable or not a JSON object gives an empty object, so a later
    // value() lookup yields an empty string or zero instead of stopping the test.
    QJsonObject readFile(const QString &path) const
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(f.readAll()).object();
    }
    void writeFile(const QString &path, const QByteArray &text) const
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        // ASSERT_TRUE returns from this helper only. The test that called it is marked as failed
        // but carries on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    std::optional<AiChatLocalTranscriptSnapshot> load(const QString &chat = QStringLiteral("c1"),
                                                      const QString &project = QStringLiteral("p1"))
    {
        return runTask(store.loadAsync(chat, project));
    }
};

} // namespace

TEST_F(LocalTranscriptStoreTest, ThreeDebouncedSavesWithinTheWindowWriteOnceTheLastList)
{
    // Each save restarts a wait of 280 ms. The saves come at 0, 279 and 558 ms, so the write is
    // due at 558 + 280 = 838 ms. Nothing may exist at 837 ms, and one more millisecond triggers
    // the write. The stamp ending in .838Z confirms that no earlier timer did it.
    store.saveDebounced("c1", {message("m1", "one")}, "p1");
    clock.advance(279);
    store.saveDebounced("c1", {message("m1", "one"), message("m2", "two", 1)}, "p1");
    clock.advance(279);
    QList<MessageModel> last{message("m1", "one"), message("m2", "two", 1), message("m3", "three", 2)};
    store.saveDebounced("c1", last, "p1", {{"q1", "yes"}});
    // Later changes by the caller do not reach the write.
    last[0].content = QStringLiteral("changed");
    clock.advance(279);
    EXPECT_FALSE(QFileInfo::exists(file()));
    clock.advance(1);
    ASSERT_TRUE(pumpUntil([&] { return QFileInfo::exists(file()); }));
    EXPECT_EQ(store.pendingDebounceCount(), 0);

    const QJsonObject written = readFile(file());
    EXPECT_EQ(written.value("version").toInt(), 1);
    EXPECT_EQ(written.value("chatId").toString(), "c1");
    EXPECT_EQ(written.value("projectId").toString(), "p1");
    EXPECT_EQ(written.value("updatedAt").toString(), "2026-01-01T00:00:00.838Z");
    EXPECT_EQ(written.value("messages").toArray().size(), 3);
    EXPECT_EQ(written.value("questionAnswers").toObject().value("q1").toString(), "yes");
    const auto loaded = load();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(uidsOf(loaded->messages), QStringList({"m1", "m2", "m3"}));
    EXPECT_EQ(loaded->messages[0].content, "one");
    EXPECT_TRUE(store.exists("c1", "p1"));
}

TEST_F(LocalTranscriptStoreTest, BrokenAndForeignFilesReadAsMissing)
{
    struct Case {
        const char *name;
        QByteArray text;
        bool loads;
    } cases[] = {
        {"empty object", "{}", false},
        {"empty file", "", false},
        {"not JSON", "{{{not json", false},
        {"a list", "[1,2,3]", false},
        {"another chat", R"({"chatId":"c2","messages":[{"uid":"m1","content":"x"}]})", false},
        {"messages not a list", R"({"chatId":"c1","messages":{}})", false},
        {"no message with uid", R"({"chatId":"c1","messages":[{"content":"x"},5]})", false},
        {"no chatId is accepted", R"({"messages":[{"uid":"m1","content":"x"}]})", true},
    };
    for (const auto &c : cases) {
        // A new store for each case keeps what was learned about the previous file, such as its
        // absence, from deciding the next result.
        AiChatLocalTranscriptStore fresh;
        writeFile(file(), c.text);
        // Before a load, existence is judged without reading the content: a file of more than 2
        // bytes counts. So "{}" and the empty file are absent at once, while "{{{not json" is
        // present until loading it yields nothing.
        EXPECT_EQ(fresh.exists("c1", "p1"), c.text.size() > 2) << c.name;
        const auto loaded = runTask(fresh.loadAsync("c1", "p1"));
        EXPECT_EQ(bool(loaded), c.loads) << c.name;
        // A file that yields nothing counts as absent from then on.
        EXPECT_EQ(fresh.exists("c1", "p1"), c.loads) << c.name;
        if (loaded) {
            // The stored message names neither chat nor project, so both are filled in from the
            // ids passed to loadAsync.
            EXPECT_EQ(loaded->messages[0].chatId, "c1");
            EXPECT_EQ(loaded->messages[0].projectId, "p1");
        }
    }
}

TEST_F(LocalTranscriptStoreTest, DecodingDropsMessagesWithoutUidAndSortsOldestFirst)
{
    writeFile(file(), R"({"chatId":"c1","messages":[
        {"uid":"late","content":"b","createdAt":"2026-01-02T00:00:00.000Z"},
        {"content":"no uid"},
        {"uid":"early","content":"a","createdAt":"2026-01-01T00:00:00.000Z","chatId":"","projectId":""}],
        "questionAnswers":{"q":"a"," ":"x","empty":" "}})");
    const auto loaded = load();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(uidsOf(loaded->messages), QStringList({"early", "late"}));
    // A blank key or a blank value drops the whole answer, which leaves one of the three.
    EXPECT_EQ(loaded->questionAnswers, (QMap<QString, QString>{{"q", "a"}}));
}

TEST_F(LocalTranscriptStoreTest, RemoveThenSaveWritesAgainButAWriteQueuedBeforeTheRemoveDoesNot)
{
    runTask(store.saveNow("c1", {message("m1", "one")}, "p1"));
    ASSERT_TRUE(QFileInfo::exists(file()));

    // The first write waits on its worker; the second waits behind it. Every
    // worker is held busy until the remove, so the first cannot end sooner.
    // Shared: a holder the pool starts late must not outlive the semaphore.
    const auto workersHeld = std::make_shared<QSemaphore>();
    QThreadPool &pool = *QThreadPool::globalInstance();
    const int workers = pool.maxThreadCount();
    for (int i = 0; i < workers; ++i)
        pool.start([workersHeld] { workersHeld->acquire(); });
    // The last argument, false, replaces the stored list instead of merging with it. The large
    // text sends this write to the pool, where no worker is free. The small write after it would
    // be quick alone, but must keep its place behind the first one for the same chat.
    auto first = observe(store.saveNow("c1", {message("m2", bigText(), 1)}, "p1", {}, false));
    auto second = observe(store.saveNow("c1", {message("m3", "three", 2)}, "p1", {}, false));
    EXPECT_FALSE(first->done);
    store.remove("c1", "p1");
    // Each holder takes one permit, so as many are released as holders were started. With fewer,
    // some pool threads would stay blocked.
    workersHeld->release(workers);
    EXPECT_FALSE(store.exists("c1", "p1"));
    ASSERT_TRUE(pumpUntil([&] { return first->done && second->done; }));
    EXPECT_FALSE(QFileInfo::exists(file()));
    EXPECT_FALSE(store.exists("c1", "p1"));

    // This save merges with what is stored, so finding m4 alone also shows that m1, m2 and m3 are
    // gone and not picked up again from disk.
    runTask(store.saveNow("c1", {message("m4", "four", 3)}, "p1"));
    const auto loaded = load();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(uidsOf(loaded->messages), QStringList({"m4"}));
    EXPECT_TRUE(store.exists("c1", "p1"));
}

TEST_F(LocalTranscriptStoreTest, RemoveWaitsForTheWriteInFlightAndClearsItsTemporaryFiles)
{
    writeFile(file() + ".123.tmp", "partial");
    writeFile(file() + ".other", "kept");
    auto write = observe(store.saveNow("c1", {message("m1", bigText())}, "p1"));
    store.remove("c1", "p1");
    ASSERT_TRUE(pumpUntil([&] { return write->done; }));
    // The deletion happens after remove() has returned, hence the pumping. The transcript itself
    // is checked without further waiting, so it must be gone by the time the temporary file is.
    ASSERT_TRUE(pumpUntil([&] { return !QFileInfo::exists(file() + ".123.tmp"); }));
    EXPECT_FALSE(QFileInfo::exists(file()));
    EXPECT_TRUE(QFileInfo::exists(file() + ".other"));
}

TEST_F(LocalTranscriptStoreTest, RemoveMessagesRunsInTheChainAndDeletesWhenNothingIsLeft)
{
    runTask(store.saveNow("c1", {message("m1", "one"), message("m2", "two", 1)}, "p1"));
    // A write in flight lands first; the removal then works on its result.
    auto write = observe(store.saveNow("c1", {message("m3", bigText(), 2)}, "p1"));
    // Queued behind the write of m3, which merges to m1, m2, m3; taking out m1 then leaves m2 and
    // m3. A removal that ran on the older file would not see m3.
    auto removal = observe(store.removeMessages("c1", {"m1"}, "p1"));
    ASSERT_TRUE(pumpUntil([&] { return write->done && removal->done; }));
    auto loaded = load();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(uidsOf(loaded->messages), QStringList({"m2", "m3"}));

    // Unknown ids write nothing.
    const QByteArray before = QFile(file()).exists() ? readFile(file()).value("updatedAt").toString().toUtf8() : "";
    // The clock moves so that a rewrite would carry a different updatedAt. Without this step a
    // needless write would get the same stamp and go unnoticed.
    clock.advance(5000);
    runTask(store.removeMessages("c1", {"nope"}, "p1"));
    EXPECT_EQ(readFile(file()).value("updatedAt").toString().toUtf8(), before);

    runTask(store.removeMessages("c1", {"m2", "m3"}, "p1"));
    ASSERT_TRUE(pumpUntil([&] { return !QFileInfo::exists(file()); }));
    EXPECT_FALSE(store.exists("c1", "p1"));
}

TEST_F(LocalTranscriptStoreTest, PreserveExistingKeepsStoredMessagesAndLongerContent)
{
    runTask(store.saveNow("c1", {message("m1", "long content"), message("m2", "kept", 1)}, "p1"));
    // Merging works by uid. For m1 the stored "long content" beats the shorter "short", m2 stays
    // although the new list lacks it, and m3 is added.
    runTask(store.saveNow("c1", {message("m1", "short"), message("m3", "new", 2)}, "p1"));
    auto loaded = load();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(uidsOf(loaded->messages), QStringList({"m1", "m2", "m3"}));
    EXPECT_EQ(loaded->messages[0].content, "long content");

    runTask(store.saveNow("c1", {message("m9", "only")}, "p1", {}, false));
    loaded = load();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(uidsOf(loaded->messages), QStringList({"m9"}));
}

TEST_F(LocalTranscriptStoreTest, OddIdsStayInsideTheRoot)
{
    struct Case {
        const char *id;
        const char *segment;
    } cases[] = {
        {"..", "_"}, {".", "_"}, {"...", "_"}, {"a/b", "a_b"}, {"a b", "a_b"},
        {" c1 ", "c1"}, {"", "_"}, {"x.y-z_1", "x.y-z_1"}, {"../../etc", ".._.._etc"},
    };
    // Spaces at the ends are trimmed, and slashes and inner spaces become underscores. A name that
    // is empty or consists only of dots becomes "_". Dots within a longer name may stay, as in
    // ".._.._etc", because without a slash they cannot lead to a parent folder.
    for (const auto &c : cases)
        EXPECT_EQ(AiChatLocalTranscriptStore::safeSegment(c.id), QString::fromUtf8(c.segment)) << c.id;

    // A sentinel beside the root: removing the project ".." must not touch it.
    const QString parent = home.path() + QStringLiteral("/.orvane/rezerer");
    writeFile(parent + QStringLiteral("/sentinel"), "keep");
    runTask(store.saveNow("..", {message("m1", "one")}, ".."));
    runTask(store.saveNow("a/b", {message("m1", "one")}, "a b"));
    EXPECT_TRUE(QFileInfo::exists(root() + QStringLiteral("/_/_.json")));
    EXPECT_TRUE(QFileInfo::exists(root() + QStringLiteral("/a_b/a_b.json")));
    runTask(store.removeProject(".."));
    EXPECT_TRUE(QFileInfo::exists(parent + QStringLiteral("/sentinel")));
    EXPECT_TRUE(QFileInfo::exists(root() + QStringLiteral("/a_b/a_b.json")));
    EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("/_")));
    store.remove("..", "x");
    EXPECT_TRUE(QFileInfo::exists(parent + QStringLiteral("/sentinel")));
}

TEST_F(LocalTranscriptStoreTest, RemoveProjectForgetsItsKeysAndDropsItsQueuedWrites)
{
    runTask(store.saveNow("c1", {message("m1", "one")}, "p1"));
    EXPECT_TRUE(store.exists("c1", "p1"));
    // Nothing was stored for c2 before, so a file or key for it afterwards could only come from
    // this write, which was started before the project was removed.
    auto write = observe(store.saveNow("c2", {message("m1", bigText())}, "p1"));
    auto removed = observe(store.removeProject("p1"));
    // Gone for readers before its files are deleted.
    EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("/p1")));
    EXPECT_FALSE(store.exists("c1", "p1"));
    ASSERT_TRUE(pumpUntil([&] { return write->done && removed->done; }));
    EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("/p1")));
    EXPECT_FALSE(store.exists("c1", "p1"));
    EXPECT_FALSE(store.exists("c2", "p1"));
    // Nothing of the project stays in the root, under any name.
    EXPECT_EQ(QDir(root()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

TEST_F(LocalTranscriptStoreTest, EmptyIdsAndListsDoNothing)
{
    store.saveDebounced("", {message("m1", "x")}, "p1");
    store.saveDebounced("c1", {}, "p1");
    store.saveDebounced("c1", {message("m1", "x")}, "");
    EXPECT_EQ(store.pendingDebounceCount(), 0);
    // An empty list is turned away before any folder is made, so even the root must still be
    // missing afterwards. It does not mean "clear the chat"; removal has its own calls.
    runTask(store.saveNow("c1", {}, "p1"));
    EXPECT_FALSE(QDir(root()).exists());
    EXPECT_FALSE(store.exists("", "p1"));
    EXPECT_EQ(load("", "p1"), std::nullopt);
}

TEST_F(LocalTranscriptStoreTest, FlushPendingWritesDebouncedSavesAtOnce)
{
    store.saveDebounced("c1", {message("m1", "one")}, "p1");
    // The clock is never advanced here, so the debounce timer cannot have caused the write. The
    // file is checked without pumping, which requires the flush task to end only once the write
    // has.
    runTask(store.flushPending());
    EXPECT_TRUE(QFileInfo::exists(file()));
    EXPECT_EQ(store.pendingDebounceCount(), 0);
}

// Uses no fixture, because the fixture would set HOME. Both home variables are removed and TMPDIR
// is redirected, so the fallback folder lands inside a folder owned by the test.
TEST(LocalTranscriptRootTest, WithoutHomeAPrivateTempFolderIsUsedAndAnUntrustedOneRefused)
{
    QTemporaryDir temp;
    EnvVar noHome("HOME", QByteArray());
    EnvVar noProfile("USERPROFILE", QByteArray());
    EnvVar tmp("TMPDIR", temp.path().toUtf8());
    const QString fallback = temp.path() + QStringLiteral("/orvane_rezerer_transcripts");

    EXPECT_EQ(AiChatLocalTranscriptStore::rootFolder(), fallback);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(fallback).constData(), &info), 0);
    // The mask keeps the permission bits only, since st_mode also holds the file type. 0700 gives
    // access to the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // Open to others: refused.
    ::chmod(QFile::encodeName(fallback).constData(), 0777);
    LogCapture logs;
    EXPECT_EQ(AiChatLocalTranscriptStore::rootFolder(), std::nullopt);
    EXPECT_TRUE(logs.contains("refusing the shared temporary folder"));

    // A link planted in its place: refused, and nothing written through it.
    QDir(fallback).removeRecursively();
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QFile::link(elsewhere.path(), fallback));
    EXPECT_EQ(AiChatLocalTranscriptStore::rootFolder(), std::nullopt);
    AiChatLocalTranscriptStore store;
    FakeClock clock;
    MessageModel m;
    m.uid = "m1";
    // With no root folder the save must still finish, or runTask would not return.
    runTask(store.saveNow("c1", {m}, "p1"));
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
}
