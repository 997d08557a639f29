// The assistant's own list of project files, kept in step with the editor,
// the explorer and the agent's pulled edits.

#include "app/ai/controller/ai_assistant_project_files.h"
#include "app/ai/markup/ai_response_helper.h"
#include "tests/ai/qstring_printer.h"
#include "tests/fixtures/assistant_fixture.h"

using namespace orvane;
using namespace orvane::test;

namespace {

// Both tests seed the private list directly and then go through the local update calls, so every
// list entry they compare comes from the seed or from one of those calls.
class FileOverlayTest : public AssistantFixture {
public:
    AiAssistantProjectFiles &files() { return assistant().projectFiles(); }

    static FileModel model(const QString &uid, const QString &path, const QString &content, const QString &language)
    {
        FileModel file;
        file.uid = uid;
        file.projectId = kProjectId;
        file.path = path;
        file.content = content;
        file.language = language;
        return file;
    }

    // Keeps the list's own order, so comparing the result with a literal list checks the position
    // of each file as well as its presence.
    QStringList paths()
    {
        QStringList out;
        for (const FileModel &file : files()._files)
            out << file.path;
        return out;
    }
};

} // namespace

TEST_F(FileOverlayTest, AnUpsertReplacesAKnownFileInPlaceAndAppendsANewOne)
{
    // The language is deliberately not one a .dart path suggests: an update that worked it out
    // again from the path would lose "custom".
    files()._files = {model(QStringLiteral("k1"), QStringLiteral("lib/a.dart"), QStringLiteral("old"), QStringLiteral("custom"))};
    files().holdAgentText(QStringLiteral("lib/a.dart"), QStringLiteral("agent"));

    // The content comes first and the path second. Both are QString, so swapped arguments would
    // still compile.
    files().updateFileContentLocal(QStringLiteral("saved"), QStringLiteral("lib/a.dart"));
    files().registerNewFileLocal(QStringLiteral("body {}"), QStringLiteral("web/site.css"));
    // Fatal on a mismatch, because the at(0) and at(1) reads below need both entries.
    ASSERT_EQ(paths(), QStringList({QStringLiteral("lib/a.dart"), QStringLiteral("web/site.css")}));
    const FileModel kept = files()._files.at(0);
    EXPECT_EQ(kept.uid, QStringLiteral("k1"));
    EXPECT_EQ(kept.language, QStringLiteral("custom"));
    EXPECT_EQ(assistant().contentForPath(QStringLiteral("lib/a.dart")), QStringLiteral("saved"));
    // Saving drops the agent's held text for that path; otherwise "agent" could go on hiding
    // "saved".
    EXPECT_FALSE(files().fileContentOverlay().contains(QStringLiteral("lib/a.dart")));
    const FileModel added = files()._files.at(1);
    // A new file has no uid yet, so one is made from its path with the slash turned into two
    // underscores: web/site.css gives web__site.css.
    EXPECT_EQ(added.uid, QStringLiteral("web__site.css"));
    EXPECT_EQ(added.language, AiResponseHelper::_languageFromPath(QStringLiteral("web/site.css")));

    // Nothing for an empty path, or for the text the overlay already holds.
    files().holdAgentText(QStringLiteral("lib/b.dart"), QStringLiteral("same"));
    files().updateFileContentLocal(QStringLiteral("x"), QString());
    files().updateFileContentLocal(QStringLiteral("same"), QStringLiteral("lib/b.dart"));
    // Neither call added an entry. The second one also left the held text for lib/b.dart where it
    // was, unlike the save above, whose text differed from the held one.
    EXPECT_EQ(paths().size(), 2);
    EXPECT_TRUE(files().fileContentOverlay().contains(QStringLiteral("lib/b.dart")));
}

TEST_F(FileOverlayTest, AMovedFileKeepsItsTextAlsoWhenOnlyTheOverlayKnewIt)
{
    files()._files = {model(QStringLiteral("k1"), QStringLiteral("lib/a.dart"), QStringLiteral("a text"), QStringLiteral("dart"))};
    files().holdAgentText(QStringLiteral("lib/agent.dart"), QStringLiteral("agent text"));

    // Same path or an empty one: nothing.
    files().renameFileLocal(QStringLiteral("lib/a.dart"), QStringLiteral("lib/a.dart"));
    // The new path is the first argument and the old one the second, so this asks to move
    // lib/a.dart to an empty path.
    files().renameFileLocal(QString(), QStringLiteral("lib/a.dart"));
    EXPECT_EQ(paths(), QStringList{QStringLiteral("lib/a.dart")});

    files().renameFileLocal(QStringLiteral("src/a.ts"), QStringLiteral("lib/a.dart"));
    ASSERT_EQ(paths(), QStringList{QStringLiteral("src/a.ts")});
    EXPECT_EQ(files()._files.at(0).uid, QStringLiteral("k1"));
    // Unlike a content update, a move works the language out again, because the extension may
    // change, here from .dart to .ts. The uid stays k1.
    EXPECT_EQ(files()._files.at(0).language, AiResponseHelper::_languageFromPath(QStringLiteral("src/a.ts")));
    EXPECT_EQ(assistant().contentForPath(QStringLiteral("src/a.ts")), QStringLiteral("a text"));

    // lib/agent.dart is not in the list, only in the overlay. Its text must turn up under the new
    // path and be gone from the old one.
    files().renameFileLocal(QStringLiteral("lib/moved.dart"), QStringLiteral("lib/agent.dart"));
    EXPECT_FALSE(files().fileContentOverlay().contains(QStringLiteral("lib/agent.dart")));
    EXPECT_EQ(assistant().contentForPath(QStringLiteral("lib/moved.dart")), QStringLiteral("agent text"));
    EXPECT_EQ(assistant().contentForPath(QStringLiteral("lib/agent.dart")), QString());

    // A path nobody knew moves nothing into the list.
    files().renameFileLocal(QStringLiteral("lib/z.dart"), QStringLiteral("lib/nowhere.dart"));
    EXPECT_FALSE(paths().contains(QStringLiteral("lib/z.dart")));
}
