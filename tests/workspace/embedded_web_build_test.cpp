/*
 * Builds web sites through the gateway client and reads them back with raw HTTP requests to the
 * address that the build returns. Each test writes files into the project folder, runs a build and
 * then checks which paths are served and which are refused. Sites keep being served after a build
 * until another build, a cancel or stopAll ends them, so the fixture stops them all when a test is
 * over.
 */
#include "app/core/errors.h"
#include "app/workspace/embedded_workspace_transport.h"
#include "app/workspace/embedded_workspace_web_build.h"

#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/fake_workspace_gateway.h"
#include "tests/fixtures/scoped_env.h"
#include "tests/fixtures/task_runner.h"

#include <QDir>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrl>
#include <QUuid>

#include <gtest/gtest.h>

namespace orvane {
namespace {

// One raw exchange: the request goes out byte for byte, so "../" reaches
// the server as typed rather than as a client would clean it.
QByteArray webBuildRawExchange(quint16 port, const QByteArray &request)
{
    QTcpSocket socket;
    QByteArray answer;
    bool ended = false;
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { answer += socket.readAll(); });
    QObject::connect(&socket, &QTcpSocket::disconnected, [&] { ended = true; });
    QObject::connect(&socket, &QTcpSocket::errorOccurred, [&] { ended = true; });
    socket.connectToHost(QHostAddress::LocalHost, port);
    // An error can come before the connection does. The answer is then still empty, which the
    // tests further down take as a sign that a site is no longer served.
    if (!test::pumpUntil([&] { return ended || socket.state() == QAbstractSocket::ConnectedState; }) || ended)
        return answer;
    socket.write(request);
    // The exchange counts as complete when the server closes the connection; the length of the
    // answer is not examined.
    test::pumpUntil([&] { return ended; });
    return answer;
}

// Gives each test its own data home, project id and folder, plus a file outside the site that must
// never be served. The members are built in the order declared, so the environment already points
// to dataHome when the constructor body asks for the project folder.
class EmbeddedWebBuildTest : public ::testing::Test {
protected:
    EmbeddedWebBuildTest()
    {
        folder = EmbeddedWorkspaceTransport::projectFolder(projectId);
        outsideFile = outside.filePath(QStringLiteral("secret.txt"));
        test::writeTestFile(outsideFile, "outside-secret");
    }
    ~EmbeddedWebBuildTest() override { EmbeddedWorkspaceWebBuild::stopAll(); }

    void write(const QString &path, const QByteArray &bytes)
    {
        ASSERT_TRUE(test::writeTestFile(folder + QLatin1Char('/') + path, bytes));
    }
    test::Observed<std::optional<QString>> build()
    {
        // The callbacks write to the fixture: log grows from one build to the next, while buildId
        // holds the latest id. If the wait runs out, the outcome comes back with done still false,
        // so callers check that first.
        WebBuildOptions options;
        options.onLog = [this](const QString &line) { log.append(line); };
        options.onBuildStarted = [this](const QString &id) { buildId = id; };
        auto outcome = test::observe(gateway.client.buildWeb(std::nullopt, projectId, options));
        test::pumpUntil([&] { return outcome->done; });
        return *outcome;
    }
    QUrl servedAddress()
    {
        const auto outcome = build();
        EXPECT_TRUE(outcome.done);
        if (outcome.error)
            ADD_FAILURE() << errorText(outcome.error).toStdString();
        // The outer optional is empty when no value arrived, the inner one when the build gave no
        // address. Both become an empty QUrl, which the tests catch with isValid.
        if (!outcome.value || !*outcome.value)
            return QUrl();
        return QUrl(**outcome.value);
    }
    static QByteArray get(const QUrl &address, const QByteArray &path, const QByteArray &method = "GET")
    {
        // The path goes into the request line unchanged, so a test must write any percent-encoding
        // itself.
        return webBuildRawExchange(quint16(address.port()),
                                   method + ' ' + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    }

    QTemporaryDir dataHome;
    test::ScopedEnv dataHomeEnv{"XDG_DATA_HOME", dataHome.path().toUtf8()};
    test::FakeClock clock;
    test::FakeWorkspaceGateway gateway;
    QString projectId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString folder;
    QTemporaryDir outside;
    QString outsideFile;
    QStringList log;
    QString buildId;
};

TEST_F(EmbeddedWebBuildTest, ABuiltSiteIsServedOnLoopbackBehindARandomSegment)
{
    write(QStringLiteral("index.html"), "<h1>Shop</h1>");
    write(QStringLiteral("app.js"), "console.log(1)");
    const QUrl address = servedAddress();
    ASSERT_TRUE(address.isValid());
    EXPECT_EQ(address.scheme(), "http");
    EXPECT_EQ(address.host(), "127.0.0.1");
    // The path begins with a slash, so section 0 is empty and section 1 is the random segment.
    const QString token = address.path().section(QLatin1Char('/'), 1, 1);
    EXPECT_EQ(token.size(), 32) << "128 bits in hex";
    EXPECT_FALSE(buildId.isEmpty());
    EXPECT_EQ(log, QStringList{QStringLiteral("Serving the built site in the project folder")});

    const QByteArray page = get(address, address.path().toUtf8());
    EXPECT_TRUE(page.startsWith("HTTP/1.1 200")) << page.constData();
    EXPECT_TRUE(page.contains("text/html"));
    EXPECT_TRUE(page.endsWith("<h1>Shop</h1>"));
    // File names are appended directly, which relies on the address ending with a slash.
    const QByteArray script = get(address, address.path().toUtf8() + "app.js");
    EXPECT_TRUE(script.endsWith("console.log(1)"));

    const QByteArray head = get(address, address.path().toUtf8() + "index.html", "HEAD");
    EXPECT_TRUE(head.startsWith("HTTP/1.1 200"));
    // The length is that of the page a GET would return: 4 + 4 + 5 = 13 bytes for the heading.
    EXPECT_TRUE(head.contains("Content-Length: 13"));
    EXPECT_TRUE(head.endsWith("\r\n\r\n")) << "a HEAD carries no body";
    EXPECT_TRUE(get(address, address.path().toUtf8(), "POST").startsWith("HTTP/1.1 405"));
}

TEST_F(EmbeddedWebBuildTest, NothingOutsideTheSiteOrWithoutTheSegmentIsRead)
{
    write(QStringLiteral("index.html"), "home");
    write(QStringLiteral(".git/config"), "[core] hooksPath=evil");
    write(QStringLiteral("sub/page.txt"), "inner");
    // Two links that lie inside the site: one leads to a file outside it, the other to the
    // repository folder under a harmless name. Checking the requested path alone would let both
    // through.
    ASSERT_TRUE(QFile::link(outsideFile, folder + QStringLiteral("/leak.txt")));
    ASSERT_TRUE(QFile::link(folder + QStringLiteral("/.git"), folder + QStringLiteral("/gitlink")));
    const QUrl address = servedAddress();
    ASSERT_TRUE(address.isValid());
    const QByteArray base = address.path().toUtf8();
    const QByteArray outsideName = QFileInfo(outsideFile).fileName().toUtf8();
    // The relative path holds as many "../" steps as it takes to climb from the project folder to
    // the outside file.
    const QByteArray upToOutside = QDir(folder).relativeFilePath(outsideFile).toUtf8();

    // Each label is printed on failure. The cases cover a missing or altered segment, climbing out
    // in plain and encoded form, links, the repository in either case, folders, a NUL byte and a
    // file that does not exist.
    const struct {
        const char *label;
        QByteArray path;
    } refused[] = {
        {"no segment", "/index.html"},
        {"root", "/"},
        {"a wrong segment", "/0123456789abcdef0123456789abcdef/index.html"},
        {"the segment without its slash, then more", base.chopped(1) + "x/index.html"},
        {"up and out", base + "../" + outsideName},
        {"up to the outside file", base + upToOutside},
        {"encoded dots", base + "%2e%2e/%2e%2e/" + upToOutside},
        {"a link out of the site", base + "leak.txt"},
        {"the repository", base + ".git/config"},
        {"the repository in capitals", base + ".GIT/config"},
        {"a link to the repository", base + "gitlink/config"},
        {"a folder has no listing", base + "sub/"},
        {"a folder without a slash", base + "sub"},
        {"a NUL", base + "index.html%00.txt"},
        {"missing", base + "nothing.html"},
    };
    for (const auto &c : refused) {
        // Refusals all look the same, a 404, so an answer does not tell a forbidden path from a
        // missing one. The page.txt check would catch a folder listing.
        const QByteArray answer = get(address, c.path);
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 404")) << c.label << ": " << answer.left(40).constData();
        EXPECT_FALSE(answer.contains("outside-secret")) << c.label;
        EXPECT_FALSE(answer.contains("hooksPath")) << c.label;
        EXPECT_FALSE(answer.contains("page.txt")) << c.label;
    }
    // The counterpart to the refusals: an ordinary file in a subfolder is served, so the 404s do
    // not come from a server that refuses everything.
    EXPECT_TRUE(get(address, base + "sub/page.txt").endsWith("inner"));
}

TEST_F(EmbeddedWebBuildTest, BuiltFoldersAreFoundAndCancellingEndsTheServing)
{
    // Both folders have an index page, but only build/web counts as built output; src is passed
    // over.
    write(QStringLiteral("src/index.html"), "source");
    write(QStringLiteral("build/web/index.html"), "flutter web");
    const QUrl address = servedAddress();
    ASSERT_TRUE(address.isValid());
    EXPECT_TRUE(get(address, address.path().toUtf8()).endsWith("flutter web"));
    EXPECT_EQ(log, QStringList{QStringLiteral("Serving the built site in build/web/")});

    // The build/web folder is still there, so this also shows that out is preferred to it.
    write(QStringLiteral("out/index.html"), "exported");
    const QUrl second = servedAddress();
    ASSERT_TRUE(second.isValid());
    EXPECT_NE(second.path(), address.path());
    EXPECT_TRUE(get(second, second.path().toUtf8()).endsWith("exported"));
    // Asked repeatedly, since the old server may take a moment to close; an empty answer means
    // that it no longer responds.
    EXPECT_TRUE(test::pumpUntil([&] { return get(address, address.path().toUtf8()).isEmpty(); }))
        << "a new build ends the old site";

    // buildId was replaced by the second build, so it is the site now being served that is
    // cancelled.
    test::runTask(gateway.client.cancelBuildWeb(projectId, buildId));
    EXPECT_TRUE(test::pumpUntil([&] { return get(second, second.path().toUtf8()).isEmpty(); }));
}

TEST_F(EmbeddedWebBuildTest, AProjectWithoutABuiltSiteFailsWithTheSentence)
{
    // A package file and a source page under web are not enough: neither may be mistaken for a
    // finished site.
    write(QStringLiteral("package.json"), "{}");
    write(QStringLiteral("web/index.html"), "flutter source, not a built site");
    const auto outcome = build();
    ASSERT_TRUE(outcome.done);
    ASSERT_TRUE(outcome.error);
    // The sentence reaches the caller behind a fixed prefix, and the test takes it from the same
    // constant as the code that raises it.
    EXPECT_EQ(errorText(outcome.error),
              QStringLiteral("Bad state: workspace_web_build:") + EmbeddedWorkspaceWebBuild::notConfiguredMessage);
}

} // namespace
} // namespace orvane
