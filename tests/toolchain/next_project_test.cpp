/*
 * Checks how a folder is recognised as a Next.js project, from its config file or from the
 * dependencies in package.json. Each case writes one file into its own site folder and asks the
 * helper about that folder's path. A second test covers paths that are blank, missing or written
 * with backslashes.
 */
#include "app/toolchain/next_project_helper.h"
#include "tests/toolchain/site_folder.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(NextProjectTest, AConfigFileOrAPackageNamingTheFrameworkMakesANextProject)
{
    // An empty config file is enough, since its presence decides. In valid JSON the name counts as
    // a dependency key, not inside a script or an array; the raw text is searched just when
    // parsing fails.
    const struct {
        const char *shape;
        const char *file;
        const char *content;
        bool isNext;
    } cases[] = {
        {"a JavaScript config", "next.config.js", "", true},
        {"a module config", "next.config.mjs", "", true},
        {"a TypeScript config", "next.config.ts", "", true},
        {"a dependency", "package.json", R"({"dependencies":{"next":"15.0.0"}})", true},
        {"a development dependency", "package.json", R"({"devDependencies":{"next":"15.0.0"}})", true},
        {"another framework", "package.json", R"({"dependencies":{"vite":"5.0.0"}})", false},
        {"the name only as a script", "package.json", R"({"scripts":{"dev":"next dev"}})", false},
        {"a package that is not an object", "package.json", R"(["next"])", false},
        // Half-typed JSON still answers from its raw text, quotes included.
        {"broken JSON naming it", "package.json", R"({"dependencies": {"next": )", true},
        {"broken JSON with the bare word", "package.json", R"({"scripts": next)", false},
        {"no package at all", "README.md", "next", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shape);
        // Built anew for each row, so a config file from an earlier row cannot turn a later one
        // true.
        test::SiteFolder site;
        site.write(QString::fromLatin1(c.file), QByteArray(c.content));
        EXPECT_EQ(NextProjectHelper::isNextProjectPath(site.path()), c.isNext);
    }
}

TEST(NextProjectTest, BlankMissingAndBackSlashedPaths)
{
    EXPECT_FALSE(NextProjectHelper::isNextProjectPath(QString()));
    EXPECT_FALSE(NextProjectHelper::isNextProjectPath(QStringLiteral("   ")));
    test::SiteFolder site;
    site.write(QStringLiteral("next.config.js"), QByteArray());
    // The parent holds a config file, so this also shows that the search does not climb to it.
    EXPECT_FALSE(NextProjectHelper::isNextProjectPath(site.path() + QStringLiteral("/gone")));
    QString backSlashed = site.path();
    // On Linux a backslash is an ordinary character in a file name, so this path is found just
    // because the helper turns it back into slashes.
    backSlashed.replace(QLatin1Char('/'), QLatin1Char('\\'));
    EXPECT_TRUE(NextProjectHelper::isNextProjectPath(backSlashed));
}

} // namespace
} // namespace orvane
