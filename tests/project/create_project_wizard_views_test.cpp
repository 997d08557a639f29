/*
 * Checks the widgets of the create-project wizard one by one, then assembled in CreateProjectView.
 * Most expected labels, chips and tiles are taken from ProjectType, so they follow its data. A
 * click on a stack tile reports the type's id through a callback; in the full view that id then
 * sets the selected tile and the heading of the detail panel. Animations run on the fake clock,
 * which lets a test look at a size halfway through a change and again at its end.
 */
#include "app/project/create_project_icon_picker.h"
#include "app/project/create_project_stack_detail_panel.h"
#include "app/project/create_project_stack_icon_grid.h"
#include "app/project/create_project_step_rail_widget.h"
#include "app/project/create_project_view.h"
#include "app/project/create_project_wizard_glyphs.h"
#include "app/platform/project_type.h"
#include "app/ui/orvane_icons.h"
#include "app/ui/orvane_button.h"

#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/render_if_asked.h"
#include "tests/fixtures/scoped_env.h"

#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace orvane {
namespace {

// Returns the first type in creation order that is marked as coming soon. If there is none, the
// result is a default type, which the grid test recognises by its empty id.
const ProjectType &comingSoonType()
{
    for (const ProjectType &type : ProjectType::createProjectOrder()) {
        if (type.comingSoon)
            return type;
    }
    // Static because the function returns a reference, which has to stay valid after the call.
    static const ProjectType none;
    return none;
}

class CreateProjectWizardViewsTest : public ::testing::Test {
protected:
    test::FakeClock clock;
};

// Web types carry a prefix in front of their label, other types show the label alone; the panel's
// heading follows the same rule.
TEST_F(CreateProjectWizardViewsTest, WizardTitleNamesWebTypes)
{
    const ProjectType &app = ProjectType::fromId(QStringLiteral("flutter_app"));
    const ProjectType &web = ProjectType::fromId(QStringLiteral("web_basic"));
    EXPECT_EQ(createProjectWizardTitle(app), app.label);
    EXPECT_EQ(createProjectWizardTitle(web), QStringLiteral("Web \u00B7 ") + web.label);

    CreateProjectStackDetailPanel panel(web);
    EXPECT_EQ(panel.headingLabel()->text(), QStringLiteral("Web \u00B7 ") + web.label);
    EXPECT_EQ(panel.titleLabel()->text(), QStringLiteral("About this stack"));
    EXPECT_EQ(panel.subtitleLabel()->text(), QStringLiteral("What you get with this experience"));
    const QList<CreateProjectMetaChip *> chips = panel.chips();
    // The Firebase chip comes first and adds one to the count, so the platform chip at index 0 of
    // the type sits at index 1 here.
    ASSERT_EQ(chips.size(), web.platformChips.size() + 1);
    EXPECT_EQ(chips.first()->label(), QStringLiteral("No Firebase"));
    EXPECT_EQ(chips.at(1)->label(), web.platformChips.first());
    EXPECT_FALSE(panel.noteLabel());

    // The same panel is refilled for another type. Its chips are asked for again, as the list
    // taken above belongs to the previous type.
    panel.setType(app);
    ASSERT_FALSE(panel.chips().isEmpty());
    EXPECT_EQ(panel.chips().first()->label(), QStringLiteral("Firebase optional"));
    EXPECT_EQ(panel.headingLabel()->text(), app.label);
}

TEST_F(CreateProjectWizardViewsTest, EveryStackTileIconHasAGlyphInTheCarriedIconFont)
{
    const QFontMetricsF metrics(OrvaneIcons::font(24));
    for (const ProjectType &type : ProjectType::createProjectOrder()) {
        SCOPED_TRACE(type.id.toStdString());
        // Zero stands for a type without an icon, for which the font check below would say nothing
        // useful.
        ASSERT_NE(type.icon, char32_t(0));
        // The icon is first mapped to the glyph the wizard draws, and that one must be in the
        // font. The UCS-4 lookup also handles code points that need more than one UTF-16 unit.
        EXPECT_TRUE(metrics.inFontUcs4(uint(createProjectCarriedGlyph(type.icon))));
    }
}

// The rail has two steps and starts on the second, so a finished and an active step can be seen at
// once; going back to the first then gives an upcoming one.
TEST_F(CreateProjectWizardViewsTest, StepRailShowsCompletedActiveAndUpcomingSteps)
{
    CreateProjectStepRailWidget rail({QStringLiteral("Details"), QStringLiteral("Setup")}, 1);
    rail.resize(600, rail.sizeHint().height());
    EXPECT_TRUE(rail.isWide());
    // The first argument is the step and the second the current index: step 0 is complete while
    // step 1 is current.
    EXPECT_EQ(CreateProjectStepRailWidget::nodeState(0, 1), CreateProjectStepNodeState::complete);
    EXPECT_EQ(CreateProjectStepRailWidget::nodeState(1, 1), CreateProjectStepNodeState::active);
    EXPECT_EQ(CreateProjectStepRailWidget::dotLabel(0, 1), QString()); // a check mark
    // The active dot measures 36 and the other one 32; the two swap sizes when the current step
    // changes.
    EXPECT_EQ(rail.dotDiameterAt(1), 36);
    EXPECT_EQ(rail.dotDiameterAt(0), 32);
    EXPECT_TRUE(CreateProjectStepRailWidget::connectorHighlighted(1, 1));
    EXPECT_FALSE(CreateProjectStepRailWidget::connectorHighlighted(1, 0));

    rail.setCurrentIndex(0);
    // Numbers shown to the user start at one, so the step at index 1 reads 2.
    EXPECT_EQ(CreateProjectStepRailWidget::dotLabel(1, 0), QStringLiteral("2"));
    EXPECT_EQ(CreateProjectStepRailWidget::nodeState(1, 0), CreateProjectStepNodeState::upcoming);
    // The sizes change over 240 ms.
    clock.advance(120);
    // Halfway through, the test asks just for a size between the two ends, which leaves the easing
    // curve free to change.
    EXPECT_GT(rail.dotDiameterAt(0), 32);
    EXPECT_LT(rail.dotDiameterAt(0), 36);
    clock.advance(120);
    EXPECT_EQ(rail.dotDiameterAt(0), 36);
    EXPECT_EQ(rail.dotDiameterAt(1), 32);
    test::renderIfAsked(&rail, QStringLiteral("step_rail_wide"));

    rail.resize(519, rail.height());
    EXPECT_FALSE(rail.isWide());
    // The index lies past the last of two steps; the title falls back to the last one instead of
    // reading beyond the list.
    rail.setCurrentIndex(5);
    EXPECT_EQ(rail.compactTitle(), QStringLiteral("Setup"));
    clock.advance(240);
}

TEST_F(CreateProjectWizardViewsTest, TilesFitThreeToARowWithinTheirBounds)
{
    struct Case {
        double width;
        int side;
    };
    // At 180 three tiles of 56 take 168 and leave 12 for the gaps. A width of 400 stops at 64, and
    // 100 stops at 52 although three such tiles need 156: the lower bound wins over fitting the
    // row.
    for (const Case c : {Case{100, 52}, Case{180, 56}, Case{400, 64}})
        EXPECT_EQ(CreateProjectStackGroup::tileSideFor(c.width), c.side) << c.width;

    QList<ProjectType> flutter;
    QList<ProjectType> web;
    // Splits the types into the two groups while keeping the creation order within each.
    for (const ProjectType &type : ProjectType::createProjectOrder())
        (type.isFlutter ? flutter : web).append(type);
    QStringList picked;
    CreateProjectStackIconGrid grid(flutter, web, QStringLiteral("flutter_app"),
                                    [&picked](const QString &id) { picked.append(id); });
    grid.resize(220, 400);
    grid.show();
    // Lets the layout settle, since the widths read below are not final before that.
    QApplication::processEvents();
    CreateProjectStackOptionTile *app = grid.tileFor(QStringLiteral("flutter_app"));
    ASSERT_TRUE(app);
    // Taken from the tile's parent and not from the grid's 220, because the space that counts is
    // what the group leaves for its tiles.
    const int inner = app->parentWidget()->width();
    EXPECT_EQ(app->width(), CreateProjectStackGroup::tileSideFor(inner));
    EXPECT_TRUE(app->isSelected());
    EXPECT_EQ(grid.flutterGroup()->captionLabel()->text(), QStringLiteral("FLUTTER"));
    EXPECT_EQ(grid.webGroup()->captionLabel()->text(), QStringLiteral("WEB"));

    CreateProjectStackOptionTile *basic = grid.tileFor(QStringLiteral("web_basic"));
    QTest::mouseClick(basic, Qt::LeftButton);
    EXPECT_EQ(picked, QStringList{QStringLiteral("web_basic")});

    // A coming-soon type is never selected, takes no tap and no hover.
    const ProjectType &soon = comingSoonType();
    ASSERT_FALSE(soon.id.isEmpty());
    CreateProjectStackOptionTile *soonTile = grid.tileFor(soon.id);
    // Asks for a type that cannot be selected. No tile may end up selected, not even the one for
    // flutter_app that was selected before.
    grid.setSelectedTypeId(soon.id);
    for (CreateProjectStackGroup *group : {grid.flutterGroup(), grid.webGroup()}) {
        for (CreateProjectStackOptionTile *tile : group->tiles())
            EXPECT_FALSE(tile->isSelected()) << tile->type().id.toStdString();
    }
    QTest::mouseClick(soonTile, Qt::LeftButton);
    EXPECT_EQ(picked.size(), 1);
    // The event is built by hand and sent straight to the tile, so the result does not depend on
    // where the real pointer is.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(soonTile, &enter);
    EXPECT_FALSE(soonTile->isHovered());
    // The same event does set the hover on an available tile, which shows that the coming-soon
    // tile ignored a working event.
    QApplication::sendEvent(basic, &enter);
    EXPECT_TRUE(basic->isHovered());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(basic, &leave);
    EXPECT_FALSE(basic->isHovered());
    EXPECT_EQ(soonTile->cursor().shape(), Qt::ForbiddenCursor);
    test::renderIfAsked(&grid, QStringLiteral("stack_grid"));
    clock.advance(500);
}

TEST_F(CreateProjectWizardViewsTest, ComingSoonPanelAndBareSections)
{
    const ProjectType &soon = comingSoonType();
    CreateProjectStackDetailPanel panel(soon);
    ASSERT_TRUE(panel.noteLabel());
    EXPECT_EQ(panel.noteLabel()->text(), CreateProjectStackDetailPanel::unavailableNote);
    // Compared with a panel for an available type rather than with a fixed colour, so a theme
    // change does not break the test. That second panel is a temporary and lives until the
    // comparison is done.
    EXPECT_NE(panel.headingLabel()->palette().color(QPalette::WindowText),
              CreateProjectStackDetailPanel(ProjectType::fromId(QStringLiteral("web_basic")))
                  .headingLabel()
                  ->palette()
                  .color(QPalette::WindowText));

    ProjectTypeDetailSection bare;
    bare.title = QStringLiteral("Only a title");
    // An empty body must give no label at all, rather than an empty one that takes up room.
    bare.body = QString();
    ProjectTypeDetailSection note;
    note.title = QStringLiteral("Heads up");
    // Holds tags on purpose: with the plain text format checked below they appear as typed and are
    // not applied as formatting.
    note.body = QStringLiteral("<b>x</b>");
    note.items = {QStringLiteral("one"), QStringLiteral("two")};
    note.isCaution = true;
    ProjectTypeDetailSections sections({bare, note});
    ASSERT_EQ(sections.blocks().size(), 2);
    EXPECT_FALSE(sections.blocks()[0]->bodyLabel());
    EXPECT_TRUE(sections.blocks()[0]->bulletLabels().isEmpty());
    // The icon is looked up by object name and belongs to sections with isCaution set; this one
    // has none.
    EXPECT_FALSE(sections.blocks()[0]->findChild<QLabel *>(QStringLiteral("noteIcon")));
    ASSERT_TRUE(sections.blocks()[1]->bodyLabel());
    EXPECT_EQ(sections.blocks()[1]->bodyLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(sections.blocks()[1]->bulletLabels().size(), 2);
    EXPECT_TRUE(sections.blocks()[1]->findChild<QLabel *>(QStringLiteral("noteIcon")));
}

// Both callbacks merely count, so the picker's image changes here through setIconPath alone.
TEST_F(CreateProjectWizardViewsTest, IconPickerShowsTheImageOrThePlaceholder)
{
    QTemporaryDir dir;
    int picks = 0;
    int removes = 0;
    CreateProjectIconPicker picker([&picks] { ++picks; }, [&removes] { ++removes; });
    picker.show();
    EXPECT_EQ(picker.pickButton()->text(), QStringLiteral("Upload icon"));
    EXPECT_TRUE(picker.removeButton()->isHidden());
    // Without a path there is no placeholder: it stands for a chosen file that cannot be shown,
    // not for an empty choice.
    EXPECT_FALSE(picker.showsPlaceholder());
    QTest::mouseClick(picker.tile(), Qt::LeftButton);
    EXPECT_EQ(picks, 1);

    const QString wide = dir.filePath(QStringLiteral("wide.png"));
    QImage source(400, 200, QImage::Format_ARGB32);
    source.fill(Qt::red);
    ASSERT_TRUE(source.save(wide));
    picker.setIconPath(wide);
    // A 400 by 200 source ends up as a square of 144, so the image is fitted to the tile whatever
    // its proportions.
    EXPECT_EQ(picker.image().size(), QSize(144, 144));
    EXPECT_FALSE(picker.showsPlaceholder());
    EXPECT_EQ(picker.pickButton()->text(), QStringLiteral("Change"));

    const QString corrupt = dir.filePath(QStringLiteral("corrupt.png"));
    ASSERT_TRUE(test::writeTestFile(corrupt, "not an image"));
    // A path that is missing or unreadable still counts as a choice. The buttons therefore keep
    // offering to change or remove it, so the user can get out of that state.
    for (const QString &path : {dir.filePath(QStringLiteral("missing.png")), corrupt}) {
        picker.setIconPath(path);
        EXPECT_TRUE(picker.showsPlaceholder()) << path.toStdString();
        EXPECT_EQ(picker.pickButton()->text(), QStringLiteral("Change"));
        EXPECT_FALSE(picker.removeButton()->isHidden());
    }
    QTest::mouseClick(picker.removeButton(), Qt::LeftButton);
    EXPECT_EQ(removes, 1);
    clock.advance(500);
}

TEST_F(CreateProjectWizardViewsTest, CreateScreenComposesTheWizardViews)
{
    // The callbacks stay empty, which is enough because this test never starts a creation.
    CreateProjectView::Deps deps;
    CreateProjectView view(deps);
    view.resize(1000, 720);
    view.show();
    QApplication::processEvents();
    ASSERT_TRUE(view.stepRail());
    EXPECT_EQ(view.stepRail()->titles(), (QStringList{QStringLiteral("Details"), QStringLiteral("Setup")}));
    EXPECT_EQ(view.stepRail()->currentIndex(), 0);
    EXPECT_EQ(view.stackPanel()->headingLabel()->text(), ProjectType::fromId(QStringLiteral("flutter_app")).label);
    // One click has to reach three places: the view's selected id, the marks on both tiles and the
    // heading of the panel.
    QTest::mouseClick(view.stackGrid()->tileFor(QStringLiteral("web_basic")), Qt::LeftButton);
    EXPECT_EQ(view.selectedTypeId(), QStringLiteral("web_basic"));
    EXPECT_TRUE(view.stackGrid()->tileFor(QStringLiteral("web_basic"))->isSelected());
    EXPECT_FALSE(view.stackGrid()->tileFor(QStringLiteral("flutter_app"))->isSelected());
    EXPECT_TRUE(view.stackPanel()->headingLabel()->text().startsWith(QStringLiteral("Web \u00B7 ")));
    EXPECT_TRUE(view.panelsSideBySide());
    test::renderIfAsked(&view, QStringLiteral("create_project_view"));
    // Lets animations started by the click run to their end before the view is destroyed.
    clock.advance(1000);
}

} // namespace
} // namespace orvane
