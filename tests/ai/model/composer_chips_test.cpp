/*
 * Follows a composer menu entry on its way to a chip and then to the token written into the
 * prompt, and checks neighbouring records for skills, stack metadata, analyzer lines and reference
 * lookups. fromSlashItem and fromExplorer build a chip, and its category then decides how
 * contextToken, displayLabel and dedupeKey use the label, path and project. Several tests are
 * tables that print the row on failure, so a broken rule can be traced to one input. One test
 * installs a fake clock in the global Clock and has to take it out again.
 */
#include "app/ai/model/ai_composer_chip.h"
#include "app/ai/model/ai_composer_mention_formatter.h"
#include "app/ai/model/ai_project_records.h"
#include "app/ai/model/ai_skill_records.h"
#include "tests/fixtures/fake_clock.h"

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

using C = AiComposerSlashCategory;

// Leaves projectId, keywords and description at their defaults; tests that need them set them on
// the returned item. The label is decoded as UTF-8, while the id is expected to be plain Latin-1.
AiComposerSlashItem slashItem(const char *id, C category, const char *label, std::optional<QString> path = {},
                              std::optional<QString> projectName = {})
{
    AiComposerSlashItem item;
    item.id = QString::fromLatin1(id);
    item.category = category;
    item.label = QString::fromUtf8(label);
    item.path = path;
    item.projectName = projectName;
    return item;
}

} // namespace

TEST(AiComposerSlashItemTest, ChipLabels)
{
    const struct {
        AiComposerSlashItem item;
        const char *chipLabel;
    } rows[] = {
        {slashItem("cmd:polish", C::commands, "polish"), "/polish"},
        {slashItem("page:about", C::pages, "About", QStringLiteral("app/about/page.tsx")), "/page.tsx"},
        {slashItem("file:x", C::files, "x", QStringLiteral("C:\\work\\lib\\main.dart")), "@main.dart"},
        {slashItem("folder:lib", C::folders, "lib", QStringLiteral("lib/src/")), "lib/src/"},
        {slashItem("folder:lib", C::folders, "lib", QStringLiteral("lib/src")), "lib/src/"},
        {slashItem("folder:x", C::folders, "assets"), "assets/"},
        {slashItem("project:all", C::project, "Project"), "this project"},
        {slashItem("project:active", C::project, "Active"), "active file"},
        {slashItem("project:tabs", C::project, "Tabs"), "open tabs"},
        {slashItem("project:other", C::project, "Other"), "Other"},
        {slashItem("op:1", C::otherProjects, "Shop", QStringLiteral("lib/a.dart"), QStringLiteral("Shop")),
         "Shop · a.dart"},
        {slashItem("op:2", C::pinnedProjects, "Shop", std::nullopt, QStringLiteral("Shop")), "Shop"},
        {slashItem("op:3", C::pinnedProjects, "Label only"), "Label only"},
        {slashItem("recent:1", C::recent, "Recent thing", QStringLiteral("lib/a.dart")), "Recent thing"},
    };
    for (const auto &row : rows)
        EXPECT_EQ(row.item.chipLabel(), QString::fromUtf8(row.chipLabel)) << row.item.id.toStdString();
}

TEST(AiComposerSlashItemTest, MatchesEveryWordSomewhere)
{
    // The query words may be found in different fields: "polish" is in the label, "visual" in the
    // keywords and "look" in the description.
    auto item = slashItem("cmd:polish", C::commands, "Polish UI");
    item.keywords = {"design", "visual"};
    item.description = QStringLiteral("Improve the look");
    EXPECT_TRUE(item.matchesQuery(QString()));
    EXPECT_TRUE(item.matchesQuery(QStringLiteral("   ")));
    // Letter case, outer blanks and the tab between words make no difference, nor does a leading
    // slash as in "/polish look".
    EXPECT_TRUE(item.matchesQuery(QStringLiteral("  POLISH\tvisual ")));
    EXPECT_TRUE(item.matchesQuery(QStringLiteral("/polish look")));
    // Each word has to be found; one hit out of two is not enough.
    EXPECT_FALSE(item.matchesQuery(QStringLiteral("polish nowhere")));
    EXPECT_EQ(item.icon(), QStringLiteral("terminal"));
}

TEST(AiComposerContextChipTest, ExplorerChipsOfOneFileShareTheirKey)
{
    FakeClock clock;
    // Clock is handed the address of a local object, so it has to be uninstalled before the test
    // returns. For that reason no ASSERT, which could return early, belongs between the two
    // install calls.
    Clock::install(&clock);
    clock.setNowMs(1767323045000);
    const QString insert = QStringLiteral("Use `lib/a.dart` as context when responding.");
    // Both chips name the same file at the same frozen time and differ only in the separator.
    // Their ids have to differ so that each chip can be addressed, while the dedupe key, built
    // from the normalised path, has to match.
    const auto first = AiComposerContextChip::fromExplorer(C::files, insert, QStringLiteral("lib\\a.dart"));
    const auto second = AiComposerContextChip::fromExplorer(C::files, insert, QStringLiteral("lib/a.dart"));
    Clock::install(nullptr);
    EXPECT_NE(first.id, second.id);
    // The time in microseconds, or later when an earlier chip of the process
    // already took that microsecond.
    EXPECT_TRUE(first.id.startsWith(QStringLiteral("explorer:lib/a.dart:")));
    // The part after the last colon is the time: 1767323045000 ms times 1000 gives the lower bound
    // in microseconds.
    EXPECT_GE(first.id.section(QLatin1Char(':'), -1).toLongLong(), 1767323045000000);
    EXPECT_EQ(first.dedupeKey(), second.dedupeKey());
    // The first "null" takes the place of a missing project id. The path comes last, with forward
    // slashes.
    EXPECT_EQ(first.dedupeKey(), QStringLiteral("path:files:null:null:lib/a.dart"));
    EXPECT_EQ(first.label, QStringLiteral("a.dart"));
    EXPECT_EQ(first.path, QStringLiteral("lib/a.dart"));
    EXPECT_EQ(first.contextToken(), QStringLiteral("@lib/a.dart"));

    // "lib" arrives without a slash. The label and the token add one to mark a folder, and the
    // display label leaves it off.
    const auto folder = AiComposerContextChip::fromExplorer(C::folders, QStringLiteral("Use all files under `lib/` as context when responding."),
                                                            QStringLiteral("lib"));
    EXPECT_EQ(folder.label, QStringLiteral("lib/"));
    EXPECT_EQ(folder.displayLabel(), QStringLiteral("lib"));
    EXPECT_EQ(folder.contextToken(), QStringLiteral("@lib/"));
    // An empty path is stored as absent. Identity then comes from the slash item id, which decides
    // both the dedupe key and the "/this-project" token.
    const auto project = AiComposerContextChip::fromExplorer(
        C::project, QStringLiteral("Use the full project as context when responding."), QString(),
        QStringLiteral("project:all"));
    EXPECT_EQ(project.label, QStringLiteral("this project"));
    EXPECT_EQ(project.path, std::nullopt);
    EXPECT_EQ(project.dedupeKey(), QStringLiteral("slash:project:all"));
    EXPECT_EQ(project.contextToken(), QStringLiteral("/this-project"));
}

TEST(AiComposerContextChipTest, ChipsFromMenuItemsAndTheirTokens)
{
    // The spaces force the quoted form, and the quotes enclose project and path together, not each
    // part by itself.
    auto item = slashItem("op:1", C::otherProjects, "Shop", QStringLiteral("lib/my file.dart"), QStringLiteral("My Shop"));
    item.projectId = QStringLiteral("p9");
    const auto chip = AiComposerContextChip::fromSlashItem(item);
    // The chip id continues after the item id, so only the prefix can be compared.
    EXPECT_TRUE(chip.id.startsWith(QStringLiteral("op:1:")));
    EXPECT_EQ(chip.label, QStringLiteral("My Shop · my file.dart"));
    EXPECT_EQ(chip.slashItemId, QStringLiteral("op:1"));
    EXPECT_EQ(chip.contextToken(), QStringLiteral("@\"My Shop:lib/my file.dart\""));

    // The braces fill the chip by position: the fifth value is the slash item id, the sixth the
    // path, the seventh the project id and the eighth the project name. Without a path, a file
    // writes @ and its label, and a page its bare label. In row 6, "lib\src/" in Shop becomes
    // "@Shop:lib/src/" but is displayed as "src". A pinned project without a path writes its name
    // after a slash, or else its label. Commands and unlisted project ids give an empty token.
    const struct {
        AiComposerContextChip chip;
        const char *token;
        const char *display;
    } rows[] = {
        {{"1", C::files, "notes.md", {}, {}, {}, {}, {}}, "@notes.md", "notes.md"},
        {{"2", C::recent, "r", {}, {}, QStringLiteral("docs/a b.md"), {}, {}}, "@\"docs/a b.md\"", "a b.md"},
        {{"3", C::pages, "About", {}, {}, QStringLiteral("/about"), {}, {}}, "/about", "about"},
        {{"4", C::pages, "About", {}, {}, {}, {}, {}}, "About", "About"},
        {{"5", C::folders, "", {}, {}, {}, {}, {}}, "", ""},
        {{"6", C::folders, "src", {}, {}, QStringLiteral("lib\\src/"), {}, QStringLiteral("Shop")}, "@Shop:lib/src/", "src"},
        {{"7", C::project, "Tabs", {}, QStringLiteral("project:tabs"), {}, {}, {}}, "/open-tabs", "Tabs"},
        {{"8", C::project, "X", {}, QStringLiteral("project:x"), {}, {}, {}}, "", "X"},
        {{"9", C::pinnedProjects, "Pinned", {}, {}, {}, {}, QStringLiteral("Shop")}, "/Shop", "Pinned"},
        {{"10", C::pinnedProjects, "Pinned", {}, {}, {}, {}, {}}, "Pinned", "Pinned"},
        {{"11", C::commands, "polish", {}, {}, {}, {}, {}}, "", "polish"},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(row.chip.contextToken(), QString::fromUtf8(row.token)) << row.chip.id.toStdString();
        EXPECT_EQ(row.chip.displayLabel(), QString::fromUtf8(row.display)) << row.chip.id.toStdString();
    }
    const AiComposerContextChip labelOnly{"x", C::commands, "polish", {}, {}, {}, {}, {}};
    // With neither a path nor a slash item id, category and label are all that is left to identify
    // the chip.
    EXPECT_EQ(labelOnly.dedupeKey(), QStringLiteral("label:commands:polish"));
    const AiComposerContextChip withProject{"y", C::otherProjects, "l", {}, {}, QStringLiteral("a\\b"), QStringLiteral("p1"), {}};
    EXPECT_EQ(withProject.dedupeKey(), QStringLiteral("path:otherProjects:p1:null:a/b"));
    EXPECT_EQ(withProject.icon(), QStringLiteral("folder_special"));
}

TEST(AiComposerMentionFormatterTest, WritesTokens)
{
    EXPECT_EQ(AiComposerMentionFormatter::atTokenFor(QStringLiteral("lib/a.dart")), QStringLiteral("@lib/a.dart"));
    EXPECT_EQ(AiComposerMentionFormatter::atTokenFor(QStringLiteral("my file.txt")), QStringLiteral("@\"my file.txt\""));
    // A body that already starts with a slash gets no further one, so "//about" stays as it is.
    EXPECT_EQ(AiComposerMentionFormatter::slashTokenFor(QStringLiteral("//about")), QStringLiteral("//about"));
    EXPECT_EQ(AiComposerMentionFormatter::slashTokenFor(QStringLiteral("about us")), QStringLiteral("/\"about us\""));
    // A blank second argument adds no prefix to the token, and the backslash becomes a forward
    // slash.
    EXPECT_EQ(AiComposerContextInjection::atAlias(QStringLiteral("lib\\a.dart"), QStringLiteral("  ")),
              QStringLiteral("@lib/a.dart"));
}

TEST(AiSkillRecordsTest, KindsAndSettings)
{
    // Several words lead to the same kind after trimming and ignoring case. Unknown and blank text
    // give no kind instead of a default one.
    const struct {
        const char *text;
        std::optional<AiCustomSkillKind> kind;
    } kinds[] = {{" Branding ", AiCustomSkillKind::design}, {"UX", AiCustomSkillKind::design},
                 {"MVC", AiCustomSkillKind::structure}, {"folders", AiCustomSkillKind::structure},
                 {"colour", std::nullopt}, {"  ", std::nullopt}};
    for (const auto &row : kinds)
        EXPECT_EQ(AiCustomSkillKindX::tryParse(QString::fromLatin1(row.text)), row.kind) << row.text;
    EXPECT_EQ(AiCustomSkillKindX::label(AiCustomSkillKind::structure), QStringLiteral("Structure"));

    // Only a real boolean changes the flag: the text "false" is ignored and the default true
    // stays. Ids are trimmed, and the blank one and the number 3 are dropped, but the repeated
    // "user:a" is kept, so callers cannot rely on distinct ids.
    const auto textFalse = AiProjectSkillSettings::fromStorage(
        QVariantMap{{"orvaneSkillEnabled", QStringLiteral("false")},
                    {"enabledCustomSkillIds", QVariantList{" user:a ", "", 3, "user:a"}}});
    EXPECT_TRUE(textFalse.orvaneSkillEnabled);
    EXPECT_EQ(textFalse.enabledCustomSkillIds, (QStringList{"user:a", "user:a"}));
    EXPECT_FALSE(AiProjectSkillSettings::fromStorage(QVariantMap{{"orvaneSkillEnabled", false}}).orvaneSkillEnabled);
    EXPECT_EQ(AiProjectSkillSettings::fromStorage(QStringLiteral("x")), AiProjectSkillSettings{});
    // The flag is false here because true is the default and would hide a flag lost in the round
    // trip.
    const AiProjectSkillSettings settings{false, {"user:b"}};
    EXPECT_EQ(AiProjectSkillSettings::fromStorage(settings.toMap()), settings);
}

TEST(OrvaneStackMetaModelTest, StableJsonKeepsItsKeyOrder)
{
    OrvaneStackMetaModel meta{"web_premium", "web", "web check", QStringLiteral("next")};
    EXPECT_EQ(meta.toStableJson().dump(),
              R"({"projectTypeId":"web_premium","stack":"web","verifyCommand":"web check","webFlavor":"next"})");
    // An unset webFlavor removes its key; no null is written.
    meta.webFlavor.reset();
    EXPECT_EQ(meta.toJson().dump(), R"({"projectTypeId":"web_premium","stack":"web","verifyCommand":"web check"})");
}

TEST(AnalyzerDiagnosticModelTest, ReadsAnalyzerLines)
{
    // The first two bullets separate severity, location and message, and later ones stay in the
    // message. The location is split only when it ends in two numbers: "C:/p/lib/a.dart:3:1" keeps
    // its drive colon, and "lib/a.dart:x:2" stays whole with zeros for line and column. A line
    // number too big for an integer reads as 0 while column 2 is kept. With fewer than three
    // parts, the whole trimmed line becomes an info message.
    const struct {
        const char *line;
        AnalyzerDiagnosticModel diagnostic;
    } rows[] = {
        {"  error • lib/main.dart:12:5 • Undefined name 'x' • undefined_identifier",
         {"lib/main.dart", 12, 5, "Undefined name 'x' • undefined_identifier", "error"}},
        {"WARNING • C:/p/lib/a.dart:3:1 • Unused import", {"C:/p/lib/a.dart", 3, 1, "Unused import", "warning"}},
        {"info • lib/a.dart • No numbers here", {"lib/a.dart", 0, 0, "No numbers here", "info"}},
        {"error • lib/a.dart:x:2 • Bad", {"lib/a.dart:x:2", 0, 0, "Bad", "error"}},
        {"error • lib/a.dart:99999999999999999999:2 • Huge", {"lib/a.dart", 0, 2, "Huge", "error"}},
        {"  just one • separator  ", {"", 0, 0, "just one • separator", "info"}},
        {"", {"", 0, 0, "", "info"}},
    };
    for (const auto &row : rows)
        EXPECT_EQ(AnalyzerDiagnosticModel::fromAnalyzeLine(QString::fromUtf8(row.line)), row.diagnostic) << row.line;
    EXPECT_TRUE(AnalyzerDiagnosticModel::fromAnalyzeLine(QString::fromUtf8("error • a:1:1 • m")).isError());
    EXPECT_TRUE(AnalyzerDiagnosticModel::fromAnalyzeLine(QString::fromUtf8("warning • a:1:1 • m")).isWarning());
}

TEST(AiReferenceLookupResultTest, HintsAndTodos)
{
    AiReferenceLookupResult result;
    EXPECT_TRUE(result.isEmpty());
    result.mentions = {{"riverpod"}, {"bloc"}, {"riverpod"}};
    // The second list of a finding holds pattern lines, the third dependencies and the last terms
    // to search for, as the expected texts show.
    result.findings = {
        {"repo-a", {"line 1", "line 2", "line 3"}, {"dep-a", "dep-b"}, {}, {}},
        {"repo-b", {"only line"}, {}, {}, {}},
        {"repo-c", {}, {}, {}, {"Provider", "watch"}},
        {"repo-d", {}, {"dep-d"}, {}, {}},
        {"repo-e", {}, {}, {}, {}},
    };
    EXPECT_EQ(result.acceptanceHints(),
              (QStringList{"Mirror verified reference pattern from repo-a: dep-a; dep-b; line 1",
                           "Mirror verified reference pattern from repo-b: only line",
                           "Mirror verified reference pattern from repo-d: dep-d"}));
    EXPECT_EQ(result.preferredTodos(),
              (QStringList{"Mirror verified pattern from repo-a: dep-a", "Mirror verified pattern from repo-b",
                           "Verify reference: search repo-c for Provider, watch"}));
    result.needsClarification = true;
    EXPECT_EQ(result.preferredTodos(), (QStringList{"Confirm which pattern to mirror from riverpod, bloc"}));
}
