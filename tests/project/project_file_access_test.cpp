#include "app/project/project_workspace_helper.h"

#include "app/core/ordered_file_writes.h"

#include "app/workspace/cloud_workspace_file_cache.h"
#include "tests/fixtures/fake_cloud_file_routes.h"
#include "tests/fixtures/held_thread_pool.h"
#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/task_runner.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace orvane;
using Helper = ProjectWorkspaceHelper;

namespace {

// The ASSERT leaves only this function: after a failed open the calling test goes on without the
// file. The bytes are flushed when f is destroyed, so the file is complete on return.
void writeRaw(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that cannot be opened gives a marker text, which keeps "not there" apart from "there but
// empty" in the comparisons.
QByteArray readRaw(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

TEST(ProjectFileAccessTest, PathKindsAndTracking)
{
    // The extension is matched whatever its case, but a name made only of ".png" has no extension
    // and is no image.
    EXPECT_TRUE(Helper::isImageAssetPath(QStringLiteral("Logo.PNG")));
    EXPECT_FALSE(Helper::isImageAssetPath(QStringLiteral(".png")));
    EXPECT_TRUE(Helper::isMediaPreviewPath(QStringLiteral("clip.webm")));
    EXPECT_FALSE(Helper::isMediaPreviewPath(QStringLiteral("icon.svg")));
    EXPECT_TRUE(Helper::isBinaryAssetPath(QStringLiteral("fonts/a.woff2")));
    EXPECT_FALSE(Helper::isBinaryAssetPath(QStringLiteral("README")));
    for (const char *tracked : {"lib/main.dart", "README.md", "docs/guide/setup.md", "pubspec.yaml"})
        EXPECT_TRUE(Helper::shouldTrackInAiSession(QString::fromUtf8(tracked))) << tracked;
    for (const char *untracked : {"assets/data.json", "build/x.dart", "lib/logo.png", "docs/setup.md"})
        EXPECT_FALSE(Helper::shouldTrackInAiSession(QString::fromUtf8(untracked))) << untracked;
    // Backslashes separate folders on every platform, not just on Windows.
    EXPECT_EQ(Helper::fileNameForPath(QStringLiteral("a\\b\\c.dart")), QStringLiteral("c.dart"));
}

TEST(ProjectFileAccessTest, LocalReadsDecodeUtf8AndUtf16)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    writeRaw(root + "/lib/a.dart", "h\xc3\xa9llo");
    // The byte-order mark FF FE announces low byte first, so the loop appends each unit in that
    // order: the euro sign, U+20AC, becomes AC 20.
    QByteArray wide("\xff\xfe", 2);
    for (QChar c : QStringLiteral("wide €"))
        wide.append(char(c.unicode() & 0xff)).append(char(c.unicode() >> 8));
    writeRaw(root + "/notes.txt", wide);
    // E9 opens a three-byte UTF-8 sequence that never continues, so the file must give no text
    // rather than a guess at another encoding.
    writeRaw(root + "/bad.txt", "caf\xe9");

    EXPECT_EQ(test::runTask(Helper::readFile(root, "lib/a.dart")), std::optional<QString>(QStringLiteral("héllo")));
    EXPECT_EQ(test::runTask(Helper::readFile(root, "notes.txt")), std::optional<QString>(QStringLiteral("wide €")));
    EXPECT_FALSE(test::runTask(Helper::readFile(root, "bad.txt")).has_value());
    EXPECT_FALSE(test::runTask(Helper::readFile(root, "lib/none.dart")).has_value());
    EXPECT_FALSE(test::runTask(Helper::readFile(root, "logo.png")).has_value());
    EXPECT_EQ(Helper::readFileSync(root, "lib\\a.dart"), std::optional<QString>(QStringLiteral("héllo")));
    EXPECT_TRUE(Helper::projectRelativeFileExists(root, "lib/a.dart"));
    // A folder does not count as an existing file.
    EXPECT_FALSE(Helper::projectRelativeFileExists(root, "lib"));
    EXPECT_EQ(Helper::absoluteFilePath(root, "lib/a.dart"), std::optional<QString>(QDir(root).filePath("lib/a.dart")));
    // A cloud root has no place on disk, hence no absolute path.
    EXPECT_FALSE(Helper::absoluteFilePath(QStringLiteral("cloud://p1"), "lib/a.dart").has_value());
}

TEST(ProjectFileAccessTest, LocalWritesRefuseEmptyCreationAndDestructiveOverwrites)
{
    test::LogCapture logs;
    QTemporaryDir dir;
    const QString root = dir.path();
    // The two flags decide what may be created. With true, false an empty text creates nothing;
    // with false, false even "x" creates nothing; with false, true the empty text is accepted for
    // a path that did not exist.
    EXPECT_FALSE(test::runTask(Helper::writeFile(QString(), root, "new.txt", true, false)));
    EXPECT_TRUE(logs.contains(QStringLiteral("ProjectWorkspaceHelper: skipped creating empty new file new.txt")));
    EXPECT_FALSE(test::runTask(Helper::writeFile(QStringLiteral("x"), root, "new.txt", false, false)));
    EXPECT_TRUE(logs.contains(QStringLiteral("ProjectWorkspaceHelper: skipped creating missing file new.txt")));
    EXPECT_FALSE(QFileInfo::exists(root + "/new.txt"));
    EXPECT_TRUE(test::runTask(Helper::writeFile(QString(), root, "empty.txt", false, true)));
    // With the default flags a missing file is created, along with its missing parent folders.
    EXPECT_TRUE(test::runTask(Helper::writeFile(QStringLiteral("body"), root, "deep/er/a.txt")));
    EXPECT_EQ(readRaw(root + "/deep/er/a.txt"), QByteArray("body"));

    EXPECT_TRUE(Helper::wouldWipeDiskText(QString(), root, "deep/er/a.txt"));
    // Refusal has to leave the old bytes alone, which the read after it proves. The same call with
    // a further true is the explicit consent to empty the file.
    EXPECT_FALSE(test::runTask(Helper::writeTextFileUnlessDestructive(QString(), root, "deep/er/a.txt", true)));
    EXPECT_TRUE(logs.contains(QStringLiteral("ProjectWorkspaceHelper: skipped empty overwrite of deep/er/a.txt")));
    EXPECT_EQ(readRaw(root + "/deep/er/a.txt"), QByteArray("body"));
    EXPECT_TRUE(test::runTask(Helper::writeTextFileUnlessDestructive(QString(), root, "deep/er/a.txt", true, true)));
    EXPECT_EQ(readRaw(root + "/deep/er/a.txt"), QByteArray());

    // Deleting a folder takes its contents too. The second attempt returns false because nothing
    // is left to delete.
    EXPECT_TRUE(test::runTask(Helper::deletePath(root, "deep")));
    EXPECT_FALSE(QFileInfo::exists(root + "/deep"));
    EXPECT_FALSE(test::runTask(Helper::deletePath(root, "deep")));
}

// A long text is encoded and written on the writes' worker: the write has
// not ended when the call returns to the event loop, while a short one ends
// inline, unless a write is still queued: then it waits its turn, or the
// older text would land last.
TEST(ProjectFileAccessTest, LongTextsAreWrittenOffTheCallingThreadInTheirOrder)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    // A text of exactly this length already goes to the worker, so only shorter ones may end
    // inline.
    const QString longText(Helper::kInlineWriteMaxLength, u'x');
    const struct {
        const char *name;
        QString text;
        bool endsInline;
    } cases[] = {
        {"short", QStringLiteral("short\n"), true},
        {"long", longText, false},
    };
    for (const auto &c : cases) {
        const QString path = QStringLiteral("%1.txt").arg(QString::fromUtf8(c.name));
        // The first pass creates the file and the second overwrites it, so both kinds of write are
        // checked with and without the flush.
        for (const bool flush : {false, true}) {
            // Nothing the worker does can end before the pool is let go.
            test::HeldThreadPool pool(&OrderedFileWrites::pool());
            // The task is observed, not waited for: with the pool held, waiting for the long write
            // would never end. For the same reason release() comes before pumpUntil.
            auto written = test::observe(Helper::writeFile(c.text, root, path, true, false, flush));
            EXPECT_EQ(written->done, c.endsInline) << c.name << " flush " << flush;
            pool.release();
            ASSERT_TRUE(test::pumpUntil([&] { return written->done; })) << c.name;
            EXPECT_EQ(written->value, std::optional<bool>(true)) << c.name;
            EXPECT_EQ(readRaw(root + QLatin1Char('/') + path), c.text.toUtf8()) << c.name;
        }
    }

    test::HeldThreadPool pool(&OrderedFileWrites::pool());
    auto older = test::observe(Helper::writeFile(longText, root, QStringLiteral("notes.txt")));
    // Five characters would end inline on their own; the long write still queued for the same file
    // makes this one wait.
    auto newer = test::observe(Helper::writeFile(QStringLiteral("newer"), root, QStringLiteral("notes.txt")));
    // long.txt was left by the loop and is not the file being written, yet its deletion has to
    // wait as well: the order holds across paths and kinds of operation.
    auto removal = test::observe(Helper::deletePath(root, QStringLiteral("long.txt")));
    EXPECT_FALSE(newer->done) << "behind the long write";
    EXPECT_FALSE(removal->done) << "behind the long write";
    pool.release();
    ASSERT_TRUE(test::pumpUntil([&] { return older->done && newer->done && removal->done; }));
    // Had the short write overtaken the long one, the file would now hold the long text.
    EXPECT_EQ(readRaw(root + QStringLiteral("/notes.txt")), QByteArray("newer"));
    EXPECT_EQ(readRaw(root + QStringLiteral("/long.txt")), QByteArray("<missing>"));
}

TEST(ProjectFileAccessTest, PathsThatLeaveTheProjectAreRefused)
{
    test::LogCapture logs;
    QTemporaryDir dir;
    QTemporaryDir outside;
    // The root sits one level down, so that a path climbing out with ".." would land in the
    // temporary folder, where the last check looks for x.txt.
    const QString root = dir.path() + "/project";
    writeRaw(root + "/lib/a.dart", "inside");
    const QString victim = outside.filePath("victim.txt");
    writeRaw(victim, "untouched");
    // The first argument is the target and the second the link: one link leads to a file outside
    // the project, the other to a whole folder.
    ASSERT_TRUE(QFile::link(victim, root + "/link.txt"));
    ASSERT_TRUE(QFile::link(outside.path(), root + "/linkdir"));

    // An interface taking C strings would stop at the NUL and see "lib/a", a different path from
    // the one checked.
    const QString nul = QStringLiteral("lib/a") + QChar(0) + QStringLiteral(".txt");
    // Climbing paths, absolute ones, a drive letter, an embedded NUL, a linked folder on the way
    // and a name of dots are all refused, by each of the four operations. "a/../../x.txt" starts
    // inside but ends one level above the root.
    const QStringList refused{"../x.txt", "a/../../x.txt", "/etc/x.txt", victim, "C:/x.txt", nul, "linkdir/victim.txt", ".../x.txt"};
    for (const QString &path : refused) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_FALSE(test::runTask(Helper::writeFile(QStringLiteral("pwned"), root, path)));
        EXPECT_FALSE(test::runTask(Helper::writeBinaryFile("pwned", root, path)));
        EXPECT_FALSE(test::runTask(Helper::readFile(root, path)).has_value());
        EXPECT_FALSE(test::runTask(Helper::deletePath(root, path)));
    }
    EXPECT_TRUE(logs.contains(QStringLiteral("ProjectWorkspaceHelper.writeFile: path outside the project: ../x.txt")));

    EXPECT_FALSE(test::runTask(Helper::readFile(root, "link.txt")).has_value());
    EXPECT_FALSE(Helper::readFileSync(root, "link.txt").has_value());
    EXPECT_FALSE(test::runTask(Helper::writeFile(QStringLiteral("pwned"), root, "link.txt")));
    EXPECT_FALSE(Helper::projectRelativeFileExists(root, "link.txt"));
    // Deleting is allowed where reading and writing are not, because it removes the link itself.
    // Only a link further up the path, as in linkdir/victim.txt, would lead the deletion outside.
    EXPECT_TRUE(test::runTask(Helper::deletePath(root, "link.txt")));
    EXPECT_TRUE(test::runTask(Helper::deletePath(root, "linkdir")));
    // isSymLink looks at the link, whereas exists() would follow it to its target.
    EXPECT_FALSE(QFileInfo(root + "/link.txt").isSymLink());
    EXPECT_EQ(readRaw(victim), QByteArray("untouched"));
    EXPECT_TRUE(QFileInfo::exists(outside.path()));
    // The exact list also shows that no new file was dropped outside through linkdir.
    EXPECT_EQ(QDir(outside.path()).entryList(QDir::Files), QStringList{"victim.txt"});
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/x.txt"));
}

TEST(ProjectFileAccessTest, CloudRootsGoThroughTheCache)
{
    test::LogCapture logs;
    test::FakeCloudFileRoutes routes;
    CloudWorkspaceFileCache::clear();
    const QString root = QStringLiteral("cloud://p1");
    // One file is cached with its content; lib/listed.dart is known by name only.
    CloudWorkspaceFileCache::putFile(QStringLiteral("cached"), QStringLiteral("lib/a.dart"), QStringLiteral("p1"));
    CloudWorkspaceFileCache::publishListing({"lib/a.dart", "lib/listed.dart"}, QStringLiteral("p1"));

    EXPECT_EQ(test::runTask(Helper::readFile(root, "lib/a.dart")), std::optional<QString>(QStringLiteral("cached")));
    EXPECT_TRUE(routes.reads.isEmpty());
    // The synchronous read cannot fetch: for a file that is merely listed it gives nothing and
    // sends no request.
    EXPECT_FALSE(Helper::readFileSync(root, "lib/listed.dart").has_value());
    EXPECT_TRUE(routes.reads.isEmpty());

    routes.putText(QStringLiteral("lib/listed.dart"), QStringLiteral("server"));
    // The asynchronous read does fetch, and leaves the text in the cache.
    EXPECT_EQ(test::runTask(Helper::readFile(root, "lib/listed.dart")), std::optional<QString>(QStringLiteral("server")));
    EXPECT_EQ(CloudWorkspaceFileCache::content(QStringLiteral("lib/listed.dart")), std::optional<QString>(QStringLiteral("server")));
    EXPECT_FALSE(test::runTask(Helper::readFile(root, "lib/none.dart")).has_value());
    EXPECT_TRUE(logs.contains(QStringLiteral("ProjectWorkspaceHelper.readFile missing lib/none.dart")));

    EXPECT_FALSE(test::runTask(Helper::writeFile(QString(), root, "lib/new.dart", true, false)));
    EXPECT_TRUE(routes.writes.isEmpty());
    EXPECT_TRUE(test::runTask(Helper::writeFile(QStringLiteral("n"), root, "lib/new.dart")));
    EXPECT_EQ(CloudWorkspaceFileCache::content(QStringLiteral("lib/new.dart")), std::optional<QString>(QStringLiteral("n")));
    // The guard against wiping holds for cloud files too: lib/a.dart has the text "cached". The
    // list of writes still names just lib/new.dart, so neither refused write reached the routes.
    EXPECT_FALSE(test::runTask(Helper::writeTextFileUnlessDestructive(QString(), root, "lib/a.dart", true)));
    EXPECT_EQ(routes.writes, QStringList{"lib/new.dart"});

    EXPECT_TRUE(test::runTask(Helper::writeBinaryFile("PNG", root, "assets/x.png")));
    EXPECT_EQ(CloudWorkspaceFileCache::bytes(QStringLiteral("assets/x.png")), std::optional<QByteArray>("PNG"));
    routes.failingReads.insert(QStringLiteral("assets/y.png"));
    // A failing route makes the binary write throw after logging, unlike a refused local path,
    // which returns false.
    EXPECT_THROW(test::runTask(Helper::writeBinaryFile("PNG", root, "assets/y.png")), std::exception);
    EXPECT_TRUE(logs.contains(QStringLiteral("ProjectWorkspaceHelper.writeBinaryFile: ")));

    routes.failingReads.insert(QStringLiteral("lib"));
    // A failed deletion returns false and must keep the cached entries, or files the server still
    // has would vanish from view. Once it succeeds, everything cached under lib goes.
    EXPECT_FALSE(test::runTask(Helper::deletePath(root, "lib")));
    EXPECT_TRUE(CloudWorkspaceFileCache::fileExists(QStringLiteral("lib/a.dart")));
    routes.failingReads.clear();
    EXPECT_TRUE(test::runTask(Helper::deletePath(root, "lib")));
    EXPECT_FALSE(CloudWorkspaceFileCache::fileExists(QStringLiteral("lib/a.dart")));
    EXPECT_FALSE(CloudWorkspaceFileCache::fileExists(QStringLiteral("lib/new.dart")));
    CloudWorkspaceFileCache::clear();
}

namespace {

// Shifts, not a memory copy, pick the bytes, so the result does not depend on the host. The euro
// sign gives AC 20 or 20 AC. No byte-order mark is added; callers put it in front.
QByteArray fileAccessUtf16Bytes(const QString &text, bool littleEndian)
{
    QByteArray out;
    for (QChar c : text) {
        const char low = char(c.unicode() & 0xff);
        const char high = char(c.unicode() >> 8);
        if (littleEndian)
            out.append(low).append(high);
        else
            out.append(high).append(low);
    }
    return out;
}

} // namespace

// A file keeps its form through an edit: its byte-order mark (never part of
// the text) and its width. Untouched text is written back byte for byte.
TEST(ProjectFileAccessTest, ALocalWriteKeepsTheFormTheFileWasReadIn)
{
    const QByteArray mark("\xEF\xBB\xBF");
    // The same character that forms the mark, here as text. A file starting with two marks loses
    // only the first on reading; the second stays as the first character of the text.
    const QString feff(QChar(0xFEFF));
    struct Case {
        const char *name;
        QByteArray prefix;      // what comes before the text's bytes
        std::function<QByteArray(const QString &)> bytesOf;
        QString text;
    };
    const auto utf8 = [](const QString &t) { return t.toUtf8(); };
    const Case cases[] = {
        {"UTF-8 with a mark", mark, utf8, QStringLiteral("ab\ncd €\n")},
        {"UTF-8 with a second mark, which is text", mark, utf8, feff + QStringLiteral("ab\n")},
        {"plain UTF-8", QByteArray(), utf8, QStringLiteral("ab\n")},
        {"UTF-16, little end first", QByteArray("\xFF\xFE"), [](const QString &t) { return fileAccessUtf16Bytes(t, true); },
         QStringLiteral("wide €\n")},
        {"UTF-16, big end first", QByteArray("\xFE\xFF"), [](const QString &t) { return fileAccessUtf16Bytes(t, false); },
         QStringLiteral("wide €\n")},
    };
    QTemporaryDir dir;
    const QString root = dir.path();
    // Every case reuses one path, so a form remembered from an earlier case would show up as wrong
    // bytes.
    for (const Case &c : cases) {
        const QByteArray original = c.prefix + c.bytesOf(c.text);
        writeRaw(root + "/lib/a.txt", original);
        ASSERT_EQ(Helper::readFileSync(root, "lib/a.txt"), std::optional<QString>(c.text)) << c.name;
        EXPECT_TRUE(test::runTask(Helper::writeFile(c.text, root, "lib/a.txt"))) << c.name;
        EXPECT_EQ(readRaw(root + "/lib/a.txt"), original) << c.name << ": nothing edited";

        // The X goes in front on purpose: with the second mark the file must become EF BB BF, 58,
        // EF BB BF, and so on, with the file's mark still first and the text's own one after the
        // X.
        const QString edited = QStringLiteral("X") + c.text + QStringLiteral("Y\n");
        EXPECT_TRUE(test::runTask(Helper::writeTextFileUnlessDestructive(edited, root, "lib/a.txt", false))) << c.name;
        EXPECT_EQ(readRaw(root + "/lib/a.txt"), c.prefix + c.bytesOf(edited)) << c.name;
        EXPECT_EQ(Helper::readFileSync(root, "lib/a.txt"), std::optional<QString>(edited)) << c.name;
    }
    // A new file is plain UTF-8.
    EXPECT_TRUE(test::runTask(Helper::writeFile(QStringLiteral("new"), root, "lib/new.txt")));
    EXPECT_EQ(readRaw(root + "/lib/new.txt"), QByteArray("new"));
}

// Bytes that are not text give no text, and say why; nothing is decoded
// with replacement characters that a save would then write.
TEST(ProjectFileAccessTest, BytesThatAreNotTextAreRefusedWithTheReason)
{
    using Refusal = TextFileCodec::Refusal;
    struct Case {
        const char *name;
        // Contents with NUL bytes need an explicit length, since the constructor would otherwise
        // stop at the first NUL. Some literals are split because a hex escape would swallow a
        // following letter such as E or b.
        QByteArray bytes;
        Refusal refusal;
    };
    // C3 needs a continuation byte, which neither 28 nor the end of the file is. In the UTF-16
    // cases, 42 is left without its second byte, and 00 D8 is a high surrogate followed by a plain
    // A. A NUL makes the content binary even when it is valid UTF-8.
    const Case cases[] = {
        {"invalid UTF-8 between lines", QByteArray("one\n\xFF\xFE\xC3\x28\nthree\n"), Refusal::undecodable},
        {"a sequence cut off at the end", QByteArray("caf\xC3"), Refusal::undecodable},
        {"UTF-16 of an odd length", QByteArray("\xFF\xFE\x41\x00\x42", 5), Refusal::undecodable},
        {"UTF-16 with half a surrogate pair", QByteArray("\xFF\xFE\x00\xD8\x41\x00", 6), Refusal::undecodable},
        {"NUL bytes", QByteArray("\x7F" "ELF\x02\x01\x01\x00\x00\x00", 10), Refusal::binary},
        {"NUL bytes in valid UTF-8", QByteArray("a\x00" "b", 3), Refusal::binary},
    };
    QTemporaryDir dir;
    const QString root = dir.path();
    for (const Case &c : cases) {
        // The name has no extension, so the refusal can come only from the bytes.
        writeRaw(root + "/tool", c.bytes);
        // Reset for each case, or the value of the one before could pass for this one.
        Refusal refusal = Refusal::none;
        EXPECT_FALSE(Helper::readFileSync(root, "tool", &refusal).has_value()) << c.name;
        EXPECT_EQ(refusal, c.refusal) << c.name;
    }
    writeRaw(root + "/empty.txt", QByteArray());
    Refusal refusal = Refusal::none;
    // An empty file is text: the result holds an empty string, which differs from no result.
    EXPECT_EQ(Helper::readFileSync(root, "empty.txt", &refusal), std::optional<QString>(QString()));
    EXPECT_EQ(refusal, Refusal::none);

    // The cloud workspace hands such a file over as bytes.
    CloudWorkspaceFileCache::clear();
    CloudWorkspaceFileCache::putBinary(cases[0].bytes, QStringLiteral("notes.txt"), QStringLiteral("p1"));
    // The reason is still none from the empty file, so the cloud path has to set it itself.
    EXPECT_FALSE(Helper::readFileSync(QStringLiteral("cloud://p1"), "notes.txt", &refusal).has_value());
    EXPECT_EQ(refusal, Refusal::undecodable);
    CloudWorkspaceFileCache::clear();
}
