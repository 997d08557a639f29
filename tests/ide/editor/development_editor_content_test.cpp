/*
 * Checks which text the editor gets for a path and how typed text travels back to the session and
 * the disk. The resolution tests go through resolve(), which passes the project's file list and a
 * stamp to the content object; the cloud tests call the loading step beneath it directly; the
 * intake tests feed _onCodeChanged and move the fake clock. The fixtures share one project, a
 * session plus a world of settings, files and recorded writes. The content object's cache lives as
 * long as the test, so the order of writes and resolves within a test matters.
 */
#include "app/ide/editor/development_editor_content.h"
#include "app/workspace/cloud_workspace_file_cache.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/ide/editor/editor_host_fixture.h"

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

class EditorContentResolutionTest : public ::testing::Test {
protected:
    // The initialisers lean on the order of the members: sources reads project.world, and content
    // takes both the session and sources. Moving content above either would build it from members
    // that do not exist yet.
    EditorContentResolutionTest() : sources(editorHostSources(project.world)), content(project.session, sources) {}
    // Two calls with the same stamp ask for the same version of a file. Tests that leave the stamp
    // out therefore stay on version 0 and may be answered from the cache.
    QString resolve(const QString &path, int stamp = 0)
    {
        return content._resolveEditorContent(stamp, project.world->files, project.world->filesLoading, path);
    }

    // Declared first, so it is in place before the project and the content are built and outlives
    // them both.
    FakeClock clock;
    EditorHostProject project;
    DevelopmentEditorSources sources;
    DevelopmentEditorContent content;
};

TEST_F(EditorContentResolutionTest, AnExternalFileIsReadAfreshEachTimeAndNeverCached)
{
    QTemporaryDir library;
    const QString file = QDir(library.path()).filePath(QStringLiteral("pkg.dart"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("first");
    out.close();
    // An external path is the prefix followed by the absolute path of a file outside the project.
    const QString path = QStringLiteral("@external:") + file;
    EXPECT_EQ(resolve(path), QStringLiteral("first"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write("second");
    out.close();
    // Both calls use stamp 0, so a cached text would have come back as "first".
    EXPECT_EQ(resolve(path), QStringLiteral("second"));
    EXPECT_TRUE(content.cachedPaths().isEmpty());
}

TEST_F(EditorContentResolutionTest, SeedAndUnsavedEditComeBeforeTheDisk)
{
    project.write(QStringLiteral("lib/a.dart"), "disk");
    // Takes the text first and the path second, the reverse of setEditedContent below. Both are
    // strings, so the compiler does not catch a swap.
    project.session.seedOpenFileContent(QStringLiteral("seeded"), QStringLiteral("lib/a.dart"));
    EXPECT_EQ(resolve(QStringLiteral("lib/a.dart")), QStringLiteral("seeded"));

    project.write(QStringLiteral("lib/b.dart"), "disk");
    project.session.setEditedContent(QStringLiteral("lib/b.dart"), QString());
    // An unsaved edit that emptied the file is still the user's text.
    EXPECT_EQ(resolve(QStringLiteral("lib/b.dart")), QString());
    // An edit is handed out without being stored, so the cache cannot bring it back after the
    // session has dropped it.
    EXPECT_FALSE(content.cachedPaths().contains(QStringLiteral("lib/b.dart")));
}

TEST_F(EditorContentResolutionTest, TheCacheHoldsByStampAndSeedRevision)
{
    project.write(QStringLiteral("lib/a.dart"), "one");
    EXPECT_EQ(resolve(QStringLiteral("lib/a.dart"), 0), QStringLiteral("one"));
    project.write(QStringLiteral("lib/a.dart"), "two");
    // Same stamp: the cached text, the file is not read again.
    EXPECT_EQ(resolve(QStringLiteral("lib/a.dart"), 0), QStringLiteral("one"));
    // A new stamp (an agent write) misses and reads the file.
    EXPECT_EQ(resolve(QStringLiteral("lib/a.dart"), 1), QStringLiteral("two"));
    // The disk changes while the stamp stays at 1. Without the seed that follows, the next call
    // would still be answered with "two".
    project.write(QStringLiteral("lib/a.dart"), "three");
    // A seed stored and dropped elsewhere moves the seed revision on.
    project.session.seedOpenFileContent(QStringLiteral("x"), QStringLiteral("lib/other.dart"));
    // Stamp and path are those of the last call, so the moved seed revision alone causes the miss.
    // The revision counts for the whole session: a seed for lib/other.dart is enough to invalidate
    // lib/a.dart.
    EXPECT_EQ(resolve(QStringLiteral("lib/a.dart"), 1), QStringLiteral("three"));
    // The first read recorded the clean copy; later reads leave it.
    EXPECT_EQ(project.session.syncedCleanContentForPath(QStringLiteral("lib/a.dart")), QStringLiteral("one"));
}

TEST_F(EditorContentResolutionTest, ATwentyFifthPathEvictsTheLeastRecentlyResolved)
{
    for (int i = 0; i < 25; ++i)
        project.write(QStringLiteral("f%1.txt").arg(i), QByteArray("text ") + QByteArray::number(i));
    // Twenty-four resolves fill the cache to its capacity without an eviction, with f0 the oldest
    // and f23 the newest.
    for (int i = 0; i < 24; ++i)
        resolve(QStringLiteral("f%1.txt").arg(i));
    // A hit makes f0 the most recent, so f1 is the oldest now.
    resolve(QStringLiteral("f0.txt"));
    // The twenty-fifth path pushes out f1. The list runs from the least to the most recently
    // resolved and now reads f2 to f23, f0, f24, which is 22 + 2 = 24 entries.
    resolve(QStringLiteral("f24.txt"));
    const QStringList cached = content.cachedPaths();
    EXPECT_EQ(cached.size(), DevelopmentEditorContent::cacheCapacity);
    EXPECT_FALSE(cached.contains(QStringLiteral("f1.txt")));
    EXPECT_EQ(cached.at(cached.size() - 2), QStringLiteral("f0.txt"));
    EXPECT_EQ(cached.back(), QStringLiteral("f24.txt"));
}

TEST_F(EditorContentResolutionTest, AnEmptyFileShowsTheCleanCopyOrNothing)
{
    project.write(QStringLiteral("empty.txt"), "");
    EXPECT_EQ(resolve(QStringLiteral("empty.txt")), QString());
    // An empty read falls back to the clean copy the session holds; before this line there was
    // none, so the answer was empty.
    project.session.setSyncedCleanContent(QStringLiteral("empty.txt"), QStringLiteral("clean"));
    EXPECT_EQ(resolve(QStringLiteral("empty.txt")), QStringLiteral("clean"));
    // Neither the empty read nor the clean copy standing in for it is cached. Had the first call
    // stored its empty text, the second, with the same stamp, would have missed the clean copy.
    EXPECT_TRUE(content.cachedPaths().isEmpty());
}

TEST_F(EditorContentResolutionTest, APathThatLeavesTheProjectReadsNothing)
{
    QTemporaryDir outside;
    QFile secret(QDir(outside.path()).filePath(QStringLiteral("secret.txt")));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("secret");
    secret.close();
    // Leads from the project root to the file through "..", so it is relative in form but ends
    // outside the project.
    const QString escape = QDir(project.root()).relativeFilePath(secret.fileName());
    // Guards the test itself: with a path that does not climb out of the root, the refusal below
    // would prove nothing.
    ASSERT_TRUE(escape.startsWith(QStringLiteral("..")));
    // A seed normally comes before the disk. Here it must not help, which shows that the path is
    // checked before a seed is handed out.
    project.session.seedOpenFileContent(QStringLiteral("seeded"), escape);
    EXPECT_EQ(resolve(escape), QString());
    struct Case {
        std::optional<QString> root;
        QString path;
        bool admitted;
    };
    const QList<Case> cases{{project.root(), QStringLiteral("lib/a.dart"), true},
                            {project.root(), escape, false},
                            {project.root(), secret.fileName(), false},
                            {QStringLiteral("cloud://p1"), QStringLiteral("lib/a.dart"), true},
                            {QStringLiteral("cloud://p1"), QStringLiteral("../a.dart"), false},
                            {QStringLiteral("cloud://p1"), QStringLiteral("/etc/passwd"), false}};
    for (const Case &c : cases)
        EXPECT_EQ(DevelopmentEditorContent::admitsProjectPath(c.root, c.path), c.admitted) << c.path.toStdString();
}

// Gives each source of one path its own word ("cache", "model", "assistant"), so the loaded text
// names the source that won.
class EditorContentCloudTest : public EditorContentResolutionTest {
protected:
    void SetUp() override
    {
        // The cloud cache is static and outlives a test, so it is emptied before and after each
        // one; otherwise texts could leak into the next.
        CloudWorkspaceFileCache::clear();
        project.session.enableCloudWorkspaceSource(QStringLiteral("cloud://p1"));
        CloudWorkspaceFileCache::putFile(QStringLiteral("cache"), QStringLiteral("lib/a.dart"), QStringLiteral("p1"));
        project.world->files = {FileModel{}};
        project.world->files[0].path = QStringLiteral("lib/a.dart");
        project.world->files[0].content = QStringLiteral("model");
        project.world->assistantContent.insert(QStringLiteral("lib/a.dart"), QStringLiteral("assistant"));
    }
    void TearDown() override { CloudWorkspaceFileCache::clear(); }
    // Asks the loading step directly, with no stamp.
    QString load() { return content._loadContentForPath(project.world->files, project.world->filesLoading, path); }
    const QString path = QStringLiteral("lib/a.dart");
};

TEST_F(EditorContentCloudTest, TheAssistantsSessionContentWinsEvenWhenEmpty)
{
    // Marks the path as written by the assistant in this session. With the mark, an empty
    // assistant text is an answer of its own, a file that was emptied.
    project.world->sessionContent.insert(path);
    project.world->assistantContent.insert(path, QString());
    EXPECT_EQ(load(), QString());
    // Without the mark an empty assistant text counts as none and the model's content is used,
    // while a text that is not empty still beats the model.
    project.world->sessionContent.clear();
    EXPECT_EQ(load(), QStringLiteral("model"));
    project.world->assistantContent.insert(path, QStringLiteral("assistant"));
    EXPECT_EQ(load(), QStringLiteral("assistant"));
}

TEST_F(EditorContentCloudTest, WhileFilesLoadOnlyTheCloudCacheIsRead)
{
    // SetUp has filled in both the assistant's text and the model, yet neither may show while the
    // list loads. Once the cache is emptied, the answer is empty too.
    project.world->filesLoading = true;
    EXPECT_EQ(load(), QStringLiteral("cache"));
    CloudWorkspaceFileCache::clear();
    EXPECT_EQ(load(), QString());
}

// Prepares a file whose edits are accepted: it exists, is selected, and has a clean copy equal to
// the disk.
class EditorEditIntakeTest : public EditorContentResolutionTest {
protected:
    void SetUp() override
    {
        project.write(path, "disk");
        project.select({path}, path);
        // Called for its side effect: the first read of a path records the clean copy that later
        // edits are compared with. The assertion below makes sure it did.
        resolve(path);
        ASSERT_EQ(project.session.syncedCleanContentForPath(path), QStringLiteral("disk"));
    }
    const QString path = QStringLiteral("README.md");
};

TEST_F(EditorEditIntakeTest, TypingSavesOnce400msAfterTheLastKeyWithTheLastText)
{
    content._onCodeChanged(QStringLiteral("d"), path);
    clock.advance(300);
    content._onCodeChanged(QStringLiteral("do"), path);
    // The second key at 300 ms restarts the wait, so 699 ms after the first key nothing is
    // written; a delay counted from the first key would have saved at 400. The next millisecond
    // completes the 400.
    clock.advance(399);
    EXPECT_TRUE(project.world->writes.isEmpty());
    EXPECT_TRUE(project.session.isPathDirty(path));
    clock.advance(1);
    processEvents();
    ASSERT_EQ(project.world->writes.size(), 1);
    EXPECT_EQ(project.world->writes[0].text, QStringLiteral("do"));
    EXPECT_EQ(project.read(path), QStringLiteral("do"));
}

TEST_F(EditorEditIntakeTest, WithAutoSaveOffTheEditWaitsForAnExplicitSave)
{
    project.world->autoSave = false;
    content._onCodeChanged(QStringLiteral("typed"), path);
    clock.advance(5000);
    EXPECT_TRUE(project.world->writes.isEmpty());
    // The edit is still registered as waiting to be written, so an explicit save has something to
    // pick up.
    EXPECT_TRUE(project.session.hasPendingDiskWriter(path));
    EXPECT_EQ(project.session.editedContentForPath(path), QStringLiteral("typed"));
}

TEST_F(EditorEditIntakeTest, ATextEqualToTheDiskClearsTheMark)
{
    // Sets the clean copy apart from the disk. The typed text then matches the disk but not the
    // clean copy, so the disk comparison is what clears the mark.
    project.session.setSyncedCleanContent(path, QStringLiteral("older"));
    project.session.setEditedContent(path, QStringLiteral("typed"));
    content._onCodeChanged(QStringLiteral("disk"), path);
    EXPECT_FALSE(project.session.isPathDirty(path));
    EXPECT_EQ(project.world->restoredClean, 1);
    // Runs well past the 400 ms delay to show that no save of the earlier edit is left waiting.
    clock.advance(1000);
    EXPECT_TRUE(project.world->writes.isEmpty());
}

TEST_F(EditorEditIntakeTest, UndoingToTheCleanCopyWritesAtOnceAndKeepsTheMarkWhenTheWriteFails)
{
    struct Case {
        bool written;
        bool dirtyAfter;
        QString diskAfter;
    };
    for (const Case &c : {Case{true, false, QStringLiteral("disk")}, Case{false, true, QStringLiteral("agent")}}) {
        project.world->writes.clear();
        // Sets how the coming write ends: true stores the text, false leaves the disk as it was.
        project.world->writeAnswers = {c.written};
        // The disk now differs from the clean copy "disk" recorded in SetUp. Typing that copy
        // again therefore needs a real write, unlike in the test above, where the text was on disk
        // already.
        project.write(path, "agent");
        project.session.setEditedContent(path, QStringLiteral("typed"));
        content._onCodeChanged(QStringLiteral("disk"), path);
        processEvents();
        ASSERT_EQ(project.world->writes.size(), 1);
        // The write is a flush and the clock has not moved: going back to the clean copy does not
        // wait for the typing delay.
        EXPECT_TRUE(project.world->writes[0].flush);
        EXPECT_EQ(project.session.isPathDirty(path), c.dirtyAfter) << c.written;
        EXPECT_EQ(project.read(path), c.diskAfter);
        if (c.dirtyAfter) {
            // Not lost: the clean text waits as a pending save.
            EXPECT_EQ(project.session.editedContentForPath(path), QStringLiteral("disk"));
            EXPECT_TRUE(project.session.hasPendingDiskWriter(path));
            // Drops the save left by the failed write, so nothing is still waiting when the turn
            // ends.
            project.session.clearPendingDiskSave(path);
        }
    }
}

TEST_F(EditorEditIntakeTest, EditsThatMayNotBeTakenAreIgnored)
{
    struct Case {
        const char *name;
        // Runs after the loop has reset the shared project, so a case states just what makes its
        // edit unacceptable.
        std::function<void()> arrange;
        QString path;
    };
    QTemporaryDir library;
    const QString external = QStringLiteral("@external:") + QDir(library.path()).filePath(QStringLiteral("x.dart"));
    const QList<Case> cases{
        {"git write", [this] { project.world->applyingGitWrite = true; }, path},
        {"read-only project", [this] { project.world->canEdit = false; }, path},
        {"external file", [this, external] { project.select({path, external}, external); }, external},
        {"unselected path", [this] { project.write(QStringLiteral("b.md"), "b"); }, QStringLiteral("b.md")},
        {"unknown file", [this] { project.select({QStringLiteral("gone.md")}, QStringLiteral("gone.md")); },
         QStringLiteral("gone.md")},
    };
    for (const Case &c : cases) {
        // The cases share one project, so flags and selection go back to an editable state first;
        // otherwise an earlier case could be the reason a later edit is refused.
        project.world->applyingGitWrite = false;
        project.world->canEdit = true;
        project.select({path}, path);
        c.arrange();
        content._onCodeChanged(QStringLiteral("typed"), c.path);
        // Longer than the 400 ms auto-save delay, so an edit taken by mistake would show up as a
        // write.
        clock.advance(1000);
        EXPECT_FALSE(project.session.isPathDirty(c.path)) << c.name;
        EXPECT_TRUE(project.world->writes.isEmpty()) << c.name;
    }
}

} // namespace
