/*
 * Checks that a path given by name either resolves to a place below a root or is refused with
 * nullopt. The tests use real directories with symbolic links that lead out, as well as a root
 * that is treated purely as text. They also separate two policies: resolve accepts an absolute
 * path that lies inside the root, while resolveRelative refuses absolute paths and lets the caller
 * choose how a link in last place is treated.
 */
#include "app/core/path_confinement.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvane;

TEST(PathConfinementTest, NamesResolveInsideTheRootOrAreRefused)
{
    QTemporaryDir dir;
    // The root sits one level below the temporary directory, so that "../other/x" names a sibling
    // of the root.
    const QString root = dir.path() + QStringLiteral("/root");
    QDir().mkpath(root + QStringLiteral("/sub"));
    QTemporaryDir outside;
    // Without the link, "escape/x" would be an ordinary name below the root, so the test cannot go
    // on if it is not made.
    ASSERT_TRUE(QFile::link(outside.path(), root + QStringLiteral("/escape")));

    // The part before a NUL names the link that leads out.
    const QString nulAfterLink = QStringLiteral("escape") + QChar(0) + QStringLiteral("/x");
    // Refused although the part before the NUL is harmless: C file functions stop at a NUL and
    // would act on "a", not on the name that was checked.
    const QString nulInName = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    // What counts is where the cleaned path ends, not whether it contains "..": "../root/x" leaves
    // and comes back, so it is accepted, while "sub/../../x" ends outside. A backslash separates
    // like a slash, and a part made of three dots is refused too.
    struct Case {
        QString path;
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
        {nulAfterLink, std::nullopt},
        {nulInName, std::nullopt},
        {root + QChar(0) + QStringLiteral("/sub/e"), std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(PathConfinement::resolve(root, c.path), c.expected);
        EXPECT_EQ(PathConfinement::resolveWriteTarget(root, c.path), c.expected);
    }
    EXPECT_EQ(PathConfinement::resolve(root, root + QStringLiteral("/sub/e")), root + QStringLiteral("/sub/e"));
    // The root does not count as inside itself, which fits the refusal of "." above.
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
    // "../p2/x" becomes /root/p2/x, which starts with the text "/root/p" but is not below it. A
    // prefix comparison therefore has to include the separator.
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
    // A blank root confines nothing, so every name under it must be refused.
    EXPECT_EQ(PathConfinement::resolve("  ", "a"), std::nullopt);
    for (const char *name : {"..", ".", "...", "", "a/b", "a\\b"})
        EXPECT_FALSE(PathConfinement::isSafeName(name)) << name;
    // A leading dot is fine; only names made of nothing but dots, empty ones and ones with a
    // separator are unsafe.
    EXPECT_TRUE(PathConfinement::isSafeName(".env"));
}

TEST(PathConfinementTest, RelativePathsFromOutsideAreStrict)
{
    QTemporaryDir dir;
    const QString root = dir.path() + QStringLiteral("/root");
    QDir().mkpath(root + QStringLiteral("/sub"));
    QTemporaryDir outside;
    QFile victim(outside.filePath(QStringLiteral("v.txt")));
    ASSERT_TRUE(victim.open(QIODevice::WriteOnly));
    victim.close();
    ASSERT_TRUE(QFile::link(victim.fileName(), root + QStringLiteral("/link.txt")));
    ASSERT_TRUE(QFile::link(outside.path(), root + QStringLiteral("/linkdir")));

    using L = PathConfinement::LastLink;
    // The two results differ only for a link in last place: following it leads outside and is
    // refused, while AsItself gives the path of the link.
    struct Case {
        QString path;
        std::optional<QString> follow;
        std::optional<QString> asItself;
    };
    const QString nul = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    // "linkdir/v.txt" is refused in both modes, because AsItself spares only the last part and
    // linkdir stands before it. Drive letters are refused on every platform, with or without a
    // slash after the colon.
    const Case cases[] = {
        {"sub/a.txt", root + "/sub/a.txt", root + "/sub/a.txt"},
        {"sub/../b", root + "/b", root + "/b"},
        {"sub\\c", root + "/sub/c", root + "/sub/c"},
        {"../x", std::nullopt, std::nullopt},
        {"a/../../x", std::nullopt, std::nullopt},
        {"../root/x", root + "/x", root + "/x"},
        {"/etc/x", std::nullopt, std::nullopt},
        {root + "/sub/a.txt", std::nullopt, std::nullopt},
        {"C:/x", std::nullopt, std::nullopt},
        {"c:x", std::nullopt, std::nullopt},
        {nul, std::nullopt, std::nullopt},
        {".../x", std::nullopt, std::nullopt},
        {".", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"link.txt", std::nullopt, root + "/link.txt"},
        {"linkdir", std::nullopt, root + "/linkdir"},
        {"linkdir/v.txt", std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(PathConfinement::resolveRelative(root, c.path), c.follow);
        EXPECT_EQ(PathConfinement::resolveRelative(root, c.path, L::AsItself), c.asItself);
    }
}
