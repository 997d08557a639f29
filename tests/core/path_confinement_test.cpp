#include "app/core/path_confinement.h"

#include <gtest/gtest.h>

using namespace orvane;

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
