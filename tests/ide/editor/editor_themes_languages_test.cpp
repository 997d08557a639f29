/*
 * Checks the editor's palettes, the language chosen for a path, and the warm-up that prepares
 * themes ahead of use. The palettes are the reference throughout: the theme mapper turns each into
 * a map of named classes, and the warm-up's cache must hold exactly what the mapper builds. The
 * bootstrap, the warm-up and the host hooks are state shared by the whole process, so the warm-up
 * tests use a fixture that resets them before and after. Each of those tests sets its initializer
 * before it calls warmup.
 */
#include "app/ide/editor/code_editor_themes.h"
#include "app/ide/editor/ruruv_editor_language_mapper.h"
#include "app/ide/editor/ruruv_editor_theme_mapper.h"
#include "app/ide/editor/scrivet_editor_warmup_helper.h"
#include "app/ui/orvane_font_service.h"
#include "scrivet/core/scrivet_host.h"
#include "scrivet/native/scrivet_bootstrap_helper.h"
#include "tests/fixtures/task_runner.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

TEST(EditorThemePalettes, ElevenInIdOrderAndUnknownIdsReadAsOrvane)
{
    const auto &all = CodeEditorThemes::all();
    // An id doubles as the index into the list, so a palette inserted in the middle, or an id
    // moved without its palette, fails here.
    for (int i = 0; i < CodeEditorThemes::count; ++i)
        EXPECT_EQ(int(all.at(i).id), i);
    EXPECT_STREQ(CodeEditorThemes::byId(CodeEditorThemeId::nord).displayName, "Frost");
    EXPECT_EQ(CodeEditorThemes::byId(CodeEditorThemeId::githubLight).background, 0xFFFFFFFFu);
    EXPECT_EQ(CodeEditorThemes::byId(CodeEditorThemeId::solarizedDark).diffRemoved, 0xFFDC322Fu);
    // The top byte is the alpha: 0x99 is 153 of 255, so this colour is 60% opaque, unlike the 0xFF
    // ones above.
    EXPECT_EQ(CodeEditorThemes::byId(CodeEditorThemeId::orvane).lineNumber, 0x99D5D2D0u);
    // Compares addresses, not values: an id outside the list must yield the first entry itself,
    // not a copy of it.
    EXPECT_EQ(&CodeEditorThemes::byId(CodeEditorThemeId(42)), &all.front());
}

TEST(EditorThemePalettes, EveryThemeMapHasRootOnTheBackgroundAnd35Classes)
{
    for (const CodeEditorThemePalette &palette : CodeEditorThemes::all()) {
        const HighlightTheme theme = RuruvEditorThemeMapper::buildEditorTheme(palette);
        // 35 classes plus "root" make 36. Stopping at the first wrong size names the palette
        // before the lookups below, where a missing key would read as an empty style.
        ASSERT_EQ(theme.size(), 36) << palette.displayName;
        EXPECT_EQ(theme.value("root").background, QColor::fromRgba(palette.background)) << palette.displayName;
        EXPECT_EQ(theme.value("root").color, QColor::fromRgba(palette.text));
        EXPECT_EQ(theme.value("title.class.inherited").color, QColor::fromRgba(palette.className));
        EXPECT_EQ(theme.value("selector-id").color, QColor::fromRgba(palette.function));
        EXPECT_EQ(theme.value("operator").color, QColor::fromRgba(palette.operator_));
        EXPECT_EQ(theme.value("doctag").color, QColor::fromRgba(palette.comment));
        EXPECT_FALSE(theme.value("keyword").background.has_value());
    }
    const CodeFieldTextStyle style =
        RuruvEditorThemeMapper::buildTextStyle(CodeEditorThemes::byId(CodeEditorThemeId::dracula));
    EXPECT_EQ(style.fontFamily, QStringLiteral("JetBrains Mono"));
    EXPECT_EQ(style.fontSize, 13);
    EXPECT_EQ(style.height, 1.65);
    EXPECT_EQ(style.color, QColor::fromRgba(0xFFF8F8F2));
}

TEST(EditorLanguageMapper, ExtensionsPickGrammarIdAndMarkup)
{
    // A null grammar means that the path has no highlighting mode. The language id and the markup
    // flag are still checked then, as for the svg, which has the id "xml" but no grammar.
    struct Case {
        const char *path;
        std::shared_ptr<const HighlightGrammar> grammar;
        const char *languageId;
        bool markup;
    };
    // Beyond the plain extensions, the paths cover upper case, a backslash as separator, a leading
    // dot, no dot, a trailing dot and a prefix before an absolute path. App.tsx shows that grammar
    // and id are separate choices: the typescript grammar goes with the id "typescriptreact".
    const Case cases[] = {
        {"lib/src/app.dart", HighlightGrammar::dart(), "dart", false},
        {"web/INDEX.HTML", HighlightGrammar::xml(), "html", true},
        {"assets\\logo.svg", nullptr, "xml", true},
        {".gitignore", nullptr, "plaintext", false},
        {"Makefile", nullptr, "plaintext", false},
        {"notes.", nullptr, "plaintext", false},
        {"src/App.tsx", HighlightGrammar::typescript(), "typescriptreact", false},
        {"a.cjs", HighlightGrammar::javascript(), "javascript", false},
        {"styles/site.scss", HighlightGrammar::css(), "scss", false},
        {"pubspec.yml", HighlightGrammar::yaml(), "yaml", false},
        {"docs/README.markdown", nullptr, "markdown", true},
        {"@external:/home/me/.config/tool/settings.json", HighlightGrammar::json(), "json", false},
        // A dot in a folder name is not the file's extension.
        {"my.app/LICENSE", nullptr, "plaintext", false},
    };
    for (const Case &c : cases) {
        const RuruvEditorLanguageDescriptor d = RuruvEditorLanguageMapper::forRelativePath(QString::fromUtf8(c.path));
        // Shared pointers compare by address, so this also requires HighlightGrammar to hand out
        // the same object on each call.
        EXPECT_EQ(d.mode, c.grammar) << c.path;
        EXPECT_EQ(d.languageId, QString::fromUtf8(c.languageId)) << c.path;
        EXPECT_EQ(d.isMarkup, c.markup) << c.path;
    }
}

class EditorWarmupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ScrivetBootstrapHelper::resetForTest();
        ScrivetEditorWarmupHelper::resetForTest();
        m_savedHooks = ScrivetHost::hooks();
        // A copy of the installed hooks with only crash reporting and logging replaced; the others
        // keep working as before.
        ScrivetHost::Hooks quiet = m_savedHooks;
        quiet.reportCrash = [this](QString code, QString, QString, QString) -> QCoro::Task<void> {
            m_crashCodes << code;
            co_return;
        };
        quiet.log = [](const QString &) {};
        ScrivetHost::install(quiet);
    }
    void TearDown() override
    {
        // The replacement hook captures this fixture, so it has to be uninstalled before the
        // fixture is destroyed.
        ScrivetHost::install(m_savedHooks);
        ScrivetBootstrapHelper::resetForTest();
        ScrivetEditorWarmupHelper::resetForTest();
    }

    ScrivetHost::Hooks m_savedHooks;
    QStringList m_crashCodes;
};

TEST_F(EditorWarmupTest, TwoCallersShareOneWarmUpThatFillsEveryPalette)
{
    int inits = 0;
    ScrivetBootstrapHelper::setInitializerForTest([&inits]() -> QCoro::Task<void> {
        ++inits;
        co_return;
    });
    const QFuture<void> first = ScrivetEditorWarmupHelper::warmup();
    // Asked for before the event loop has been pumped by this test, so the second call meets a
    // warm-up that was only just started and must join it.
    const QFuture<void> second = ScrivetEditorWarmupHelper::warmup();
    EXPECT_EQ(ScrivetEditorWarmupHelper::startedCount(), 1);
    ASSERT_TRUE(pumpUntil([&] { return first.isFinished() && second.isFinished(); }, 10000));
    EXPECT_EQ(inits, 1);
    // The code font ships as a system package; the warm-up has loaded it.
    EXPECT_TRUE(OrvaneFontService::instance().isAvailable(RuruvEditorThemeMapper::fontFamily));
    for (const CodeEditorThemePalette &palette : CodeEditorThemes::all()) {
        const std::optional<HighlightTheme> theme = ScrivetEditorWarmupHelper::editorThemeIfCached(palette.id);
        ASSERT_TRUE(theme) << palette.displayName;
        EXPECT_EQ(*theme, RuruvEditorThemeMapper::buildEditorTheme(palette));
        EXPECT_EQ(ScrivetEditorWarmupHelper::textStyleIfCached(palette.id)->color, QColor::fromRgba(palette.text));
    }
}

TEST_F(EditorWarmupTest, WithoutTheNativeLibraryNothingIsPreparedAndTheMapperBuilds)
{
    ScrivetBootstrapHelper::setInitializerForTest([]() -> QCoro::Task<void> {
        // The co_return after the throw is never reached, but it makes the lambda a coroutine. The
        // exception is therefore kept in the returned task and surfaces when that is awaited, not
        // at the call.
        throw std::runtime_error("no library");
        co_return;
    });
    const QFuture<void> done = ScrivetEditorWarmupHelper::warmup();
    // A failed start must still finish the future, or whoever waits for the warm-up would hang.
    ASSERT_TRUE(pumpUntil([&] { return done.isFinished(); }, 10000));
    EXPECT_FALSE(ScrivetEditorWarmupHelper::editorThemeIfCached(CodeEditorThemeId::nord));
    const CodeEditorThemePalette &nord = CodeEditorThemes::byId(CodeEditorThemeId::nord);
    // With nothing cached, editorTheme has to build the theme from the palette, so colours do not
    // depend on the warm-up.
    EXPECT_EQ(RuruvEditorThemeMapper::editorTheme(nord).value("root").background, QColor::fromRgba(nord.background));
}
