/*
 * Sends requests to the embedded workspace transport as the rest of the application would, then
 * checks both the replies and the files that are really on disk. Cases that need only a result go
 * through call(), which runs a request to its end. Cases about order use observe() and hold the
 * pool of OrderedFileWrites, so a request can be seen while it still waits. In those the order of
 * steps matters: hold the pool, send, check that nothing is done, release, then pump until the
 * replies are in. Files that a route would refuse to make, such as those in ".git", are written
 * straight to disk.
 */
#include "app/core/ordered_file_writes.h"
#include "app/workspace/cloud_workspace_file_cache.h"
#include "app/workspace/embedded_workspace_files.h"
#include "app/workspace/embedded_workspace_transport.h"
#include "app/workspace/workspace_json.h"

#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/held_thread_pool.h"
#include "tests/fixtures/task_runner.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace orvane;

namespace {

// Rebuilds the folder of project "p1" for each case, with one source file and one link that leads
// out of the project. The cases rely on exactly this content: the listing case compares the whole
// list of paths.
class EmbeddedWorkspaceFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Not Qt's test mode: its folder is shared by every test process, and
        // ctest runs these cases side by side; the test main gives each process its own.
        EmbeddedWorkspaceFiles::install(transport);
        folder = EmbeddedWorkspaceTransport::projectFolder(QStringLiteral("p1"));
        ASSERT_FALSE(folder.isEmpty());
        // The project id is the same in every case, so files left by a run that stopped half way
        // would show up here again. The folder goes first and is then built anew.
        QDir(folder).removeRecursively();
        QDir().mkpath(folder + QStringLiteral("/lib"));
        writeRaw(folder + QStringLiteral("/lib/main.dart"), "void main() {}");
        writeRaw(outside.filePath(QStringLiteral("secret.txt")), "outside");
        // By its name this entry belongs to the project, but its bytes lie in another folder. A
        // check on the path's spelling alone cannot tell the two apart.
        ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("secret.txt")), folder + QStringLiteral("/leak.txt")));
    }
    void TearDown() override { QDir(folder).removeRecursively(); }

    // Puts bytes on disk without asking the transport, so a case can set up what the routes
    // refuse. The file is closed when the helper returns, so the next request sees all of it. A
    // failed ASSERT leaves only this helper, not the case that called it.
    static void writeRaw(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Runs one request for "p1" to its end and returns the reply. Do not use it for a request that
    // has to wait on a held pool: the caller gets control back only with the reply, so it could
    // never release the pool.
    WorkspaceTransportReply call(const QString &method, const QString &route, const Json &body = Json())
    {
        WorkspaceTransportRequest request;
        request.method = method;
        request.pathWithQuery = route;
        request.projectId = QStringLiteral("p1");
        // The default Json() is null and sends no body at all, which is not the same as an empty
        // object, sent as "{}".
        if (!body.is_null())
            request.body = QByteArray::fromStdString(body.dump());
        return test::runTask(transport.send(request));
    }
    static Json parsed(const WorkspaceTransportReply &reply)
    {
        return decodeWorkspaceJsonObject(QString::fromUtf8(reply.body));
    }

    EmbeddedWorkspaceTransport transport;
    QString folder;
    // Removed with its content when the fixture is destroyed, which is after TearDown has removed
    // the project folder and the link in it.
    QTemporaryDir outside;
};

} // namespace

TEST_F(EmbeddedWorkspaceFilesTest, ListsReadsWritesAndDeletesInTheProjectFolder)
{
    // SetUp makes "lib" but not "lib/src", so this write must also make the missing folder. The
    // accented letter takes two bytes in UTF-8 and shows that text is not changed on its way to
    // disk and back.
    EXPECT_EQ(call("PUT", "/v1/files", Json{{"path", "lib/src/a.dart"}, {"content", "héllo"}}).status, 200);
    EXPECT_EQ(call("PUT", "/v1/files", Json{{"path", "assets/x.png"}, {"content", "AAEC"}, {"encoding", "base64"}}).status, 200);
    // Made behind the transport's back to show that the listing leaves ".git" out.
    QDir().mkpath(folder + QStringLiteral("/.git/hooks"));
    writeRaw(folder + QStringLiteral("/.git/HEAD"), "ref");

    const Json listing = parsed(call("GET", "/v1/files"));
    std::vector<std::string> paths = listing["paths"].get<std::vector<std::string>>();
    // The list is sorted, folders end in a slash and stand before their content, and the link is
    // listed under its own name although it leads out of the project.
    EXPECT_EQ(paths, (std::vector<std::string>{"assets/", "assets/x.png", "leak.txt", "lib/", "lib/main.dart", "lib/src/",
                                                "lib/src/a.dart"}));

    const Json text = parsed(call("POST", "/v1/files/read", Json{{"path", "lib/src/a.dart"}}));
    EXPECT_EQ(text["encoding"], "utf8");
    EXPECT_EQ(text["content"], "héllo");
    const Json binary = parsed(call("POST", "/v1/files/read", Json{{"path", "assets/x.png"}}));
    EXPECT_EQ(binary["encoding"], "base64");
    EXPECT_EQ(binary["content"], "AAEC");
    // The last byte is é in Latin-1. In UTF-8 it would start a sequence of three bytes, and
    // nothing follows it, so the file is not valid text and comes back as base64 despite its
    // ".txt" name.
    writeRaw(folder + QStringLiteral("/lib/latin1.txt"), "caf\xe9");
    EXPECT_EQ(parsed(call("POST", "/v1/files/read", Json{{"path", "lib/latin1.txt"}}))["encoding"], "base64");

    const WorkspaceTransportReply missing = call("POST", "/v1/files/read", Json{{"path", "lib/none.dart"}});
    EXPECT_EQ(missing.status, 404);

    // One call removes the folder together with the file in it. The same call again gives 404, so
    // a caller that repeats a delete must expect that status.
    EXPECT_EQ(call("POST", "/v1/files/delete", Json{{"path", "lib/src"}}).status, 200);
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/lib/src")));
    EXPECT_EQ(call("POST", "/v1/files/delete", Json{{"path", "lib/src"}}).status, 404);
}

// A text above the size the editor holds is refused before it is read: a
// gigabyte log must not be read, encoded and decoded whole.
TEST_F(EmbeddedWorkspaceFilesTest, ATextTooLargeToHoldIsRefusedUnread)
{
    QFile huge(folder + QStringLiteral("/huge.log"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // One byte over the limit is the smallest size that must be refused. Setting the size makes
    // the large file without writing its content.
    ASSERT_TRUE(huge.resize(CloudWorkspaceFileCache::maxTextFileBytes + 1));
    huge.close();
    const WorkspaceTransportReply refused = call("POST", "/v1/files/read", Json{{"path", "huge.log"}});
    EXPECT_EQ(refused.status, 413);
    EXPECT_EQ(parsed(refused)["error"], "file_too_large");
    EXPECT_EQ(call("POST", "/v1/files/read", Json{{"path", "lib/main.dart"}}).status, 200);
}

// A large save is parsed and written on the writes' worker; what comes after
// it (a smaller save, a read, a removal) waits for it, so the older text can
// neither land last nor be read back.
TEST_F(EmbeddedWorkspaceFilesTest, LargeWritesRunOnTheWorkerAndKeepTheirOrder)
{
    const std::string large(64 * 1024, 'x');
    // Unlike call(), this returns while the request may still be waiting, so the case can look at
    // "done" before and after the release.
    const auto send = [&](const QString &method, const QString &route, const Json &body) {
        WorkspaceTransportRequest request;
        request.method = method;
        request.pathWithQuery = route;
        request.projectId = QStringLiteral("p1");
        request.body = QByteArray::fromStdString(body.dump());
        return test::observe(transport.send(request));
    };
    {
        // This file has to be there before the pool is held, because the removal further down
        // deletes it.
        auto small = send("PUT", "/v1/files", Json{{"path", "small.txt"}, {"content", "small"}});
        EXPECT_TRUE(small->done) << "nothing queued: written at once";
    }
    // Held before the large save is sent; otherwise the worker could finish the save before the
    // checks that it is still waiting.
    test::HeldThreadPool pool(&OrderedFileWrites::pool());
    auto older = send("PUT", "/v1/files", Json{{"path", "notes.txt"}, {"content", large}});
    // Small enough to be written at once, as "small.txt" was, if nothing were queued. Written at
    // once here, it would be overwritten by the older text when the pool is released.
    auto newer = send("PUT", "/v1/files", Json{{"path", "notes.txt"}, {"content", "newer"}});
    auto read = send("POST", "/v1/files/read", Json{{"path", "notes.txt"}});
    // Names another file than the queued saves and still waits for them: the order holds for the
    // project's requests as a whole, not file by file.
    auto removal = send("POST", "/v1/files/delete", Json{{"path", "small.txt"}});
    EXPECT_FALSE(older->done);
    EXPECT_FALSE(newer->done);
    EXPECT_FALSE(read->done);
    EXPECT_FALSE(removal->done);
    pool.release();
    ASSERT_TRUE(test::pumpUntil([&] { return older->done && newer->done && read->done && removal->done; }));
    ASSERT_TRUE(read->value.has_value());
    // Only the order in which the requests were sent gives this text. A read before the second
    // save would return the large text, and the saves in reverse order would leave it in the file.
    EXPECT_EQ(parsed(*read->value)["content"], "newer");
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/small.txt")));
}

// A read that waits behind a save can outlive its limit: the caller then
// has its timeout and lets go of the request, while the route goes on to
// read it once the save is written. Every later call is answered as usual.
TEST_F(EmbeddedWorkspaceFilesTest, ARouteThatOutlivesItsLimitStillReadsItsOwnRequest)
{
    // The time limits run on this clock. Moving it by 1000 ms uses up the read's limit of 1000 ms
    // but not the save's 600000 ms.
    test::FakeClock clock;
    test::HeldThreadPool pool(&OrderedFileWrites::pool());
    // Returns each request as a temporary. Once the statement that sends it has ended, the case
    // holds no copy that could keep the request alive for the route.
    const auto request = [](const char *method, const char *route, const Json &body, qint64 timeoutMs) {
        WorkspaceTransportRequest built;
        built.method = QString::fromLatin1(method);
        built.pathWithQuery = QString::fromLatin1(route);
        built.projectId = QStringLiteral("p1");
        built.body = QByteArray::fromStdString(body.dump());
        built.timeoutMs = timeoutMs;
        return built;
    };
    auto saving = test::observe(
        transport.send(request("PUT", "/v1/files", Json{{"path", "big.txt"}, {"content", std::string(64 * 1024, 'x')}},
                               600000)));
    // This file is small and would be answered at once on its own; only the save in front of it
    // makes the read wait.
    auto reading = test::observe(transport.send(request("POST", "/v1/files/read", Json{{"path", "lib/main.dart"}}, 1000)));
    clock.advance(1000);
    ASSERT_TRUE(reading->done);
    EXPECT_TRUE(reading->error) << "the read ran out of time behind the save";
    pool.release();
    // The read counts as done since its timeout, so its observer cannot tell when the route behind
    // it has ended. busy() is asked as well, so that the queued work has run before the next
    // request is sent.
    ASSERT_TRUE(test::pumpUntil([&] { return saving->done && !OrderedFileWrites::busy(); }));
    EXPECT_TRUE(saving->value.has_value());
    const WorkspaceTransportReply again =
        test::runTask(transport.send(request("POST", "/v1/files/read", Json{{"path", "lib/main.dart"}}, 1000)));
    EXPECT_EQ(parsed(again)["content"], "void main() {}");
}

// A project's large files are read, checked and quoted on the worker, so
// opening them does not hold the window; small ones answer at once. Text and
// bytes that are not text both come back whole.
TEST_F(EmbeddedWorkspaceFilesTest, LargeFilesAreReadOnTheWorker)
{
    // The two-byte letter stands behind 65536 plain ones, so a reply that was cut short or split
    // inside a character would not compare equal.
    const QByteArray text = QByteArray(64 * 1024, 'a') + "\xC3\xA9\n";
    // The byte 0xFF never occurs in UTF-8. It comes after 64 KiB of plain letters, so a check that
    // looked only at the start of the file would take this one for text.
    const QByteArray bytes = QByteArray(64 * 1024, 'b') + "\xFF\xFE\x00";
    // Both files are written without the transport, so no save is queued and the small read has
    // nothing to wait for.
    writeRaw(folder + QStringLiteral("/notes.txt"), text);
    writeRaw(folder + QStringLiteral("/blob.txt"), bytes);
    const auto read = [&](const char *path) {
        WorkspaceTransportRequest request;
        request.method = QStringLiteral("POST");
        request.pathWithQuery = QStringLiteral("/v1/files/read");
        request.projectId = QStringLiteral("p1");
        request.body = QByteArray::fromStdString(Json{{"path", path}}.dump());
        return test::observe(transport.send(request));
    };
    test::HeldThreadPool pool(&OrderedFileWrites::pool());
    auto small = read("lib/main.dart");
    EXPECT_TRUE(small->done) << "a small file answers at once";
    auto large = read("notes.txt");
    auto binary = read("blob.txt");
    EXPECT_FALSE(large->done);
    EXPECT_FALSE(binary->done);
    pool.release();
    ASSERT_TRUE(test::pumpUntil([&] { return large->done && binary->done; }));
    ASSERT_TRUE(large->value.has_value());
    const Json textReply = parsed(*large->value);
    EXPECT_EQ(textReply["encoding"], "utf8");
    EXPECT_EQ(textReply["content"], text.toStdString());
    ASSERT_TRUE(binary->value.has_value());
    const Json bytesReply = parsed(*binary->value);
    EXPECT_EQ(bytesReply["encoding"], "base64");
    // The name ends in ".txt" like the other file's, yet the reply is base64: the content decides
    // the encoding, not the name.
    EXPECT_EQ(bytesReply["content"], bytes.toBase64().toStdString());
}

TEST_F(EmbeddedWorkspaceFilesTest, PathsFromOutsideAreRefusedAndTouchNothingOutside)
{
    // Steps upwards, absolute paths, a drive letter, ".git" in two spellings and a name of three
    // dots. In "a/../../x" the first ".." only cancels "a"; the second one leaves the project, so
    // looking at the first part of a path is not enough.
    const char *refused[] = {"../x", "a/../../x", "/etc/x", "C:/x", ".git/hooks/pre-commit", ".GIT/config", ".../x"};
    for (const char *path : refused) {
        SCOPED_TRACE(path);
        // The exact status is left open because the reasons differ: paths into ".git" give 403, as
        // a later case checks, and others may give 400.
        EXPECT_GE(call("PUT", "/v1/files", Json{{"path", path}, {"content", "#!/bin/sh\n"}}).status, 400);
        EXPECT_GE(call("POST", "/v1/files/read", Json{{"path", path}}).status, 400);
        EXPECT_GE(call("POST", "/v1/files/delete", Json{{"path", path}}).status, 400);
    }
    // Built from parts because a plain literal would end at the zero byte. Code that treats the
    // path as a C string would see only "lib/a" and write a file of that name.
    const std::string withNul = std::string("lib/a") + '\0' + ".dart";
    EXPECT_EQ(call("PUT", "/v1/files", Json{{"path", withNul}, {"content", "x"}}).status, 400);
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/.git/hooks/pre-commit")));
    // "lib/.." goes into a folder and back out, so like "." it stands for the project folder
    // itself. A delete that accepted it would remove the whole project.
    for (const char *whole : {"", ".", "lib/.."})
        EXPECT_EQ(call("POST", "/v1/files/delete", Json{{"path", whole}}).status, 400) << whole;
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/lib/main.dart")));

    // A link inside the project that leads out: not read, not written
    // through, and deleting it removes only the link.
    EXPECT_GE(call("POST", "/v1/files/read", Json{{"path", "leak.txt"}}).status, 400);
    EXPECT_GE(call("PUT", "/v1/files", Json{{"path", "leak.txt"}, {"content", "overwritten"}}).status, 400);
    EXPECT_EQ(call("POST", "/v1/files/delete", Json{{"path", "leak.txt"}}).status, 200);
    // Asks about the link itself. exists() follows a link, so it would also say false for a link
    // that is still there but whose target is gone.
    EXPECT_FALSE(QFileInfo(folder + QStringLiteral("/leak.txt")).isSymLink());
    QFile secret(outside.filePath(QStringLiteral("secret.txt")));
    ASSERT_TRUE(secret.open(QIODevice::ReadOnly));
    EXPECT_EQ(secret.readAll(), QByteArray("outside"));
}

TEST_F(EmbeddedWorkspaceFilesTest, RenamesWithoutReplacingAndMakesFolders)
{
    writeRaw(folder + QStringLiteral("/lib/b.dart"), "b");
    // Neither "ui" nor "cards" exists yet; one call makes both. The renames below need "lib/ui" as
    // their target folder.
    EXPECT_EQ(call("POST", "/v1/files/mkdir", Json{{"path", "lib/ui/cards"}}).status, 200);
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/lib/ui/cards")).isDir());
    EXPECT_EQ(call("POST", "/v1/files/rename", Json{{"from", "lib/main.dart"}, {"to", "lib/ui/main.dart"}}).status, 200);
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/lib/ui/main.dart")).isFile());

    // A taken name, a folder into itself, a missing source or folder, and
    // paths from outside change nothing.
    EXPECT_EQ(call("POST", "/v1/files/rename", Json{{"from", "lib/b.dart"}, {"to", "lib/ui/main.dart"}}).status, 409);
    // Moving "lib" to "lib/ui/lib" would put the folder inside itself.
    EXPECT_EQ(call("POST", "/v1/files/rename", Json{{"from", "lib"}, {"to", "lib/ui/lib"}}).status, 400);
    EXPECT_EQ(call("POST", "/v1/files/rename", Json{{"from", "lib/none.dart"}, {"to", "x.dart"}}).status, 404);
    // A rename does not make the missing target folder, while a write does. This failure is
    // reported as 500, not as 404, which is kept for a missing source.
    EXPECT_EQ(call("POST", "/v1/files/rename", Json{{"from", "lib/b.dart"}, {"to", "none/b.dart"}}).status, 500);
    for (const char *path : {"../x", "/etc/x", ".git/x"}) {
        EXPECT_GE(call("POST", "/v1/files/rename", Json{{"from", "lib/b.dart"}, {"to", path}}).status, 400) << path;
        EXPECT_GE(call("POST", "/v1/files/mkdir", Json{{"path", path}}).status, 400) << path;
    }
    // The refused rename would have left "b" here. The source must still be there too, since each
    // rename of it above was refused.
    QFile kept(folder + QStringLiteral("/lib/ui/main.dart"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("void main() {}"));
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/lib/b.dart")).isFile());
}

namespace {

// Every file under the folder with its bytes, links as their targets.
QMap<QString, QByteArray> treeSnapshot(const QString &folder)
{
    // Keyed by path, so two snapshots compare equal whatever order the folder was walked in.
    QMap<QString, QByteArray> tree;
    // Without Hidden the walk would skip ".git", the very folder the snapshot is meant to watch.
    // System keeps links whose target is gone. Links to folders are not entered, so nothing is
    // recorded twice.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        QFile file(info.filePath());
        // Asked first because isFile() follows links: a link to a file would otherwise be stored
        // as that file's bytes, and replacing the link by a copy would go unnoticed.
        if (info.isSymLink())
            tree.insert(info.filePath(), info.symLinkTarget().toUtf8());
        else if (info.isFile() && file.open(QIODevice::ReadOnly))
            tree.insert(info.filePath(), file.readAll());
        else
            tree.insert(info.filePath(), QByteArray("<dir>"));
    }
    return tree;
}

} // namespace

TEST_F(EmbeddedWorkspaceFilesTest, GitFolderIsRefusedHoweverSpelledAndThroughLinks)
{
    QDir().mkpath(folder + QStringLiteral("/.git/hooks"));
    writeRaw(folder + QStringLiteral("/.git/config"), "[core]\n");
    writeRaw(folder + QStringLiteral("/.git/hooks/pre-push"), "#!/bin/sh\n");
    // Three ways into ".git" with harmless names: a link to the folder itself, one to a folder
    // inside it and one to a single file.
    ASSERT_TRUE(QFile::link(folder + QStringLiteral("/.git"), folder + QStringLiteral("/g")));
    ASSERT_TRUE(QFile::link(folder + QStringLiteral("/.git/hooks"), folder + QStringLiteral("/lib/hooks")));
    ASSERT_TRUE(QFile::link(folder + QStringLiteral("/.git/config"), folder + QStringLiteral("/cfg")));
    const QMap<QString, QByteArray> before = treeSnapshot(folder);

    // U+200C has no width and some file systems ignore it when they compare names. There this
    // spelling opens ".git" although the strings differ.
    const QString ignorable = QStringLiteral(".g") + QChar(0x200C) + QStringLiteral("it/config");
    // Windows drops a dot or space at the end of a name, takes a backslash as a separator and may
    // know ".git" by a short name such as "GIT~1". The paths through "g" and "lib/hooks" never
    // contain ".git" and are caught only by following the links. Some name entries that do not
    // exist, such as "lib/hooks/new/x", and must be refused all the same.
    const QString paths[] = {
        QStringLiteral(".git/config"),      QStringLiteral(".GIT/config"),       QStringLiteral(".Git/hooks/pre-push"),
        QStringLiteral(".git./config"),     QStringLiteral(".git /config"),      QStringLiteral("lib/../.git/config"),
        QStringLiteral(".git/"),            QStringLiteral("lib\\..\\.git\\x"),  QStringLiteral("GIT~1/config"),
        ignorable,                          QStringLiteral("g/config"),          QStringLiteral("g/hooks/pre-push"),
        QStringLiteral("g/hooks/post-checkout"), QStringLiteral("lib/hooks/pre-push"), QStringLiteral("lib/hooks/new/x"),
        QStringLiteral("lib/./hooks/pre-push"),
    };
    struct Route {
        const char *name;
        std::function<WorkspaceTransportReply(const QString &)> send;
    };
    // The order matters: further down the routes are picked by index, 0 for write, 2 for delete, 3
    // for rename from and 5 for read.
    const Route routes[] = {
        {"write", [&](const QString &p) { return call("PUT", "/v1/files", Json{{"path", p.toStdString()}, {"content", "x"}}); }},
        {"mkdir", [&](const QString &p) { return call("POST", "/v1/files/mkdir", Json{{"path", p.toStdString()}}); }},
        {"delete", [&](const QString &p) { return call("POST", "/v1/files/delete", Json{{"path", p.toStdString()}}); }},
        {"rename from",
         [&](const QString &p) { return call("POST", "/v1/files/rename", Json{{"from", p.toStdString()}, {"to", "moved"}}); }},
        {"rename to",
         [&](const QString &p) {
             return call("POST", "/v1/files/rename", Json{{"from", "lib/main.dart"}, {"to", p.toStdString()}});
         }},
        {"read", [&](const QString &p) { return call("POST", "/v1/files/read", Json{{"path", p.toStdString()}}); }},
    };
    for (const Route &route : routes) {
        for (const QString &path : paths) {
            SCOPED_TRACE(std::string(route.name) + " " + path.toStdString());
            // Exactly 403 for all 6 routes and 16 paths, also where the entry does not exist: a
            // 404 would tell the caller what is in the folder.
            EXPECT_EQ(route.send(path).status, 403);
        }
    }
    // A link to a file in ".git" is not written or read through.
    EXPECT_EQ(routes[0].send(QStringLiteral("cfg")).status, 403);
    EXPECT_EQ(routes[5].send(QStringLiteral("cfg")).status, 403);
    // Compared before the renames and deletes below, which do change the tree.
    EXPECT_EQ(treeSnapshot(folder), before);

    // The links themselves are the project's own entries: renaming or
    // deleting one moves or removes the link, never what it points to.
    EXPECT_EQ(routes[3].send(QStringLiteral("cfg")).status, 200);
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/moved")).isSymLink());
    // "g" leads to the whole ".git" folder. A delete that followed it would empty the repository,
    // so both files in it are checked afterwards.
    EXPECT_EQ(routes[2].send(QStringLiteral("g")).status, 200);
    EXPECT_FALSE(QFileInfo(folder + QStringLiteral("/g")).isSymLink());
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/.git/config")).isFile());
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/.git/hooks/pre-push")).isFile());
}

// The workspace hands text over without the file's byte-order mark and puts
// the mark back when the text is written.
TEST_F(EmbeddedWorkspaceFilesTest, AFileKeepsItsByteOrderMarkThroughAReadAndAWrite)
{
    const QString path = folder + QStringLiteral("/lib/marked.dart");
    writeRaw(path, "\xEF\xBB\xBFvoid a() {}\n");
    const Json text = parsed(call("POST", "/v1/files/read", Json{{"path", "lib/marked.dart"}}));
    EXPECT_EQ(text["encoding"], "utf8");
    EXPECT_EQ(text["content"], "void a() {}\n");
    // The text sent has no mark, so the route can only know about it from the file it is about to
    // replace.
    EXPECT_EQ(call("PUT", "/v1/files", Json{{"path", "lib/marked.dart"}, {"content", "void b() {}\n"}}).status, 200);
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("\xEF\xBB\xBFvoid b() {}\n"));
}
