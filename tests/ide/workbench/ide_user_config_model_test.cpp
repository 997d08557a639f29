/*
 * Tests how IdeUserConfigModel is read from a stored QVariantMap and written back. Reading repairs
 * what it can field by field, so an unknown name or a height that is not a number gives the
 * default, while a theme or a list of the wrong kind throws. Writing stores the layout order
 * together with the older side-panel form, and the written map must read back as an equal model.
 */
#include "app/ide/workbench/ide_user_config_model.h"

#include <gtest/gtest.h>

using namespace orvane;

namespace {
using Zone = IdeLayoutZoneId;
using Panel = IdeSidePanelId;
} // namespace

TEST(IdeUserConfigModelTest, ReadsLayoutsFromEitherFormAndFallsBackPerField)
{
    struct Case {
        const char *name;
        QVariantMap stored;
        QList<Zone> layout;
    };
    // Repeated and unknown ids are dropped, then missing zones are added in the default order
    // explorer, editor, ai. So "ai", "ai", "terminal" keeps one ai and gains explorer and editor.
    // The older form names only the two panels, and the editor goes between them.
    const Case cases[] = {
        {"older side-panel form", {{"sidePanelOrder", QVariantList{"ai", "explorer"}}}, {Zone::ai, Zone::editor, Zone::explorer}},
        {"only the editor", {{"layoutOrder", QVariantList{"editor"}}}, {Zone::editor, Zone::explorer, Zone::ai}},
        {"repeats and unknown ids", {{"layoutOrder", QVariantList{"ai", "ai", "terminal"}}}, {Zone::ai, Zone::explorer, Zone::editor}},
        // The older form is completed to both panels before it is read.
        {"null layout reads the older form", {{"layoutOrder", QVariant()}, {"sidePanelOrder", QVariantList{"ai"}}},
         {Zone::ai, Zone::editor, Zone::explorer}},
        {"nothing stored", {}, {Zone::explorer, Zone::editor, Zone::ai}},
    };
    for (const Case &c : cases) {
        // The rows share one check, so the name tells which of them failed.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IdeUserConfigModel::fromMap(c.stored).layoutOrder, c.layout);
    }

    const IdeUserConfigModel model = IdeUserConfigModel::fromMap({{"codeEditorThemeId", "tokyo_night"},
                                                                  {"cloudAutoSaveEnabled", "false"},
                                                                  {"bottomPanelHeight", " 312.5 "},
                                                                  {"previewConsoleHeight", "tall"},
                                                                  {"workbenchSurface", "ide"}});
    EXPECT_EQ(model.codeEditorThemeId, CodeEditorThemeId::tokyoNight);
    EXPECT_TRUE(model.cloudAutoSaveEnabled); // only a boolean counts
    // Spaces around the number are ignored. "tall" cannot be read as a number, so the height below
    // it is the default 200.
    EXPECT_EQ(model.bottomPanelHeight, 312.5);
    EXPECT_EQ(model.previewConsoleHeight, 200);
    EXPECT_EQ(model.workbenchSurface, WorkbenchSurface::dev);
    // A string that names no known theme falls back to the default, unlike the number 4 below,
    // which throws.
    EXPECT_EQ(IdeUserConfigModel::fromMap({{"codeEditorThemeId", "Dracula"}}).codeEditorThemeId,
              CodeEditorThemeId::orvane);

    // A theme or a list of a kind that cannot be read fails the whole load.
    EXPECT_THROW(IdeUserConfigModel::fromMap({{"codeEditorThemeId", 4}}), std::exception);
    EXPECT_THROW(IdeUserConfigModel::fromMap({{"layoutOrder", "ai,editor"}}), std::exception);
}

TEST(IdeUserConfigModelTest, WritesAllSevenKeysWithTheDerivedSidePanelOrder)
{
    struct Case {
        QList<Zone> layout;
        QList<Panel> panels;
    };
    const Case cases[] = {
        {{Zone::ai, Zone::editor, Zone::explorer}, {Panel::ai, Panel::explorer}},
        {{Zone::explorer, Zone::ai, Zone::editor}, {Panel::ai, Panel::ai}},
        {{Zone::editor, Zone::explorer, Zone::ai}, {Panel::explorer, Panel::ai}},
    };
    for (const Case &c : cases) {
        IdeUserConfigModel model;
        model.layoutOrder = c.layout;
        EXPECT_EQ(model.sidePanelOrder(), c.panels);
    }
    IdeUserConfigModel model;
    // Neither this order nor the theme is the default, so the comparison at the end would fail if
    // reading ignored the stored values.
    model.layoutOrder = {Zone::ai, Zone::editor, Zone::explorer};
    model.codeEditorThemeId = CodeEditorThemeId::githubLight;
    const QVariantMap stored = model.toMap();
    EXPECT_EQ(stored.size(), 7);
    EXPECT_EQ(stored.value("sidePanelOrder").toStringList(), (QStringList{"ai", "explorer"}));
    EXPECT_EQ(stored.value("layoutOrder").toStringList(), (QStringList{"ai", "editor", "explorer"}));
    EXPECT_EQ(stored.value("codeEditorThemeId").toString(), "github_light");
    EXPECT_EQ(stored.value("workbenchSurface").toString(), "design");
    EXPECT_EQ(IdeUserConfigModel::fromMap(stored), model);
}
