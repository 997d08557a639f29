/*
 * Builds small project trees in temporary folders and runs two tools over them: a scanner that
 * reports leftover placeholders in sources, and a cleanup that moves misplaced Dart files into
 * lib/utils/helper and rewrites the imports that pointed at them. Scanner tests compare the
 * findings, either for a single line or for a whole tree. Cleanup tests compare the sorted list of
 * touched paths and then read the tree back from disk. A second temporary folder serves as the
 * target of links, so that following a link would show up as a finding or a change outside the
 * project.
 */
#include "app/project/project_legacy_layout_cleanup_helper.h"
#include "app/ai/composer/project_source_placeholder_helper.h"

#include "tests/fixtures/scoped_env.h"
#include "tests/fixtures/task_runner.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvane;
using orvane::test::runTask;
using Scan = ProjectSourcePlaceholderHelper;
using Cleanup = ProjectLegacyLayoutCleanupHelper;

namespace {

// Gives a marker text for a file that can't be opened, so a comparison tells a missing file from
// an empty one and prints a readable difference.
QString readRepairText(const QString &path)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return QStringLiteral("<missing>");
    return QString::fromUtf8(in.readAll());
}

// Each test gets new folders, which QTemporaryDir removes at the end. The folder named outside is
// not below root(), so it can be reached from the project only through the links a test makes.
class SourceRepairsTest : public ::testing::Test {
protected:
    // Returns whether the file was written. Callers assert on it, because a file missing from the
    // setup could make a "no finding" check pass for the wrong reason.
    bool write(const QString &relative, const QByteArray &bytes) const
    {
        return test::writeTestFile(dir.filePath(relative), bytes);
    }
    QString root() const { return dir.path(); }

    QTemporaryDir dir;
    QTemporaryDir outside;
};

} // namespace

TEST_F(SourceRepairsTest, PlaceholderRulesDecideByOrder)
{
    const QString rule1 = QStringLiteral("Angle-bracket placeholder in source");
    const QString rule3 = QStringLiteral("API key placeholder in source");
    const QString rule4 = QStringLiteral("Project id placeholder");
    const QString rule6 = QStringLiteral("Realtime Database URL looks like a doc/template literal");
    struct Case {
        const char *line;
        QString expected; // start of the message, empty for no finding
    };
    const QList<Case> cases{
        {"const apiKey = 'YOUR_API_KEY';", rule3},
        {"const apiKey = 'your_api_key';", {}},
        {"// put YOUR_API_KEY here", {}},
        {"   * <YOUR KEY> goes here", {}},
        {"/* <YOUR KEY> */", rule1},
        {"final k = '<YOUR_API_KEY>'; final p = 'YOUR_PROJECT_ID';", rule1},
        {"final p = 'your_project_id';", rule4},
        {"url: 'https://chat-app.firebaseio.com'", {}},
        {"url: 'https://YOUR-PROJECT.firebaseio.com'", rule6},
        {"url: 'https://<your-db>.firebaseio.com'", rule1},
        {"final u = 'http://<host>/api';", QStringLiteral("URL still contains `<` placeholder syntax")},
        {"firebase: YOUR FIREBASE config", QStringLiteral("Firebase tutorial placeholder")},
    };
    for (const Case &c : cases) {
        const QList<AnalyzerDiagnosticModel> found = Scan::scanText(QStringLiteral("lib/a.dart"), QString::fromUtf8(c.line), 24);
        if (c.expected.isEmpty()) {
            EXPECT_TRUE(found.isEmpty()) << c.line;
            continue;
        }
        // Stops the test here on a wrong count, since first() must not be called on an empty list.
        ASSERT_EQ(found.size(), 1) << c.line;
        EXPECT_TRUE(found.first().message.startsWith(c.expected)) << c.line << " gave " << found.first().message.toStdString();
        EXPECT_EQ(found.first().severity, QStringLiteral("error"));
        EXPECT_EQ(found.first().column, 1);
    }
}

TEST_F(SourceRepairsTest, ScanReadsOnlySourcesAndStopsAtTwentyFour)
{
    // Thirty lines with one placeholder each, six more than the 24 findings a scan returns.
    QByteArray many;
    for (int i = 0; i < 30; ++i)
        many += "const k" + QByteArray::number(i) + " = 'YOUR_API_KEY';\n";
    ASSERT_TRUE(write(QStringLiteral("pubspec.yaml"), "name: a\n"));
    ASSERT_TRUE(write(QStringLiteral("lib/keys.dart"), many));
    // This file and the next three hold the same placeholder but are expected to give no finding:
    // a generated .g.dart file, a file below a build folder, a script in a project marked by
    // pubspec.yaml, and a file that is not valid UTF-8.
    ASSERT_TRUE(write(QStringLiteral("lib/models/user.g.dart"), "'YOUR_API_KEY'"));
    ASSERT_TRUE(write(QStringLiteral("lib/build/x.dart"), "'YOUR_API_KEY'"));
    ASSERT_TRUE(write(QStringLiteral("lib/web/app.js"), "'YOUR_API_KEY'"));
    // The bytes ff and fe can't occur in UTF-8, so this file can't be decoded as text.
    ASSERT_TRUE(write(QStringLiteral("lib/bad.dart"), "'YOUR_API_KEY' \xff\xfe"));
    const QList<AnalyzerDiagnosticModel> findings = Scan::scan(root());
    ASSERT_EQ(findings.size(), 24);
    for (int i = 0; i < 24; ++i) {
        EXPECT_EQ(findings.at(i).file, QStringLiteral("lib/keys.dart"));
        EXPECT_EQ(findings.at(i).line, i + 1);
    }
    // An empty path, a cloud address and a folder that does not exist all give an empty list
    // rather than an error.
    EXPECT_TRUE(Scan::scan(QString()).isEmpty());
    EXPECT_TRUE(Scan::scan(QStringLiteral("cloud://abc")).isEmpty());
    EXPECT_TRUE(Scan::scan(root() + QStringLiteral("/missing")).isEmpty());
}

TEST_F(SourceRepairsTest, WebProjectsScanScriptsAndLinkedFoldersAreNotEntered)
{
    // With package.json in place of pubspec.yaml the scan takes scripts such as .tsx, while the
    // Markdown note below stays out although it holds the same placeholder.
    ASSERT_TRUE(write(QStringLiteral("package.json"), "{}"));
    ASSERT_TRUE(write(QStringLiteral("app/page.tsx"), "const key = 'YOUR_API_KEY';\n"));
    ASSERT_TRUE(write(QStringLiteral("lib/notes.md"), "YOUR_API_KEY\n"));
    ASSERT_TRUE(test::writeTestFile(outside.filePath(QStringLiteral("secret.ts")), "'YOUR_API_KEY'\n"));
    // One link leads to a folder and one straight to a file. Both reach a .ts file with a
    // placeholder, so following either would add a second finding.
    ASSERT_TRUE(QFile::link(outside.path(), dir.filePath(QStringLiteral("app/linked"))));
    ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("secret.ts")), dir.filePath(QStringLiteral("app/link.ts"))));
    const QList<AnalyzerDiagnosticModel> findings = Scan::scan(root());
    ASSERT_EQ(findings.size(), 1);
    EXPECT_EQ(findings.first().file, QStringLiteral("app/page.tsx"));
    // The same path is refused or accepted by the flag alone; the file's folder does not decide
    // it.
    EXPECT_FALSE(Scan::_shouldScanPath(QStringLiteral("lib/web/app.js"), false));
    EXPECT_TRUE(Scan::_shouldScanPath(QStringLiteral("lib/web/app.js"), true));
}

TEST_F(SourceRepairsTest, MistakenFoldersMoveIntoHelpersWithImportsRewritten)
{
    // The package name matters: an import starting with package:chess_app/ refers to this
    // project's own lib folder and has to follow a moved file.
    ASSERT_TRUE(write(QStringLiteral("pubspec.yaml"), "name: chess_app\n"));
    ASSERT_TRUE(write(QStringLiteral("lib/game/board.dart"), "class Board {}\n"));
    ASSERT_TRUE(write(QStringLiteral("lib/services/auth_helper.dart"), "class Auth {}\n"));
    ASSERT_TRUE(write(QStringLiteral("lib/core/controller/c.dart"), "class C {}\n"));
    // A file that is not Dart stays where it is and so keeps its folder alive, while theme.dart
    // beside it moves away.
    ASSERT_TRUE(write(QStringLiteral("lib/theme/notes.txt"), "keep me"));
    ASSERT_TRUE(write(QStringLiteral("lib/theme/theme.dart"), "class T {}\n"));
    // Only the first two imports point at the moved board.dart. The third has the same path in
    // another package, and the last has two spaces that must survive the rewriting.
    ASSERT_TRUE(write(QStringLiteral("lib/view/home.dart"),
                      "import '../game/board.dart';\n"
                      "import \"package:chess_app/game/board.dart\" show Board;\n"
                      "import 'package:other/game/board.dart';\n"
                      "import  'package:flutter/material.dart';\n"));
    ASSERT_TRUE(write(QStringLiteral("lib/controller/controller_account/a.dart"), "x"));

    const QStringList touched = runTask(Cleanup::removeLegacyLayoutMistakes(root()));
    // The list is sorted and holds old paths, new paths and files whose imports changed. The
    // controller_account file has no new path because it is deleted, not moved, and
    // lib/core/controller/c.dart is absent because it stays put.
    EXPECT_EQ(touched, (QStringList{"lib/controller/controller_account/a.dart", "lib/game/board.dart",
                                    "lib/services/auth_helper.dart", "lib/theme/theme.dart",
                                    "lib/utils/helper/auth_helper.dart", "lib/utils/helper/board_helper.dart",
                                    "lib/utils/helper/theme_helper.dart", "lib/view/home.dart"}));
    EXPECT_EQ(readRepairText(dir.filePath(QStringLiteral("lib/utils/helper/board_helper.dart"))), QStringLiteral("class Board {}\n"));
    // The relative import is worked out from the importing file's folder: from lib/view, one step
    // up and then utils/helper. Quote style, the show clause and spacing are kept.
    EXPECT_EQ(readRepairText(dir.filePath(QStringLiteral("lib/view/home.dart"))),
              QStringLiteral("import '../utils/helper/board_helper.dart';\n"
                             "import \"package:chess_app/utils/helper/board_helper.dart\" show Board;\n"
                             "import 'package:other/game/board.dart';\n"
                             "import  'package:flutter/material.dart';\n"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("lib/game"))));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("lib/controller/controller_account"))));
    EXPECT_EQ(readRepairText(dir.filePath(QStringLiteral("lib/theme/notes.txt"))), QStringLiteral("keep me"));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("lib/core/controller/c.dart"))));

    // Nothing left to repair.
    EXPECT_TRUE(runTask(Cleanup::removeLegacyLayoutMistakes(root())).isEmpty());
    // The suffix is added only where it is missing, so a second pass would not produce a name like
    // auth_helper_helper.dart.
    EXPECT_EQ(Cleanup::helperDestFileName(QStringLiteral("board.dart")), QStringLiteral("board_helper.dart"));
    EXPECT_EQ(Cleanup::helperDestFileName(QStringLiteral("auth_helper.dart")), QStringLiteral("auth_helper.dart"));
}

TEST_F(SourceRepairsTest, OnlyIdenticalDuplicatesAreDeletedAndLinksAreNeverFollowed)
{
    // Both util.dart files want the name util_helper.dart. The one from a takes it, and the one
    // from b differs in content, so it stays where it was and is not listed as touched.
    ASSERT_TRUE(write(QStringLiteral("lib/data/a/util.dart"), "first"));
    ASSERT_TRUE(write(QStringLiteral("lib/data/b/util.dart"), "second"));
    // These two also share a target but have equal bytes, so the second can be deleted once the
    // first has moved. Both old paths are listed as touched.
    ASSERT_TRUE(write(QStringLiteral("lib/helpers/x/same.dart"), "same"));
    ASSERT_TRUE(write(QStringLiteral("lib/helpers/y/same.dart"), "same"));
    ASSERT_TRUE(test::writeTestFile(outside.filePath(QStringLiteral("far.dart")), "far away"));
    ASSERT_TRUE(QFile::link(outside.path(), dir.filePath(QStringLiteral("lib/chess"))));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("lib/game"))));
    ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("far.dart")), dir.filePath(QStringLiteral("lib/game/far.dart"))));

    const QStringList touched = Cleanup::relocateMistakenLibRootPaths(root());
    EXPECT_EQ(touched, (QStringList{"lib/data/a/util.dart", "lib/helpers/x/same.dart", "lib/helpers/y/same.dart",
                                    "lib/utils/helper/same_helper.dart", "lib/utils/helper/util_helper.dart"}));
    EXPECT_EQ(readRepairText(dir.filePath(QStringLiteral("lib/utils/helper/util_helper.dart"))), QStringLiteral("first"));
    EXPECT_EQ(readRepairText(dir.filePath(QStringLiteral("lib/data/b/util.dart"))), QStringLiteral("second"));
    // Both files below lib/helpers are gone, so the emptied folders go too.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("lib/helpers"))));
    EXPECT_EQ(readRepairText(outside.filePath(QStringLiteral("far.dart"))), QStringLiteral("far away"));
    // Asks about the link itself; exists() would follow it and answer for the target instead.
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("lib/chess"))).isSymLink());
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("lib/game/far.dart"))).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("lib/utils/helper/far_helper.dart"))));
}

TEST_F(SourceRepairsTest, ImportsOfMovesMadeAreRewrittenEvenWhenALaterFileFails)
{
    // There are two importers: lib/a.dart can be rewritten, while lib/z.dart holds a byte that is
    // not valid UTF-8 and makes the run throw.
    ASSERT_TRUE(write(QStringLiteral("lib/game/board.dart"), "class Board {}\n"));
    ASSERT_TRUE(write(QStringLiteral("lib/a.dart"), "import 'game/board.dart';\n"));
    ASSERT_TRUE(write(QStringLiteral("lib/z.dart"), "import 'game/board.dart'; \xff\n"));
    EXPECT_THROW(Cleanup::relocateMistakenLibRootPaths(root()), std::exception);
    // The move is not undone by the error, so the import in lib/a.dart must be rewritten all the
    // same; otherwise it would name a file that is no longer there.
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("lib/utils/helper/board_helper.dart"))));
    EXPECT_EQ(readRepairText(dir.filePath(QStringLiteral("lib/a.dart"))), QStringLiteral("import 'utils/helper/board_helper.dart';\n"));
}
