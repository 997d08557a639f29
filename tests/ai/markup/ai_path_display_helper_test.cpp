#include "app/ai/markup/ai_path_display_helper.h"
#include "app/ai/model/ai_text_cut.h"
#include "app/platform/cloud_workspace_helper.h"

#include <gtest/gtest.h>

using namespace orvane;

TEST(AiPathDisplayHelperTest, WorkspaceAndChatForms)
{
    struct Case {
        const char *path;
        const char *workspace;
        const char *chat;
    };
    const Case cases[] = {
        {"C:\\Users\\ann\\AppData\\Roaming\\app\\projects\\p1\\lib\\main.dart", "lib/main.dart", "lib/main.dart"},
        {"/data/ws-42/code/src/app.ts", "src/app.ts", "src/app.ts"},
        {"data/ws-42/code/lib/a.dart", "lib/a.dart", "lib/a.dart"},
        {"cloud://p1/lib/a.dart", "lib/a.dart", "lib/a.dart"},
        {"cloud:/p1/lib/a.dart:12:3", "lib/a.dart", "lib/a.dart"},
        {"/home/u/Documents/orvanerezerer/shop/web/index.html", "web/index.html", "web/index.html"},
        {"D:/work/other/tool/readme.txt", "D:/work/other/tool/readme.txt", "tool/readme.txt"},
        {"/etc/hosts", "etc/hosts", "etc/hosts"},
        {"lib/src/a.dart", "lib/src/a.dart", "lib/src/a.dart"},
        {"  ", "", ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(AiPathDisplayHelper::forWorkspace(QString::fromUtf8(c.path)), QString::fromUtf8(c.workspace)) << c.path;
        EXPECT_EQ(AiPathDisplayHelper::forChat(QString::fromUtf8(c.path)), QString::fromUtf8(c.chat)) << c.path;
    }
}

TEST(AiPathDisplayHelperTest, UniqueAmongAndRouteGroups)
{
    const QString page = QStringLiteral("lib/a/page.dart");
    EXPECT_EQ(AiPathDisplayHelper::uniqueAmong(page, {"lib/b/page.dart", "lib/c/main.dart"}), QStringLiteral("a/page.dart"));
    EXPECT_EQ(AiPathDisplayHelper::uniqueAmong(page, {"lib/c/main.dart"}), QStringLiteral("page.dart"));
    EXPECT_EQ(AiPathDisplayHelper::uniqueAmong(page, {page, page, " "}), QStringLiteral("page.dart"));
    EXPECT_EQ(AiPathDisplayHelper::uniqueAmong(QStringLiteral("app/(auth)/page.tsx"), {}), QStringLiteral("(auth)/page.tsx"));
    EXPECT_EQ(AiPathDisplayHelper::uniqueAmong(QStringLiteral("app/login/page.tsx"), {}), QStringLiteral("page.tsx"));
    // A shorter rival equal to the whole candidate conflicts.
    EXPECT_EQ(AiPathDisplayHelper::uniqueAmong(QStringLiteral("x/page.dart"), {"page.dart"}), QStringLiteral("x/page.dart"));
    EXPECT_EQ(AiPathDisplayHelper::uniqueAmong(QStringLiteral("lib/a.dart"), {"lib/a.dart/"}), QStringLiteral("lib/a.dart"));
}

TEST(AiPathDisplayHelperTest, SmallOperations)
{
    EXPECT_TRUE(AiPathDisplayHelper::looksLikeAbsolutePath(QStringLiteral("\\\\server\\share")));
    EXPECT_TRUE(AiPathDisplayHelper::looksLikeAbsolutePath(QStringLiteral("c:\\x")));
    EXPECT_FALSE(AiPathDisplayHelper::looksLikeAbsolutePath(QStringLiteral("lib/a.dart")));
    EXPECT_FALSE(AiPathDisplayHelper::looksLikeAbsolutePath(QStringLiteral("   ")));
    EXPECT_EQ(AiPathDisplayHelper::forProjectRoot(QStringLiteral("C:\\work\\shop\\")), QStringLiteral("shop"));
    EXPECT_EQ(AiPathDisplayHelper::forProjectRoot(QStringLiteral(" // ")), QStringLiteral("//"));
    EXPECT_EQ(AiPathDisplayHelper::forProjectRoot(QStringLiteral("  ")), QString());
    EXPECT_TRUE(AiPathDisplayHelper::looksLikePathKey(QStringLiteral(" File_Path ")));
    EXPECT_FALSE(AiPathDisplayHelper::looksLikePathKey(QStringLiteral("content")));
    EXPECT_EQ(CloudWorkspaceHelper::toProjectRelativePath(QStringLiteral("cloud://p1")), QString());
    EXPECT_EQ(CloudWorkspaceHelper::toProjectRelativePath(QStringLiteral("file:///data/x/code/lib/a.dart")),
              QStringLiteral("lib/a.dart"));
}

TEST(AiTextCutTest, NeverSplitsASurrogatePair)
{
    const QString text = QStringLiteral("ab\U0001F600cd");
    EXPECT_EQ(safeLeft(text, 3), QStringLiteral("ab"));
    EXPECT_EQ(safeLeft(text, 4), QStringLiteral("ab\U0001F600"));
    EXPECT_EQ(safeLeft(text, 99), text);
    EXPECT_EQ(safeLeft(text, 0), QString());
    EXPECT_EQ(safeRight(text, 3), QStringLiteral("cd"));
    EXPECT_EQ(safeRight(text, 4), QStringLiteral("\U0001F600cd"));
}
