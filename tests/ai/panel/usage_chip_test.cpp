/*
 * Checks the chip that shows how full the assistant's context window is, first alone and then in
 * its header section. The plain tests build chips from an Inputs value and read back colour, fill,
 * focus ring and label. The fixture tests show the section in a window, write a snapshot and a
 * report into the assistant's tools core and notify the chip's surface, upon which the section
 * rebuilds. Rebuilds and routes take rounds of events and frames, so settle() stands between such
 * a change and the reading of it.
 */
#include "app/ai/composer_bar/ai_context_segmented_bar.h"
#include "app/ai/composer_bar/ai_context_usage_panel.h"
#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_tools_core.h"
#include "app/ai/controller/ai_surface_notifier.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/panel/ai_context_usage_bar_chip.h"
#include "app/ai/panel/ai_usage_chip_header_section.h"
#include "app/core/after_frame.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_focus_ring.h"
#include "app/ui/orvane_modal_route.h"
#include "app/ui/orvane_scaffold_messenger.h"
#include "tests/ai/qstring_printer.h"
#include "tests/fixtures/assistant_fixture.h"
#include "tests/fixtures/keyboard_typing.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace orvane;
using namespace orvane::test;

namespace {

// 1,000 tokens of each kind in a 100,000-token window: far from the limit.
AiContextUsageReport usageChipReport()
{
    // Eight of the nine entries hold 1000 and the last none: 8000 in all, 8 % of the window. The
    // percentage given to a chip is set apart from this and need not agree with it.
    return AiContextUsageReport::fromSegmentTokens({1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 0}, 100000, 0);
}

TEST(UsageBarChipTest, TheWarningColourComesFromTheReportOrFrom85Percent)
{
    struct Case {
        const char *what;
        qint64 percent;
        bool withReport;
        bool warning;
        double fill;
    };
    // The fill is the percentage over 100, held between 0 and 1: -20 gives 0.0 and 250 gives 1.0.
    // 84 and 85 lie on either side of the limit that applies when there is no report to judge by.
    const QList<Case> cases = {
        {"84 % with a report not near its limit", 84, true, false, 0.84},
        {"85 % without a report", 85, false, true, 0.85},
        {"84 % without a report", 84, false, false, 0.84},
        {"below 0", -20, false, false, 0.0},
        {"above 100", 250, false, true, 1.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        AiContextUsageBarChip::Inputs inputs;
        if (c.withReport)
            inputs.report = usageChipReport();
        inputs.percentFull = c.percent;
        // Tags have to show as typed. QLabel's default format would detect them and render bold
        // text, hence the check for plain text below.
        inputs.label = QStringLiteral("<b>label</b>");
        AiContextUsageBarChip chip(inputs);
        EXPECT_EQ(chip.isWarning(), c.warning);
        // fromRgba keeps the alpha, which QColor's constructor from a QRgb ignores, so a
        // translucent colour is compared in full.
        EXPECT_EQ(chip.color(), c.warning ? QColor::fromRgba(AiContextUsageBarChip::warningColor)
                                          : QColor::fromRgba(0xCCD5D2D0));
        EXPECT_EQ(chip.label()->textFormat(), Qt::PlainText);
        EXPECT_EQ(chip.segmentedBar() != nullptr, c.withReport);
        // With a report the chip has a segmented bar instead, so the plain fill is compared only
        // without one.
        if (!c.withReport) {
            EXPECT_DOUBLE_EQ(chip.plainFill(), c.fill);
        }
    }
}

// The chip is a Tab stop of the panel's header: reached by Tab it draws
// the ring, with or without a report, and Return or Space opens it; a click
// draws none.
TEST(UsageBarChipTest, TabShowsTheRingAndReturnOrSpaceOpensIt)
{
    for (const bool withReport : {true, false}) {
        SCOPED_TRACE(withReport ? "with a report" : "without one");
        QWidget window;
        // Gives the focus a place to start from. It is created before the chip because Qt's
        // default tab order follows creation, so one Tab leads from here to the chip.
        auto *before = new QLineEdit(&window);
        int taps = 0;
        AiContextUsageBarChip::Inputs inputs;
        if (withReport)
            inputs.report = usageChipReport();
        inputs.percentFull = 10;
        inputs.label = QStringLiteral("10%");
        inputs.onTap = [&] { ++taps; };
        auto *chip = new AiContextUsageBarChip(inputs, &window);
        auto *column = new QVBoxLayout(&window);
        column->addWidget(before);
        column->addWidget(chip);
        window.resize(320, 120);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        // Grabs the chip anew at each call and reads one pixel by its left edge, halfway down,
        // where the ring passes. isShownOn alone would not prove that the ring is painted.
        const auto ringPixel = [&] { return chip->grab().toImage().pixel(QPoint(1, chip->height() / 2)); };

        QTest::mouseClick(before, Qt::LeftButton);
        pressOnKeyboard(window.windowHandle(), Qt::Key_Tab);
        ASSERT_TRUE(chip->hasFocus());
        EXPECT_TRUE(OrvaneFocusRing::isShownOn(chip));
        EXPECT_EQ(ringPixel(), OrvaneColors::accent);
        pressOnKeyboard(window.windowHandle(), Qt::Key_Return);
        pressOnKeyboard(window.windowHandle(), Qt::Key_Space);
        // One tap for each key. The count is read before the mouse click below, which may add its
        // own.
        EXPECT_EQ(taps, 2);

        // The focus came to the chip by Tab just before, so this also checks that a click takes
        // away a ring already showing.
        QTest::mouseClick(chip, Qt::LeftButton, {}, QPoint(2, 2));
        EXPECT_FALSE(OrvaneFocusRing::isShownOn(chip));
        EXPECT_NE(ringPixel(), OrvaneColors::accent);
    }
}

TEST(UsageBarChipTest, TheLabelNamesPercentTokensAndBudget)
{
    // 12345 is shortened to one decimal, 12.3K, while round amounts carry none: 200K and 1M. Zero
    // stays a bare 0 without a unit.
    EXPECT_EQ(AiUsageChipHeaderSection::chipLabel(42, 12345, 200000), QStringLiteral("42% · ~12.3K / 200K"));
    EXPECT_EQ(AiUsageChipHeaderSection::chipLabel(0, 0, 1000000), QStringLiteral("0% · ~0 / 1M"));
}

// The section of the assistant's panel header over the fixture's assistant.
class UsageChipHeaderSectionTest : public AssistantFixture {
public:
    // The window goes first, so that neither the background work settled next nor the base class's
    // teardown meets widgets still on screen.
    ~UsageChipHeaderSectionTest() override
    {
        window.reset();
        settleBackgroundWork();
    }

    // Builds the section from the world as it is now, so roles and chats are set before the call.
    // A further call replaces section and window, and a reference kept from an earlier one must
    // not be used again.
    AiUsageChipHeaderSection &make()
    {
        section = new AiUsageChipHeaderSection(assistant());
        window = std::make_unique<OrvaneScaffoldMessenger>(section);
        window->resize(420, 600);
        window->show();
        QApplication::setActiveWindow(window.get());
        settle();
        return *section;
    }
    void settle()
    {
        // Events can queue after-frame work and that work can post new events, so one round may
        // not be enough.
        for (int i = 0; i < 3; ++i) {
            processEvents();
            AfterFrame::pump();
        }
    }
    void showSnapshot(qint64 dropped)
    {
        AiAssistantToolsCore &tools = assistant().toolsCore();
        // The label 42% · ~12.3K / 200K shows the order of the values: budget, dropped messages,
        // percent, tokens. Snapshot and report are both in place before the notification, so a
        // rebuild does not pair a new one with an old one.
        tools._usageChipSnapshot = AiUsageChipSnapshot{200000, dropped, 42, 12345};
        tools._usageChipReport = usageChipReport();
        assistant().usageChipSurface().notifyListeners();
        settle();
    }

    AiUsageChipHeaderSection *section = nullptr;
    std::unique_ptr<OrvaneScaffoldMessenger> window;
};

TEST_F(UsageChipHeaderSectionTest, DroppedMessagesShowOnlyWhenThereAreSome)
{
    make();
    showSnapshot(1);
    ASSERT_NE(section->droppedLabel(), nullptr);
    EXPECT_EQ(section->droppedLabel()->text(), QStringLiteral("1 older message(s) outside context window"));
    EXPECT_EQ(section->chip()->label()->text(), QStringLiteral("42% · ~12.3K / 200K"));
    // The same section goes from one dropped message to none, so a label already there has to be
    // removed.
    showSnapshot(0);
    EXPECT_EQ(section->droppedLabel(), nullptr);

    // Other changes of the assistant draw nothing here.
    const int builds = section->builds();
    // Notifies the assistant at large and not the chip's surface that showSnapshot uses. An equal
    // count after settling means that no rebuild ran.
    assistant().notifyListeners();
    settle();
    EXPECT_EQ(section->builds(), builds);
}

TEST_F(UsageChipHeaderSectionTest, AMemberNeverSeesSubagentsStaffDoes)
{
    struct Case {
        UserRole role;
        bool shown;
    };
    // Each role gets the same report, so a difference in the segments can come only from the role.
    // It is set before make(), which builds a new section for each turn.
    for (const Case c : {Case{UserRole::member, false}, Case{UserRole::dev, true}, Case{UserRole::admin, true}}) {
        SCOPED_TRACE(toWire(c.role).toStdString());
        world.user->userRole = c.role;
        window.reset();
        make();
        showSnapshot(0);
        ASSERT_NE(section->chip()->segmentedBar(), nullptr);
        bool subagents = false;
        for (const AiContextSegment &segment : section->chip()->segmentedBar()->shownSegments())
            subagents = subagents || segment.id == QStringLiteral("subagents");
        EXPECT_EQ(subagents, c.shown);
    }
}

TEST_F(UsageChipHeaderSectionTest, HoverSeparatesTheSegmentsAndAClickOpensThePanel)
{
    make();
    showSnapshot(0);
    AiContextUsageBarChip *chip = section->chip();
    // Enter and leave are sent to the chip directly, so the result does not depend on where the
    // real pointer is.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), chip->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(chip, &enter);
    EXPECT_DOUBLE_EQ(chip->segmentedBar()->gap(), AiContextSegmentedBar::hoverGapFor());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(chip, &leave);
    EXPECT_DOUBLE_EQ(chip->segmentedBar()->gap(), 0.0);

    QTest::mouseClick(chip, Qt::LeftButton, Qt::NoModifier, chip->rect().center());
    settle();
    ASSERT_NE(section->panelRoute(), nullptr);
    EXPECT_NE(section->panelRoute()->findChild<AiContextUsagePanel *>(), nullptr);
}

TEST_F(UsageChipHeaderSectionTest, IncludeAllClosesThePanelThenBringsTheMessagesBack)
{
    world.openProjectId = kProjectId;
    ChatSessionModel chat = projectChat(QStringLiteral("C1"));
    chat.excludedFromContextMessageIds = {QStringLiteral("m1"), QStringLiteral("m2")};
    // The stored chat and the one put into the controller below are the same, both with m1 and m2
    // excluded, so the two start out in agreement.
    store.put(QStringLiteral("Projects/P/Chats/C1"), chat.toMap(false));
    assistant().chat()._projectId = kProjectId;
    assistant().chat()._chats = {chat};
    assistant().chat()._openChatTabIds = {QStringLiteral("C1")};
    selectChat(assistant(), QStringLiteral("C1"));
    make();
    showSnapshot(0);
    QTest::mouseClick(section->chip(), Qt::LeftButton, Qt::NoModifier, section->chip()->rect().center());
    settle();
    ASSERT_NE(section->panelRoute(), nullptr);
    auto *panel = section->panelRoute()->findChild<AiContextUsagePanel *>();
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->includeAllButton(), nullptr);
    QTest::mouseClick(panel->includeAllButton(), Qt::LeftButton);
    // Read right after the click, without settle(): the panel has to be closing by then. The route
    // may be gone already or still exist as closed, and either will do.
    EXPECT_TRUE(section->panelRoute() == nullptr || section->panelRoute()->isClosed());
    // The messages come back later than the panel closes, hence the waiting. The selected chat is
    // asked for anew at each check, because the local chat is a separate copy that keeps its two
    // ids.
    ASSERT_TRUE(driveUntil([&] { return assistant().chat().selectedChat()->excludedFromContextMessageIds.isEmpty(); },
                           1000));
}

} // namespace
