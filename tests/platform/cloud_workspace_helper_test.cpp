/*
 * Checks the pure string rules of the cloud workspace helper: paths, roots, preview addresses and
 * error sentences. Each test passes literal text to static functions and compares the whole
 * result, so the tests share no state and can run in any order. Together they pin one path form,
 * relative with forward slashes, from which virtual addresses are built again.
 */
#include "app/platform/cloud_workspace_helper.h"

#include "app/core/errors.h"

#include <gtest/gtest.h>

using namespace orvane;

TEST(CloudWorkspaceHelperTest, ProjectRelativeForms)
{
    struct Case {
        const char *in;
        const char *out;
    };
    // A position suffix is cut only in some cases: lib/a.dart:12:5 loses both numbers, while
    // README:12 stays whole, so a colon and digits alone are not enough to cut.
    const Case cases[] = {
        {"cloud://p1/lib/main.dart", "lib/main.dart"},
        {"cloud:/p1/lib/main.dart", "lib/main.dart"},
        {"cloud://p1", ""},
        {"/data/p1/code/lib/a.dart", "lib/a.dart"},
        {"data/p1/code/lib/a.dart", "lib/a.dart"},
        {"lib/a.dart:12:5", "lib/a.dart"},
        {"lib/a.dart:12", "lib/a.dart"},
        {"README:12", "README:12"},
        {"\\lib\\src\\a.dart", "lib/src/a.dart"},
        {"//lib/a.dart", "lib/a.dart"},
        {"file:///home/u/p/lib/a.dart", "home/u/p/lib/a.dart"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CloudWorkspaceHelper::toProjectRelativePath(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(CloudWorkspaceHelperTest, RootsAndIds)
{
    EXPECT_EQ(CloudWorkspaceHelper::projectIdFromRoot(QStringLiteral("cloud://p1/lib")), QStringLiteral("p1"));
    // The id between the slashes is only spaces here, which counts as no id rather than as an id
    // made of blanks.
    EXPECT_FALSE(CloudWorkspaceHelper::projectIdFromRoot(QStringLiteral("cloud://  /lib")).has_value());
    EXPECT_FALSE(CloudWorkspaceHelper::projectIdFromRoot(QStringLiteral("/home/u/p")).has_value());
    EXPECT_TRUE(CloudWorkspaceHelper::isVirtualRoot(QStringLiteral("  cloud://p1  ")));
    // Blanks around a root are forgiven, but the scheme is matched by case.
    EXPECT_FALSE(CloudWorkspaceHelper::isVirtualRoot(QStringLiteral("Cloud://p1")));
    EXPECT_EQ(CloudWorkspaceHelper::virtualRoot(QStringLiteral(" p1 ")), QStringLiteral("cloud://p1"));
    EXPECT_EQ(CloudWorkspaceHelper::virtualFilePath(QStringLiteral("p1"), QStringLiteral("cloud://p2/lib/a.dart")),
              QStringLiteral("cloud://p1/lib/a.dart"));
    // When no relative path is left, the root comes back without a trailing slash.
    EXPECT_EQ(CloudWorkspaceHelper::virtualFilePath(QStringLiteral("p1"), QStringLiteral("/")), QStringLiteral("cloud://p1"));
}

TEST(CloudWorkspaceHelperTest, PreviewAddresses)
{
    // An address that already has v keeps its value, so only r=3 is added.
    EXPECT_EQ(CloudWorkspaceHelper::previewWebViewUri(QStringLiteral("http://127.0.0.1:8080/?v=7"), 3),
              std::optional<QString>(QStringLiteral("http://127.0.0.1:8080/?v=7&r=3")));
    // Revision 0 gives v=1 and no r, and the query goes in before the fragment.
    EXPECT_EQ(CloudWorkspaceHelper::previewWebViewUri(QStringLiteral(" https://x.test/app#top "), 0),
              std::optional<QString>(QStringLiteral("https://x.test/app?v=1#top")));
    // An old r is replaced, not repeated: r=1 becomes r=4 behind the new v=4.
    EXPECT_EQ(CloudWorkspaceHelper::previewWebViewUri(QStringLiteral("https://x.test/?r=1"), 4),
              std::optional<QString>(QStringLiteral("https://x.test/?v=4&r=4")));
    for (const char *refused : {"localhost:8080", "javascript:alert(1)", "file:///etc/passwd", "", "   "})
        EXPECT_FALSE(CloudWorkspaceHelper::previewWebViewUri(QString::fromUtf8(refused), 2).has_value()) << refused;

    EXPECT_EQ(CloudWorkspaceHelper::hostedPreviewUrl(42, QStringLiteral("  ")), QString());
    const QString hosted = CloudWorkspaceHelper::hostedPreviewUrl(42, QStringLiteral(" p1 "));
    EXPECT_TRUE(hosted.startsWith(QStringLiteral("https://p1."))) << hosted.toStdString();
    EXPECT_TRUE(hosted.endsWith(QStringLiteral("/?v=42"))) << hosted.toStdString();
}

TEST(CloudWorkspaceHelperTest, GatewayErrorSentences)
{
    // The text matches two rules, the missing session and the 503; the session must win because
    // only signing in helps.
    EXPECT_EQ(CloudWorkspaceHelper::friendlyGatewayError(QStringLiteral("workspace_session_missing workspace_http_503")),
              QStringLiteral("Sign in again to reach the cloud workspace."));
    EXPECT_EQ(CloudWorkspaceHelper::friendlyGatewayError(QStringLiteral("workspace_http_404: gone")),
              QStringLiteral("Cloud workspace is not reachable. Try Refresh."));
    EXPECT_EQ(CloudWorkspaceHelper::friendlyGatewayError(std::make_exception_ptr(OrvaneError(OrvaneError::Kind::Timeout, "x"))),
              QStringLiteral("Cloud workspace is not reachable. Try Refresh."));
    EXPECT_EQ(CloudWorkspaceHelper::friendlyGatewayError(QStringLiteral("boom")), QStringLiteral("Could not list project files."));
}
