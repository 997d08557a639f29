#include "app/core/path_confinement.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvane;

TEST(PathConfinementTest, NamesResolveInsideTheRootOrAreRefused)
{
    QTemporaryDir dir;
    const QString root = dir.path() + QStringLiteral("/root");
    QDir().mkpath(root + QStringLiteral("/sub"));
    QTemporaryDir outside;
    ASSERT_TRUE(QFile::link(outside.path(), root + QStringLiteral("/escape")));

    struct Case {
        const char *path;
        std::optional<QString> expected;
    } cases[] = {
        {"a.txt", root + "/a.txt"},
        {"sub/../b", root + "/b"},
        {"./sub/c", root + "/sub/c"},
        {"sub\\d", root + "/sub/d"},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"..", std::nullopt},
        {".", std::nullopt},
        {"../root/x", root + "/x"},
        {"../other/x", std::nullopt},
        {"sub/../../x", std::nullopt},
        {".../x", std::nullopt},
        {"/etc/passwd", std::nullopt},
        {"escape/x", std::nullopt},
        {"escape", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PathConfinement::resolve(root, QString::fromUtf8(c.path)), c.expected) << c.path;
    EXPECT_EQ(PathConfinement::resolve(root, root + QStringLiteral("/sub/e")), root + QStringLiteral("/sub/e"));
    EXPECT_FALSE(PathConfinement::isInside(root, root));
    EXPECT_TRUE(PathConfinement::isDotsOnly(QStringLiteral("...")));
    EXPECT_FALSE(PathConfinement::isDotsOnly(QStringLiteral(".a")));
}

TEST(PathConfinementTest, JoinedPathsStayUnderTheirRoot)
{
    struct Case {
        const char *relative;
        const char *expected; // empty: refused
    };
    const Case cases[] = {
        {"a/b.png", "/root/p/a/b.png"},
        {"a\\b.png", "/root/p/a/b.png"},
        {"./a/../b", "/root/p/b"},
        {"../p2/x", ""},
        {"a/../../x", ""},
        {"..", ""},
        {"...", ""},
        {"a/.../b", ""},
        {"/etc/passwd", ""},
        {"/root/p/inside", "/root/p/inside"},
        {"", ""},
        {".", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PathConfinement::resolve("/root/p", c.relative).value_or(QString()), QString(c.expected))
            << c.relative;
    EXPECT_EQ(PathConfinement::resolve("  ", "a"), std::nullopt);
    for (const char *name : {"..", ".", "...", "", "a/b", "a\\b"})
        EXPECT_FALSE(PathConfinement::isSafeName(name)) << name;
    EXPECT_TRUE(PathConfinement::isSafeName(".env"));
}
