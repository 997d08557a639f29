/*
 * Checks the model settings panel from both sides: values go in through the constructor or
 * setValues, and user clicks come back out through the handlers. SettingsCalls turns those handler
 * calls into text that a test can compare. The clicking tests put the panel in a shown window and
 * then play its owner, handing changed values back after a click. The recorder must outlive the
 * panel, because the handlers point into it.
 */
#include "app/ai/composer_bar/ai_model_settings_panel.h"
#include "app/ui/orvane_ink_well.h"
#include "app/ui/orvane_option_chip.h"
#include "tests/ai/qstring_printer.h"
#include "tests/fixtures/assistant_fixture.h"
#include "tests/fixtures/fake_clock.h"

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// The display name is the id in capitals and the size label is worked out from the token count, so
// a row only has to give an id such as "s" and a number.
AiContextBudgetTier settingsTier(const QString &id, qint64 tokens)
{
    return {id, id.toUpper(), tokens, AiContextBudgetTier::contextSizeLabel(tokens)};
}

// Every handler present, each counting what it was given.
struct SettingsCalls {
    QStringList calls;
    // The lambdas capture this, so the recorder must stay at the same address and live longer than
    // a panel holding them. The tests declare it before the panel or window for that reason.
    AiModelSettingsPanel::Handlers handlers()
    {
        AiModelSettingsPanel::Handlers h;
        h.onContextTier = [this](const QString &id) { calls << QStringLiteral("tier ") + id; };
        h.onFast = [this](bool on) { calls << QStringLiteral("fast %1").arg(on); };
        h.onThinking = [this](bool on) { calls << QStringLiteral("thinking %1").arg(on); };
        h.onEffort = [this](AiModelEffort e) { calls << QStringLiteral("effort ") + AiModelEffortX::id(e); };
        h.onClose = [this] { calls << QStringLiteral("close"); };
        return h;
    }
};

void showSettingsPanel(QWidget &window, AiModelSettingsPanel *panel)
{
    // Adding the panel to this layout makes it a child of the window, so the window on the test's
    // stack deletes the panel that the test created with new.
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(panel);
    window.resize(400, 600);
    window.show();
    (void)QTest::qWaitForWindowExposed(&window);
}

} // namespace

TEST(AiModelSettingsPanelTest, SectionsFollowWhatTheModelOffers)
{
    struct Case {
        const char *name;
        AiModelSettingsCapabilities caps;
        bool thinking;
        QStringList titles;
        QString banner;
    };
    // Two levels are the smallest real choice. With a single level the always-on case draws
    // neither the effort section nor the banner.
    const QList<AiModelEffort> two{AiModelEffort::low, AiModelEffort::high};
    const QList<AiContextBudgetTier> tiers{settingsTier("s", 200000), settingsTier("l", 1000000)};
    const QString always = QStringLiteral("Extended reasoning is always on for this model.");
    // The capability values run in this order: budget tiers, fast, switchable thinking, always-on
    // thinking, effort levels. So {{}, false, true, false, two} is a model whose thinking can be
    // switched, and its effort section appears only when the thinking value after it is true.
    const Case cases[] = {
        {"nothing offered", {}, false, {}, {}},
        {"fast", {{}, true, false, false, {}}, false, {"Fast"}, {}},
        {"switchable thinking, off", {{}, false, true, false, two}, false, {"Thinking"}, {}},
        {"switchable thinking, on", {{}, false, true, false, two}, true, {"Thinking", "Reasoning effort"}, {}},
        {"always on, two levels", {{}, false, false, true, two}, false, {"Reasoning effort"}, always},
        {"always on, one level", {{}, false, false, true, {AiModelEffort::high}}, true, {}, {}},
        {"one tier", {{settingsTier("s", 200000)}, false, false, false, {}}, false, {}, {}},
        {"two tiers", {tiers, false, false, false, {}}, false, {"Context window"}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SettingsCalls calls;
        AiModelSettingsPanel::Values values;
        values.capabilities = c.caps;
        values.thinking = c.thinking;
        // The panel is never shown here, so the titles have to follow from the values and handlers
        // alone, not from what is visible on screen.
        AiModelSettingsPanel panel(values, calls.handlers());
        EXPECT_EQ(panel.sectionTitles(), c.titles);
        EXPECT_EQ(panel.infoBannerText(), c.banner);
    }

    // A section whose handler is missing is not drawn.
    AiModelSettingsPanel::Values fast;
    fast.capabilities.supportsFast = true;
    AiModelSettingsPanel bare(fast, {});
    EXPECT_TRUE(bare.sectionTitles().isEmpty());
}

TEST(AiModelSettingsPanelTest, TheEffortSectionSlidesWithThinkingAndItsSubtitleFollowsTheLevel)
{
    // The slide moves only when the test advances this clock, so a height halfway through can be
    // read without depending on real time.
    FakeClock clock;
    SettingsCalls calls;
    AiModelSettingsPanel::Values values;
    values.capabilities = {{}, false, true, false, {AiModelEffort::low, AiModelEffort::medium, AiModelEffort::high}};
    QWidget window;
    auto *panel = new AiModelSettingsPanel(values, calls.handlers());
    showSettingsPanel(window, panel);
    EXPECT_EQ(panel->effortSectionHeight(), 0);

    values.thinking = true;
    panel->setValues(values, calls.handlers());
    // At 64 the section must be partly open. The further 200 brings the total to 264, which is
    // taken as the end of the slide, and the height read there is the reference for the later
    // check.
    clock.advance(64);
    const int midway = panel->effortSectionHeight();
    EXPECT_GT(midway, 0);
    clock.advance(200);
    const int full = panel->effortSectionHeight();
    EXPECT_GT(full, midway);
    EXPECT_EQ(panel->sectionTitles(), (QStringList{"Thinking", "Reasoning effort"}));
    // Looks the labels up again on each call, so no label pointer is kept across a setValues that
    // may rebuild them.
    auto subtitles = [&] {
        QStringList texts;
        for (QLabel *label : panel->findChildren<QLabel *>(QStringLiteral("model-settings-subtitle")))
            texts << label->text();
        return texts;
    };
    EXPECT_TRUE(subtitles().contains(QStringLiteral("Balanced speed and reasoning depth.")));

    auto *high = panel->findChild<OrvaneOptionChip *>(QStringLiteral("effort-chip-high"));
    ASSERT_NE(high, nullptr);
    EXPECT_EQ(high->options().label, QStringLiteral("High"));
    QTest::mouseClick(high->inkWell(), Qt::LeftButton);
    EXPECT_EQ(calls.calls, QStringList{QStringLiteral("effort high")});
    // The click has only been reported so far. The test now acts as the owner and passes the
    // chosen level back, which is what moves the subtitle to the new text.
    values.effort = AiModelEffort::high;
    panel->setValues(values, calls.handlers());
    QCoreApplication::processEvents();
    EXPECT_TRUE(subtitles().contains(QStringLiteral("Deeper analysis for harder tasks.")));
    // The clock has not moved since the full height was read, so a change of level must neither
    // restart the slide nor alter the height.
    EXPECT_EQ(panel->effortSectionHeight(), full);

    values.thinking = false;
    panel->setValues(values, calls.handlers());
    clock.advance(300);
    EXPECT_EQ(panel->effortSectionHeight(), 0);
    EXPECT_EQ(panel->sectionTitles(), QStringList{QStringLiteral("Thinking")});

    // Chips use a short form and tooltips a long one: extraHigh is "X-High" on the chip and "Extra
    // High" in the tooltip, while max reads the same in both.
    struct Label {
        AiModelEffort effort;
        const char *chip;
        const char *tooltip;
    };
    for (const Label l : {Label{AiModelEffort::medium, "Med", "Medium"}, Label{AiModelEffort::extraHigh, "X-High", "Extra High"},
                          Label{AiModelEffort::max, "Max", "Max"}}) {
        EXPECT_EQ(AiModelSettingsPanel::effortChipLabel(l.effort), QString::fromLatin1(l.chip));
        EXPECT_EQ(AiModelSettingsPanel::effortLongLabel(l.effort), QString::fromLatin1(l.tooltip));
    }
}

TEST(AiModelSettingsPanelTest, TheMarkedTierIsTheFirstMatchingIdOrBudget)
{
    const QList<AiContextBudgetTier> tiers{settingsTier("a", 100), settingsTier("b", 200), settingsTier("c", 300)};
    struct Case {
        std::optional<QString> selected;
        qint64 budget;
        std::optional<QString> marked;
    };
    // Tiers are tried in list order, and the first whose id or token count matches is marked. With
    // "c" and 200, b is reached before c and matches by its count. With no id and 999 nothing
    // matches, so the first tier, a, is marked.
    const Case cases[] = {
        {std::nullopt, 999, QStringLiteral("a")},
        {QStringLiteral("c"), 999, QStringLiteral("c")},
        // An earlier tier whose count equals the budget wins over the id.
        {QStringLiteral("c"), 200, QStringLiteral("b")},
        {QStringLiteral("zz"), 300, QStringLiteral("c")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AiModelSettingsPanel::markedTierId(tiers, c.selected, c.budget), c.marked);
    // With no tiers there is no first one to fall back on, so the answer is empty even though an
    // id and a budget were given.
    EXPECT_EQ(AiModelSettingsPanel::markedTierId({}, QStringLiteral("a"), 100), std::nullopt);

    SettingsCalls calls;
    AiModelSettingsPanel::Values values;
    // Repeats the "c" with 200 conflict on the drawn chips, to show that the panel marks b by the
    // same rule.
    values.capabilities.budgetTiers = tiers;
    values.selectedTierId = QStringLiteral("c");
    values.contextTokenBudget = 200;
    QWidget window;
    auto *panel = new AiModelSettingsPanel(values, calls.handlers());
    showSettingsPanel(window, panel);
    auto *b = panel->findChild<OrvaneOptionChip *>(QStringLiteral("tier-chip-b"));
    auto *c = panel->findChild<OrvaneOptionChip *>(QStringLiteral("tier-chip-c"));
    ASSERT_NE(b, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(b->options().selected);
    EXPECT_FALSE(c->options().selected);
    // A click on the unmarked chip must still be reported with its own id, although selectedTierId
    // already holds "c".
    QTest::mouseClick(c->inkWell(), Qt::LeftButton);
    EXPECT_EQ(calls.calls, QStringList{QStringLiteral("tier c")});
}
