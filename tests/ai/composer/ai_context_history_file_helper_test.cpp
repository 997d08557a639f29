/*
 * Covers the text files and prompt sections that give the assistant context from earlier turns and
 * from the IDE. The history tests append folded messages to a per-chat file under a temporary
 * home, then compare its exact text, permissions and upload form. They replace HOME and the clock,
 * so paths and timestamps are predictable although the helper is one shared instance. The last
 * test only formats strings and touches no files.
 */
#include "app/ai/composer/ai_context_history_file_helper.h"
#include "app/ai/composer/ai_ide_evidence_helper.h"
#include "app/core/errors.h"
#include "tests/ai/qstring_printer.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/scoped_env.h"
#include "tests/fixtures/task_runner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace orvane;
using orvane::test::FakeClock;
using orvane::test::runTask;
using orvane::test::ScopedEnv;

namespace {

MessageModel historyMessage(MessageRole role, const QString &content)
{
    MessageModel message;
    message.role = role;
    message.content = content;
    return message;
}

// Keeps just the nine permission bits. The -1 for a failed stat matches no mode, so a missing file
// fails a comparison instead of passing as 0.
int posixMode(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

// A file that cannot be opened reads as an empty string, so tests expecting content still fail.
QString readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Compared character for character. It ends in a blank line so that the first fold heading starts
// a block of its own.
const QString header = QStringLiteral(
    "# Orvane conversation history (recoverable)\n\nThis file is outside the project export. Read it when the "
    "conversation summary is missing a detail.\n\n");

// The helper outlives each test, so isolation comes from HOME. m_home must be declared before
// m_env, whose initialiser reads its path.
class HistoryFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_home.isValid()); }

    AiContextHistoryFileHelper &helper = AiContextHistoryFileHelper::instance();
    QTemporaryDir m_home;
    ScopedEnv m_env{"HOME", m_home.path().toUtf8()};
    FakeClock m_clock{1740821412345}; // 2025-03-01T09:30:12.345Z
};

TEST_F(HistoryFileTest, FoldsAppendBlocksUnderOneHeader)
{
    // The chat id is trimmed before it becomes a folder name, so " c1 " and c1 share one history.
    const QString expectedPath = m_home.path() + "/.orvane/rezerer/context/chats/c1/history.md";
    EXPECT_EQ(helper.historyPathForChat(" c1 "), expectedPath);

    // Message text is trimmed, and the empty assistant message gets no heading of its own in the
    // expected file.
    const auto first = runTask(helper.appendFoldedTurns(
        "c1", {historyMessage(MessageRole::user, "  hello  "), historyMessage(MessageRole::assistant, ""),
               historyMessage(MessageRole::assistant, "Done: the list now scrolls.")}));
    EXPECT_EQ(first, expectedPath);
    EXPECT_EQ(readAll(expectedPath), header +
                                         "## Folded at 2025-03-01T09:30:12.345Z\n\n### User\nhello\n\n"
                                         "### Assistant\nDone: the list now scrolls.\n");

    m_clock.advance(1000);
    // A list holding only a blank message still adds a dated heading; an empty list, tested
    // further down, writes nothing at all.
    runTask(helper.appendFoldedTurns("c1", {historyMessage(MessageRole::user, "")}));
    // The first block ends in one newline and the append puts two more before the next heading,
    // giving two blank lines between folds. The header is not repeated, and the time moves from
    // 12.345 to 13.345 seconds.
    EXPECT_EQ(readAll(expectedPath), header +
                                         "## Folded at 2025-03-01T09:30:12.345Z\n\n### User\nhello\n\n"
                                         "### Assistant\nDone: the list now scrolls.\n\n\n"
                                         "## Folded at 2025-03-01T09:30:13.345Z\n");
    // Conversations are private, so the file is readable by its owner only, and so is its folder.
    EXPECT_EQ(posixMode(expectedPath), 0600);
    EXPECT_EQ(posixMode(QFileInfo(expectedPath).path()), 0700);
}

TEST_F(HistoryFileTest, EmptyFileGetsTheHeader)
{
    const QString path = helper.historyPathForChat("c2");
    QDir().mkpath(QFileInfo(path).path());
    // The temporary QFile creates an empty file and closes it at the end of the statement. The
    // header therefore has to depend on the content being empty, not on the file being absent.
    QFile(path).open(QIODevice::WriteOnly);
    runTask(helper.appendFoldedTurns("c2", {historyMessage(MessageRole::user, "x")}));
    EXPECT_TRUE(readAll(path).startsWith(header + "## Folded at "));
}

TEST_F(HistoryFileTest, NothingIsWrittenForBlankOrUnsafeChatIdsOrNoMessages)
{
    // Outer spaces are trimmed, but a space inside, a slash or a dot path rejects the id. Each of
    // the three calls then gives its empty result instead of throwing.
    for (const QString &id : {QString(), QStringLiteral("  "), QStringLiteral("../x"), QStringLiteral("a/b"),
                             QStringLiteral(".."), QStringLiteral("a b")}) {
        EXPECT_EQ(helper.historyPathForChat(id), QString()) << id.toStdString();
        EXPECT_EQ(runTask(helper.appendFoldedTurns(id, {historyMessage(MessageRole::user, "secret")})),
                  std::nullopt);
        EXPECT_EQ(helper.readHistoryForUpload(id), std::nullopt);
    }
    EXPECT_EQ(runTask(helper.appendFoldedTurns("c3", {})), std::nullopt);
    // This is where "../x" would have landed had it been joined to the chats folder.
    EXPECT_FALSE(QFileInfo::exists(m_home.path() + "/.orvane/rezerer/context/x"));
    EXPECT_FALSE(QFileInfo::exists(m_home.path() + "/.orvane/rezerer/context/chats/c3"));
}

TEST_F(HistoryFileTest, UploadKeepsTheLastCharactersAndRejectsBadUtf8)
{
    EXPECT_EQ(helper.readHistoryForUpload("c4"), std::nullopt);
    const QString path = helper.historyPathForChat("c4");
    // The file exists but holds only whitespace, which counts as no history to upload.
    ASSERT_TRUE(orvane::test::writeTestFile(path, "  \n "));
    EXPECT_EQ(helper.readHistoryForUpload("c4"), std::nullopt);

    // There are 500000 characters against a limit of 400000, so exactly the a's at the start are
    // cut and the newest text is kept.
    const QString big = QString(100000, QLatin1Char('a')) + QString(400000, QLatin1Char('b'));
    ASSERT_TRUE(orvane::test::writeTestFile(path, big.toUtf8()));
    EXPECT_EQ(helper.readHistoryForUpload("c4"), QString(400000, QLatin1Char('b')));

    // The byte c3 opens a two-byte sequence and 28 cannot continue it. Such a file is reported as
    // an error instead of being uploaded with replacement characters.
    ASSERT_TRUE(orvane::test::writeTestFile(path, QByteArray("ok \xc3\x28 bad")));
    EXPECT_THROW(helper.readHistoryForUpload("c4"), OrvaneError);
}

TEST_F(HistoryFileTest, WithoutHomeAPrivateFolderInTheTempFolder)
{
    QTemporaryDir temp;
    ScopedEnv tmp("TMPDIR", temp.path().toUtf8());
    // A HOME of spaces counts as not set. These overrides sit on top of the fixture's and are
    // undone first, because locals are destroyed before the fixture.
    ScopedEnv home("HOME", "  ");
    const QString root = QDir(QDir::tempPath()).filePath("orvane_rezerer_context_" + QString::number(::getuid()));
    // Confirms that TMPDIR took effect before the test goes on to delete this folder recursively.
    ASSERT_TRUE(root.startsWith(temp.path()));
    const auto written = runTask(helper.appendFoldedTurns("c5", {historyMessage(MessageRole::user, "token abc")}));
    EXPECT_EQ(written, root + "/chats/c5/history.md");
    EXPECT_EQ(posixMode(root), 0700);
    EXPECT_EQ(posixMode(*written), 0600);

    // A link planted where the private folder goes is refused.
    QDir(root).removeRecursively();
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QFile::link(elsewhere.path(), root));
    EXPECT_THROW(runTask(helper.appendFoldedTurns("c5", {historyMessage(MessageRole::user, "x")})), OrvaneError);
    // The refusal has to come before any write, so nothing may have appeared behind the link.
    EXPECT_FALSE(QFileInfo::exists(elsewhere.path() + "/chats"));
}

TEST(IdeEvidenceTest, DebugSessionSection)
{
    const AiIdeEvidenceHelper &helper = AiIdeEvidenceHelper::instance();
    // A missing error or URL leaves out its line; the state alone is enough for a section.
    EXPECT_EQ(helper.formatDebugSessionSection(std::nullopt, std::nullopt, "running"),
              QString("## IDE debug / preview session\n- State: running"));
    EXPECT_EQ(helper.formatDebugSessionSection(" boom ", " http://127.0.0.1:5000 ", "Failed"),
              QString("## IDE debug / preview session\n- State: Failed\n- Preview URL: http://127.0.0.1:5000\n"
                      "- Error: boom"));
    // The state is trimmed and compared without regard to case, and idle or empty suppresses the
    // section even when an error and a URL are given.
    EXPECT_EQ(helper.formatDebugSessionSection("x", "y", " IDLE "), std::nullopt);
    EXPECT_EQ(helper.formatDebugSessionSection("x", "y", ""), std::nullopt);
    EXPECT_EQ(helper.compose("  \n"), std::nullopt);
    EXPECT_EQ(helper.compose(" ok "), QString("ok"));
}

} // namespace
