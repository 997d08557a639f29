/*
 * Drives the composer toolbar in a shown window with synthetic clicks and keys, then checks both
 * what the widgets display and what the controller holds. A test usually sets the controller,
 * pumps frames so that the toolbar catches up, acts on a widget and reads the controller back.
 * Menu parts are found by object name, so those names are a contract between the widgets and these
 * tests. Opening and closing may take several turns of the event loop, which is why menus and
 * panels are waited for with the QTRY macros.
 */
#include "app/ai/composer/ai_composer_chip_style.h"
#include "app/ai/composer_bar/ai_composer_model_selector_widget.h"
#include "app/ai/composer_bar/ai_composer_skill_selector_widget.h"
#include "app/ai/composer_bar/ai_model_settings_panel.h"
#include "app/ai/composer_bar/ai_composer_toolbar_widget.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/ai/model/ai_context_budget_tier.h"
#include "app/ai/model/ai_model_catalog.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_modal_route.h"
#include "app/ui/orvane_search_text_field.h"
#include "tests/ai/qstring_printer.h"
#include "tests/fixtures/assistant_fixture.h"

#include <QApplication>
#include <QImage>
#include <QPointer>
#include <QLabel>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace orvane;
using namespace orvane::test;

namespace {

// The base fixture is built first, then the members in the order they are declared, and only then
// the constructor body runs, so the controller exists by the time the toolbar is given it. On the
// way out the window, and the toolbar with it, is destroyed before the base fixture.
class ComposerToolbarTest : public AssistantFixture {
public:
    ComposerToolbarTest()
    {
        window.resize(700, 520);
        auto *layout = new QVBoxLayout(&window);
        // The stretch pushes the toolbar to the bottom edge and leaves the upper part of the
        // window empty. clickBarrier relies on that: its point near the top left corner must not
        // hit the toolbar.
        layout->addStretch(1);
        toolbar = new AiComposerToolbarWidget(controller, &window);
        layout->addWidget(toolbar);
        window.show();
        window.activateWindow();
        // Keyboard focus needs an active window. Without one QApplication::focusWidget() returns
        // null and the arrow key test has nothing to press.
        QApplication::setActiveWindow(&window);
        (void)QTest::qWaitForWindowExposed(&window);
    }

    // Null means either that the menu is closed or that the open menu has no such part. A test
    // that expects null must therefore know from another check that the menu is open.
    QWidget *menuPart(const QString &name) const
    {
        return toolbar->modeMenu() ? toolbar->modeMenu()->findChild<QWidget *>(name) : nullptr;
    }
    QString caption() const
    {
        // The cast passes null through, so a missing caption gives an empty string and a failed
        // comparison instead of a crash.
        auto *label = qobject_cast<QLabel *>(menuPart(QStringLiteral("mode-menu-caption")));
        return label ? label->text() : QString();
    }
    void tap(QWidget *target)
    {
        // In a helper a failed ASSERT leaves only the helper; the test that called it carries on
        // with its next line.
        ASSERT_NE(target, nullptr);
        // The point is in the target's own coordinates, so the target must be at least 11 pixels
        // wide and high to be hit.
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        pumpFrames(2);
    }
    // A click on the dimmed rest of the window. A route decides on the
    // press whether it closes, and a closing route says so at once.
    void clickBarrier()
    {
        const QPoint corner(5, 5);
        QWidget *barrier = window.childAt(corner);
        ASSERT_NE(barrier, nullptr);
        OrvaneModalRoute *route = nullptr;
        // childAt gives the deepest child at the corner, which may be a part of the route instead
        // of the route itself, so the parents are climbed until a route turns up.
        for (QWidget *at = barrier; at && !route; at = at->parentWidget())
            route = qobject_cast<OrvaneModalRoute *>(at);
        ASSERT_NE(route, nullptr);
        // The guarded pointer turns null if the route is deleted while the frames are pumped, so
        // the checks below never touch a dead object.
        const QPointer<OrvaneModalRoute> clicked(route);
        QTest::mouseClick(barrier, Qt::LeftButton, Qt::NoModifier, barrier->mapFrom(&window, corner));
        pumpFrames(2);
        // Two ways of closing have to be ruled out: a route that is already deleted shows as null,
        // and one that is closed but still exists is caught by isClosed().
        ASSERT_FALSE(clicked.isNull());
        EXPECT_FALSE(clicked->isClosed());
    }
    // The model menu, opened by a click with Auto on.
    void openModelMenuWithAuto(AiComposerModelSelectorWidget *selector)
    {
        controller.setAutoModel(true);
        pumpFrames(2);
        tap(selector->mainSegment());
        QTRY_VERIFY(selector->menu() && selector->menu()->isVisible());
    }
    void openMenu()
    {
        tap(toolbar->modePill());
        // The pointer is tested before isVisible() because the menu may still be null while the
        // macro is polling.
        QTRY_VERIFY(toolbar->modeMenu() && toolbar->modeMenu()->isVisible());
    }

    ControllerAiAssistant &controller = makeController();
    QWidget window;
    // Owned by the window, its Qt parent, which deletes it; the fixture must not.
    AiComposerToolbarWidget *toolbar = nullptr;
};

} // namespace

// The skill chip and the model button share the room beside the mode pill
// 2 : 3, but a room that holds both at their own width never cuts the chip.
TEST_F(ComposerToolbarTest, TheSkillChipIsCutOnlyWhenTheRowCannotHoldBoth)
{
    // The row holds three items, the mode pill, the skill chip and the model button, so there are
    // two gaps between them.
    const int gaps = 2 * toolbar->layout()->spacing();
    const int mode = toolbar->modePill()->sizeHint().width();
    const int skill = toolbar->skillChip()->sizeHint().width();
    const int model = toolbar->modelSelector()->sizeHint().width();
    // With a size hint of 0 the cases below would prove nothing, as no room could be too small for
    // both.
    ASSERT_GT(skill, 0);
    ASSERT_GT(model, 0);
    struct Case {
        const char *name;
        int room;
        bool shared;
    };
    // With a chip of 160 and a button of 120 the rooms are 280, 360 and 279. The last is a single
    // pixel short and already has to switch to the 2 : 3 split.
    const Case cases[] = {
        {"room for both", skill + model, false},
        {"room for both and more", skill + model + skill / 2, false},
        {"one pixel short", skill + model - 1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        toolbar->setFixedWidth(mode + gaps + c.room);
        // Applies the new width at once, so the widths can be read without waiting for the event
        // loop.
        toolbar->layout()->activate();
        const int chip = toolbar->skillChip()->width();
        const int button = toolbar->modelSelector()->width();
        EXPECT_LE(std::abs(chip + button - c.room), 1);
        if (c.shared) {
            // Multiplying by five avoids fractions, and the tolerance of 5 is one pixel of chip.
            // For a room of 279 the target is 558: chips of 111 (555) and 112 (560) pass, 110
            // (550) does not.
            EXPECT_LE(std::abs(5 * chip - 2 * c.room), 5) << chip << " of " << c.room;
        } else {
            EXPECT_GE(chip, skill);
            EXPECT_GE(button, model);
        }
    }
}

// One menu is taken through both states. With Auto on the rows are present but dead; with Auto off
// the same open menu has to offer them, with the check mark on the mode that took over.
TEST_F(ComposerToolbarTest, InAutoTheManualModesAreDimmedAndInert)
{
    controller.setAgentMode(AiAgentMode::auto_);
    pumpFrames();
    EXPECT_EQ(toolbar->modePillLabel(), QStringLiteral("Auto"));
    openMenu();
    EXPECT_TRUE(menuPart(QStringLiteral("mode-menu-auto"))->property("on").toBool());
    EXPECT_EQ(caption(), QStringLiteral("Turn off Auto to choose a mode manually."));
    for (const QString row : {"agent", "plan", "ask", "debug", "multitask"}) {
        QWidget *w = menuPart(QStringLiteral("mode-row-") + row);
        ASSERT_NE(w, nullptr) << row.toStdString();
        EXPECT_FALSE(w->isEnabled()) << row.toStdString();
        // No row may carry the check mark while Auto chooses, not even the mode that was last
        // picked by hand.
        EXPECT_EQ(w->findChild<QWidget *>(QStringLiteral("mode-row-check")), nullptr) << row.toStdString();
    }
    // Auto is the switch found above and must not turn up a second time as a row. The null is
    // meaningful here because the menu is known to be open.
    EXPECT_EQ(menuPart(QStringLiteral("mode-row-auto")), nullptr);
    // A click on a dimmed row must be without effect: it neither changes the mode nor counts as a
    // pick that closes the menu.
    tap(menuPart(QStringLiteral("mode-row-plan")));
    EXPECT_EQ(controller.agentMode(), AiAgentMode::auto_);
    EXPECT_NE(toolbar->modeMenu(), nullptr);

    // Auto off selects Agent; the menu stays open, now with manual modes.
    tap(menuPart(QStringLiteral("mode-menu-auto")));
    EXPECT_EQ(controller.agentMode(), AiAgentMode::agent);
    ASSERT_NE(toolbar->modeMenu(), nullptr);
    EXPECT_EQ(caption(), QStringLiteral("Manual modes"));
    EXPECT_TRUE(menuPart(QStringLiteral("mode-row-plan"))->isEnabled());
    EXPECT_NE(menuPart(QStringLiteral("mode-row-agent"))->findChild<QWidget *>(QStringLiteral("mode-row-check")), nullptr);
    EXPECT_EQ(toolbar->modePillLabel(), QStringLiteral("Agent"));
}

namespace {

// How many pixels inside `area` of the rendered toolbar lie nearer to the
// icon's ink than to the backdrop the icon is drawn on. Both are translucent
// colours, shown here over black.
QColor toolbarOverBlack(const QColor &c)
{
    // Over black the backdrop adds nothing, so mixing comes down to scaling each channel by alpha:
    // a red of 200 at alpha 128 becomes about 100. The result is opaque and can be compared with
    // rendered pixels.
    return QColor::fromRgbF(c.redF() * c.alphaF(), c.greenF() * c.alphaF(), c.blueF() * c.alphaF());
}

int toolbarInkPixels(const QImage &image, const QRect &area, const QColor &ink, const QColor &backdrop)
{
    const QColor a = toolbarOverBlack(ink);
    const QColor b = toolbarOverBlack(backdrop);
    // The sum of the channel differences. With ink at grey 200 and backdrop at grey 40, a pixel of
    // grey 130 is 210 from the ink and 270 from the backdrop and counts. Grey 120 is 240 from
    // both, and a tie does not count.
    auto distance = [](const QColor &x, const QColor &y) {
        return std::abs(x.red() - y.red()) + std::abs(x.green() - y.green()) + std::abs(x.blue() - y.blue());
    };
    int count = 0;
    // QRect::bottom() and right() are the last row and column inside the rectangle, hence <= in
    // both loops. The area is in image pixels, not in widget coordinates.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (distance(c, a) < distance(c, b))
                ++count;
        }
    }
    return count;
}

} // namespace

TEST_F(ComposerToolbarTest, TheModeBadgeAndTheModelPillPaintTheirIcons)
{
    // Rendered as the screen shows it: an icon name the font does not know
    // leaves the badge an empty coloured box.
    toolbar->setAutoFillBackground(true);
    // Painting the toolbar on black makes the grabbed pixels comparable with the colours that
    // toolbarInkPixels mixes over black.
    QPalette backdrop = toolbar->palette();
    backdrop.setColor(QPalette::Window, Qt::black);
    toolbar->setPalette(backdrop);
    const double ratio = toolbar->devicePixelRatioF();
    // Maps a part to the grabbed image, which is in device pixels. At a ratio of 2 a 20 x 20 part
    // at (10, 4) covers 40 x 40 pixels from (20, 8).
    auto areaOf = [&](QWidget *part) {
        const QRect local(part->mapTo(toolbar, QPoint(0, 0)), part->size());
        return QRect((QPointF(local.topLeft()) * ratio).toPoint(), (QSizeF(local.size()) * ratio).toSize());
    };
    for (const AiAgentMode mode : {AiAgentMode::auto_, AiAgentMode::agent, AiAgentMode::plan, AiAgentMode::ask,
                                   AiAgentMode::debug, AiAgentMode::multitask}) {
        const AiComposerToolbarWidget::ModeLook look = AiComposerToolbarWidget::modeLook(mode);
        SCOPED_TRACE(look.label.toStdString());
        controller.setAgentMode(mode);
        pumpFrames(2);
        // Looked up again for each mode, so the test holds whether the toolbar updates the badge
        // or replaces it.
        auto *badge = toolbar->findChild<QLabel *>(QStringLiteral("AiComposerModeBadge"));
        ASSERT_NE(badge, nullptr);
        const QImage image = toolbar->grab().toImage();
        const QColor backdrop = QColor::fromRgba(AiAgentModePresentation::iconBackground(mode));
        // A pixel of a plain box is at distance 0 from the backdrop and is not counted, so a
        // handful of ink pixels is enough to tell a drawn icon from an empty box.
        EXPECT_GE(toolbarInkPixels(image, areaOf(badge), look.accent, backdrop), 6);
    }
    QWidget *main = toolbar->modelSelector()->mainSegment();
    auto *chip = main->findChild<QLabel *>(QStringLiteral("model-icon-memory_outlined"));
    ASSERT_NE(chip, nullptr);
    const QImage image = toolbar->grab().toImage();
    EXPECT_GE(toolbarInkPixels(image, areaOf(chip), QColor::fromRgba(OrvaneColors::mutedText), Qt::black), 6);
}

// Sets a click outside, which must leave the menu open, against the two ways that close it. Escape
// must also leave the mode as it was, while a pick changes it.
TEST_F(ComposerToolbarTest, OnlyEscapeOrAPickClosesTheMenu)
{
    controller.setAgentMode(AiAgentMode::agent);
    openMenu();
    clickBarrier();
    EXPECT_NE(toolbar->modeMenu(), nullptr);

    QTest::keyClick(toolbar->modeMenu(), Qt::Key_Escape);
    // The key only starts the closing; the pointer may turn null some turns of the event loop
    // later, so it is polled.
    QTRY_COMPARE(toolbar->modeMenu(), nullptr);
    EXPECT_EQ(controller.agentMode(), AiAgentMode::agent);

    openMenu();
    tap(menuPart(QStringLiteral("mode-row-debug")));
    EXPECT_EQ(controller.agentMode(), AiAgentMode::debug);
    QTRY_COMPARE(toolbar->modeMenu(), nullptr);
}

TEST_F(ComposerToolbarTest, TheKeyboardAloneOpensTheModeMenuAndPicksAMode)
{
    controller.setAgentMode(AiAgentMode::agent);
    // keyClick delivers the key to the given widget whether or not it has the focus. These policy
    // checks are therefore what shows that a user can reach the pill with Tab.
    EXPECT_TRUE(toolbar->modePill()->focusPolicy() & Qt::TabFocus);
    EXPECT_FALSE(toolbar->modePill()->focusPolicy() & Qt::ClickFocus) << "a click leaves focus in the composer";
    QTest::keyClick(toolbar->modePill(), Qt::Key_Return);
    QTRY_VERIFY(toolbar->modeMenu() && toolbar->modeMenu()->isVisible());
    QWidget *debugRow = menuPart(QStringLiteral("mode-row-debug"));
    ASSERT_NE(debugRow, nullptr);
    // The row needs the same check as the pill, since the Space below is sent to it directly.
    EXPECT_TRUE(debugRow->focusPolicy() & Qt::TabFocus);
    QTest::keyClick(debugRow, Qt::Key_Space);
    pumpFrames(2);
    EXPECT_EQ(controller.agentMode(), AiAgentMode::debug);
    QTRY_COMPARE(toolbar->modeMenu(), nullptr);
}

// Counts how often a session notification leads to a skill scan. Only a usable root that is new,
// or a raised revision, may add to the count.
TEST_F(ComposerToolbarTest, SkillsAreRescannedForANewRootAndEveryDiskRevision)
{
    EXPECT_EQ(toolbar->skillRescans(), 0);
    // An empty root and, further down, an absent one both mean that there is nothing to scan, so
    // neither notification counts.
    world.ide.root = QString();
    world.ide.notifySessionChanged();
    world.ide.root.reset();
    world.ide.notifySessionChanged();
    EXPECT_EQ(toolbar->skillRescans(), 0);
    world.ide.root = QStringLiteral("/work/shop");
    world.ide.notifySessionChanged();
    // No frames are pumped before this check, so the rescan has to be counted within the
    // notification itself.
    EXPECT_EQ(toolbar->skillRescans(), 1);
    // Nothing has changed since the last notification, so the count must stay at 1.
    world.ide.notifySessionChanged();
    EXPECT_EQ(toolbar->skillRescans(), 1);
    // Each step is announced separately and must cost one scan of its own, taking the count from 1
    // to 2 and then to 3.
    world.ide.revision += 1;
    world.ide.notifySessionChanged();
    world.ide.revision += 1;
    world.ide.notifySessionChanged();
    EXPECT_EQ(toolbar->skillRescans(), 3);
}

namespace {

// Gives the family headers in child order, with " |" added to those that have a divider: a divided
// Claude header reads "Claude |", one without reads "Claude". One list comparison thus checks
// order, text and dividers together.
QStringList modelMenuHeaders(QWidget *menu)
{
    QStringList titles;
    for (QLabel *label : menu->findChildren<QLabel *>(QStringLiteral("model-family-header")))
        titles << label->text() + (label->property("divided").toBool() ? QStringLiteral(" |") : QString());
    return titles;
}

// The id also serves as label and backend id, and one price stands for input and output, so a test
// can order models by cost with a single number.
AiModelOption modelMenuTestModel(const QString &id, AiModelFamily family, double inputUsd)
{
    AiModelOption model;
    model.id = id;
    model.label = id;
    model.firebaseModelId = id;
    model.family = family;
    model.inputUsdPerMillion = inputUsd;
    model.outputUsdPerMillion = inputUsd;
    model.isChatModel = true;
    return model;
}

} // namespace

// Works through one open menu in three stages: browsing with Auto on, searching, and picking by
// hand with Auto off.
TEST_F(ComposerToolbarTest, TheModelMenuSearchesByFamilyAndChecksOnlyAManualPick)
{
    AiComposerModelSelectorWidget *selector = toolbar->modelSelector();
    ASSERT_NE(selector, nullptr);
    openModelMenuWithAuto(selector);
    // This pointer is used through all the stages, so neither a search nor the Auto switch may
    // replace the menu object.
    QWidget *menu = selector->menu();
    EXPECT_NE(menu->findChild<QWidget *>(QStringLiteral("model-menu-auto")), nullptr);
    EXPECT_NE(menu->findChild<QWidget *>(QStringLiteral("model-menu-max")), nullptr);
    EXPECT_NE(menu->findChild<QWidget *>(QStringLiteral("model-menu-auto-note")), nullptr);
    // A row is named "model-row-" and the model id, and its check mark is named "model-row-check".
    // The lookahead leaves out just that exact name; an id that merely begins with "check" would
    // still match.
    const QList<QWidget *> rows =
        menu->findChildren<QWidget *>(QRegularExpression(QStringLiteral("^model-row-(?!check$)")));
    ASSERT_FALSE(rows.isEmpty());
    for (QWidget *row : rows) {
        EXPECT_FALSE(row->isEnabled()) << row->objectName().toStdString();
        EXPECT_EQ(row->findChild<QWidget *>(QStringLiteral("model-row-check")), nullptr);
    }
    // Browsing: every header has its divider.
    for (const QString &header : modelMenuHeaders(menu))
        EXPECT_TRUE(header.endsWith(QStringLiteral(" |"))) << header.toStdString();

    // A search by family name, in any case and with blanks around it.
    selector->searchController().setText(QStringLiteral("  CLAUDE "));
    pumpFrames(2);
    // While a search is active the switches and the note make way for the matches.
    EXPECT_EQ(menu->findChild<QWidget *>(QStringLiteral("model-menu-auto")), nullptr);
    EXPECT_EQ(menu->findChild<QWidget *>(QStringLiteral("model-menu-max")), nullptr);
    EXPECT_EQ(menu->findChild<QWidget *>(QStringLiteral("model-menu-auto-note")), nullptr);
    const QStringList headers = modelMenuHeaders(menu);
    ASSERT_FALSE(headers.isEmpty());
    // The plain text, without " |", is intended: during a search the first header has nothing
    // above it to be divided from.
    EXPECT_EQ(headers.first(), QStringLiteral("Claude"));
    // The search goes by family, so each Claude model must be listed even if its own id does not
    // contain the typed word.
    for (const AiModelOption &model : AiModelCatalog::chatModels()) {
        if (model.family == AiModelFamily::claude) {
            EXPECT_NE(menu->findChild<QWidget *>(QStringLiteral("model-row-") + model.id), nullptr)
                << model.id.toStdString();
        }
    }

    // Auto off: rows can be picked; the pick is stored, checked, and closes the menu.
    selector->searchController().setText(QString());
    pumpFrames(2);
    // The switch can be found again only because the search was emptied first.
    tap(menu->findChild<QWidget *>(QStringLiteral("model-menu-auto")));
    EXPECT_FALSE(controller.autoModel());
    ASSERT_NE(selector->menu(), nullptr);
    const QString selected = controller.selectedModelId();
    QWidget *selectedRow = menu->findChild<QWidget *>(QStringLiteral("model-row-") + selected);
    ASSERT_NE(selectedRow, nullptr);
    EXPECT_NE(selectedRow->findChild<QWidget *>(QStringLiteral("model-row-check")), nullptr);
    // Counted over the whole menu, so a second check mark on some other row would be noticed.
    EXPECT_EQ(menu->findChildren<QWidget *>(QStringLiteral("model-row-check")).size(), 1);
    QString other;
    // Takes the first row that is not the selected one and cuts the prefix off its name, so
    // "model-row-kimi-1" gives "kimi-1". It needs a catalogue with at least two models.
    for (QWidget *row : menu->findChildren<QWidget *>(QRegularExpression(QStringLiteral("^model-row-(?!check$)")))) {
        if (row->objectName() != QStringLiteral("model-row-") + selected) {
            other = row->objectName().mid(QStringLiteral("model-row-").size());
            break;
        }
    }
    ASSERT_FALSE(other.isEmpty());
    tap(menu->findChild<QWidget *>(QStringLiteral("model-row-") + other));
    EXPECT_EQ(controller.selectedModelId(), other);
    QTRY_COMPARE(selector->menu(), nullptr);
}

// A search that matches nothing shows only the search field, and the menu
// shrinks round it, still standing on its button; an emptied search brings
// the whole list back at its height.
TEST_F(ComposerToolbarTest, ASearchWithNoMatchShrinksTheMenuToItsSearchField)
{
    AiComposerModelSelectorWidget *selector = toolbar->modelSelector();
    openModelMenuWithAuto(selector);
    pumpFrames(2);
    QWidget *menu = selector->menu();
    auto *field = menu->findChild<PopupSearchField *>();
    ASSERT_NE(field, nullptr);
    // Taken once the opened menu has settled, as the baseline for the shrunken menu and for the
    // exact comparison at the end.
    const QRect browsing = menu->geometry();
    ASSERT_GT(browsing.height(), field->height() + 100) << "the whole list is tall";

    selector->searchController().setText(QStringLiteral("no such model"));
    // The new size climbs through the menu's nested layouts, one posted
    // request a level.
    pumpFrames(4);
    EXPECT_TRUE(modelMenuHeaders(menu).isEmpty());
    // Here the pattern has no lookahead, because with no rows left there must be no check mark
    // either.
    EXPECT_TRUE(menu->findChildren<QWidget *>(QRegularExpression(QStringLiteral("^model-row-"))).isEmpty());
    EXPECT_EQ(menu->findChild<QWidget *>(QStringLiteral("model-menu-auto")), nullptr);
    EXPECT_TRUE(field->isVisible());
    const QRect narrowed = menu->geometry();
    // The 40 pixels leave room for the margins round the field.
    EXPECT_LE(narrowed.height(), field->height() + 40) << "tall and empty: " << narrowed.height();
    // With an equal bottom edge and less height, the top edge has to move down. A menu at y 40
    // with a height of 400 ends at 439; shrunk to 80 it must start at 360 to end there again.
    EXPECT_EQ(narrowed.bottom(), browsing.bottom()) << "it still stands on its button";
    // Nothing of the field reaches out of it (its clear button once hung
    // half below it), and the short area needs no scroll bar.
    for (QWidget *part : field->findChildren<QWidget *>()) {
        // Parts that are hidden within the field take up no visible space, so their geometry is of
        // no interest.
        if (!part->isVisibleTo(field))
            continue;
        // The parts can be nested at different depths, so each position is mapped to the field
        // before it is compared.
        const QRect inField(part->mapTo(field, QPoint(0, 0)), part->size());
        EXPECT_TRUE(field->rect().contains(inField))
            << part->metaObject()->className() << " at " << inField.y() << "+" << inField.height();
    }
    auto *scroll = menu->findChild<QScrollArea *>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());

    selector->searchController().setText(QString());
    pumpFrames(4);
    EXPECT_EQ(menu->geometry(), browsing);
}

TEST_F(ComposerToolbarTest, TheSettingsSegmentShowsOnlyWhenTheSelectionHasSettings)
{
    AiComposerModelSelectorWidget *selector = toolbar->modelSelector();
    // Auto and Max are both switched off first, so that the controller's state agrees with the two
    // false arguments in the expectation below.
    controller.setAutoModel(false);
    controller.setMaxMode(false);
    pumpFrames(2);
    for (const AiModelOption &model : AiModelCatalog::chatModels()) {
        controller.setSelectedModelId(model.id);
        pumpFrames();
        // Asks about the id the controller reports, not the one just passed in, so the expectation
        // follows the selection that is actually in force.
        const bool expected = AiModelCatalog::settingsCapabilitiesFor(false, false, controller.selectedModelId()).hasAny();
        EXPECT_EQ(selector->settingsSegment()->isVisibleTo(selector), expected) << model.id.toStdString();
    }
    // Max hides the segment whichever model the loop selected last.
    controller.setMaxMode(true);
    pumpFrames();
    EXPECT_FALSE(selector->settingsSegment()->isVisibleTo(selector));
    EXPECT_EQ(selector->label(), controller.modelDisplayLabel());
}

// Claude leads in both rounds although its price of 5 lies between the other two, so rank goes
// before cost. Kimi and DeepSeek change places when their prices do.
TEST_F(ComposerToolbarTest, FamiliesOfOneRankFollowTheirFirstModel)
{
    // Puts the real catalogue back in its destructor, so the test models are removed even when a
    // failed ASSERT leaves the test early.
    struct ScopedModels {
        explicit ScopedModels(QList<AiModelOption> models) { AiModelCatalog::setModelsForTest(std::move(models)); }
        ~ScopedModels() { AiModelCatalog::setModelsForTest(std::nullopt); }
    };
    const std::pair<double, double> costs[] = {{1.0, 9.0}, {9.0, 1.0}};
    for (const auto &[kimiCost, deepSeekCost] : costs) {
        // DeepSeek is listed before Kimi in both rounds. When the first round expects Kimi ahead,
        // that order cannot come from the list.
        ScopedModels models({modelMenuTestModel(QStringLiteral("deep-1"), AiModelFamily::deepSeek, deepSeekCost),
                             modelMenuTestModel(QStringLiteral("kimi-1"), AiModelFamily::kimi, kimiCost),
                             modelMenuTestModel(QStringLiteral("claude-1"), AiModelFamily::claude, 5.0)});
        AiComposerModelSelectorWidget *selector = toolbar->modelSelector();
        tap(selector->mainSegment());
        QTRY_VERIFY(selector->menu() && selector->menu()->isVisible());
        const QStringList expected = kimiCost < deepSeekCost
                                         ? QStringList{"Claude |", "Kimi |", "DeepSeek |"}
                                         : QStringList{"Claude |", "DeepSeek |", "Kimi |"};
        EXPECT_EQ(modelMenuHeaders(selector->menu()), expected);
        // The menu is closed before the models go out of scope, and the next round opens one for
        // its own prices.
        QTest::keyClick(selector->menu(), Qt::Key_Escape);
        QTRY_COMPARE(selector->menu(), nullptr);
    }
}

TEST_F(ComposerToolbarTest, TheSettingsSegmentOpensThePanelThatOnlyEscapeOrCloseShuts)
{
    // A model with settings, picked by hand.
    controller.setAutoModel(false);
    // Found by capability instead of by a fixed id, so the test survives changes to the catalogue.
    QString withSettings;
    for (const AiModelOption &model : AiModelCatalog::chatModels()) {
        if (AiModelCatalog::settingsCapabilitiesFor(false, false, model.id).hasAny()) {
            withSettings = model.id;
            break;
        }
    }
    ASSERT_FALSE(withSettings.isEmpty());
    controller.setSelectedModelId(withSettings);
    pumpFrames(2);
    AiComposerModelSelectorWidget *selector = toolbar->modelSelector();
    QWidget *segment = selector->settingsSegment();
    ASSERT_TRUE(segment->isVisible());
    // Clicked in the centre, as the fixed point used by tap need not lie inside a narrow segment.
    QTest::mouseClick(segment, Qt::LeftButton, Qt::NoModifier, segment->rect().center());
    pumpFrames(2);
    QTRY_VERIFY(selector->settingsPanel() && selector->settingsPanel()->isVisible());
    auto *panel = qobject_cast<AiModelSettingsPanel *>(selector->settingsPanel());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->findChild<QLabel *>(QStringLiteral("model-settings-label"))->text(),
              AiModelCatalog::displayLabel(false, false, withSettings));
    EXPECT_FALSE(panel->sectionTitles().isEmpty());

    clickBarrier();
    EXPECT_NE(selector->settingsPanel(), nullptr);
    QTest::keyClick(panel, Qt::Key_Escape);
    QTRY_COMPARE(selector->settingsPanel(), nullptr);

    // The panel opened before is gone, so from here on the panel is fetched from the selector
    // again; the old pointer must not be used.
    QTest::mouseClick(segment, Qt::LeftButton, Qt::NoModifier, segment->rect().center());
    QTRY_VERIFY(selector->settingsPanel() && selector->settingsPanel()->isVisible());
    QWidget *close = selector->settingsPanel()->findChild<QWidget *>(QStringLiteral("model-settings-close"));
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(close, Qt::LeftButton, Qt::NoModifier, close->rect().center());
    QTRY_COMPARE(selector->settingsPanel(), nullptr);
}

TEST_F(ComposerToolbarTest, TheModelMenuIsWorkedWithTheArrowsAndEnter)
{
    AiComposerModelSelectorWidget *selector = toolbar->modelSelector();
    ASSERT_NE(selector, nullptr);
    openModelMenuWithAuto(selector);
    QWidget *menu = selector->menu();
    // Asked anew at each use, because the focus moves with nearly every key.
    const auto focused = [] { return QApplication::focusWidget(); };
    const auto focusedName = [&] { return focused() ? focused()->objectName() : QString(); };
    const auto press = [&](Qt::Key key) {
        ASSERT_NE(focused(), nullptr);
        QTest::keyClick(focused(), key);
        pumpFrames(2);
    };
    // The search field has the keys first.
    QTRY_VERIFY(focused() && menu->isAncestorOf(focused()));
    // Kept so that the way back up can be checked to end in this same widget.
    QWidget *searchEditor = focused();

    // With Auto on only the two switches take a press; Down stops at the last.
    press(Qt::Key_Down);
    EXPECT_EQ(focusedName(), QStringLiteral("model-menu-auto"));
    press(Qt::Key_Down);
    EXPECT_EQ(focusedName(), QStringLiteral("model-menu-max"));
    press(Qt::Key_Down);
    EXPECT_EQ(focusedName(), QStringLiteral("model-menu-max"));
    // The first Up goes from Max to Auto, the second from Auto to the search field.
    press(Qt::Key_Up);
    press(Qt::Key_Up);
    EXPECT_EQ(focused(), searchEditor);

    // Enter on Auto turns it off; the menu stays, the focus on the switch.
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    EXPECT_FALSE(controller.autoModel());
    ASSERT_EQ(selector->menu(), menu);
    EXPECT_EQ(focusedName(), QStringLiteral("model-menu-auto"));

    // Now the models follow the switches, in the order they are drawn.
    const QList<QWidget *> rows =
        menu->findChildren<QWidget *>(QRegularExpression(QStringLiteral("^model-row-(?!check$)")));
    ASSERT_GE(rows.size(), 2);
    // The focus is still on Auto: the first Down reaches Max, the second the first model.
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    EXPECT_EQ(focused(), rows.at(0));
    press(Qt::Key_Down);
    EXPECT_EQ(focused(), rows.at(1));
    // The id is read before the key is sent, because the pick closes the menu and the row may go
    // with it.
    const QString chosen = rows.at(1)->objectName().mid(QStringLiteral("model-row-").size());
    // Key_Enter is the key on the number pad and Key_Return the main one; the test uses both, so
    // both have to pick.
    press(Qt::Key_Enter);
    EXPECT_EQ(controller.selectedModelId(), chosen);
    QTRY_COMPARE(selector->menu(), nullptr);

    // A search narrows what the arrows walk: the first match is one Down away.
    tap(selector->mainSegment());
    QTRY_VERIFY(selector->menu() && selector->menu()->isVisible());
    QTRY_VERIFY(focused() && selector->menu()->isAncestorOf(focused()));
    // Typed into the focused widget, which also shows that a newly opened menu takes text without
    // a click.
    QTest::keyClicks(focused(), QStringLiteral("claude"));
    pumpFrames(2);
    // The rows are collected again, since the earlier ones belonged to the menu that has closed.
    const QList<QWidget *> matches = selector->menu()->findChildren<QWidget *>(
        QRegularExpression(QStringLiteral("^model-row-(?!check$)")));
    ASSERT_FALSE(matches.isEmpty());
    // With the switches out of the way during a search, one Down leads from the field straight to
    // the first match.
    press(Qt::Key_Down);
    EXPECT_EQ(focused(), matches.at(0));
    const QString match = matches.at(0)->objectName().mid(QStringLiteral("model-row-").size());
    press(Qt::Key_Return);
    EXPECT_EQ(controller.selectedModelId(), match);
    QTRY_COMPARE(selector->menu(), nullptr);
}
