/*
 * Checks when typed text is stopped before it reaches the agent, what is answered instead, and
 * when a reply counts as a yes to an earlier offer. The first fixture installs two of the confirm
 * helper's functions as shared hooks, so its tests run the guard with those rules in place. The
 * remaining tests call the gibberish, reply and confirmation functions directly and need no hooks.
 */
#include "app/ai/activity/ai_turn_rule_hooks.h"
#include "app/ai/composer/ai_composer_input_guard.h"
#include "app/ai/runner/ai_suggestion_confirm_helper.h"
#include "tests/ai/qstring_printer.h"

#include <gtest/gtest.h>

using namespace orvane;

namespace {

class InputGuardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AiTurnRuleHooks::install({&AiSuggestionConfirmHelper::isBareConfirmation,
                                  &AiSuggestionConfirmHelper::looksLikeAcceptingSuggestion});
    }
    // Hooks are installed through a static call and outlive the fixture object, so the empty set
    // goes back in after each test.
    void TearDown() override { AiTurnRuleHooks::install({}); }

    static bool guarded(const QString &text, const std::optional<QString> &assistant = std::nullopt)
    {
        return AiComposerInputGuard::shouldShortCircuitBeforeAgent(false, false, assistant, text);
    }
};

TEST_F(InputGuardTest, ShortCircuitsOnlyAccidentalInput)
{
    // Length alone does not decide: "k" is stopped while "y" and "?" pass, and "wat" is stopped
    // while "bug" passes. A closing question mark lets "qwrtp?" through, and blank text is not
    // treated as stray.
    const struct {
        const char *text;
        bool guarded;
    } rows[] = {
        {"k", true},       {"y", false},      {"ok", false},        {"hi", false},   {"?", false},
        {"  ", false},     {"sdfgh", true},   {"asdfgh", false},    {"zz?", false},  {"qwrtp?", false},
        {"bug", false},    {"xk", true},      {"hello", false},     {"thanks", false},
        {"make it blue", false},             {"wat", true},
    };
    for (const auto &row : rows)
        EXPECT_EQ(guarded(row.text), row.guarded) << row.text;

    // Each pass sets exactly one of the two flags, so either one alone must let through inputs
    // that are stopped when both are false.
    for (const bool attachment : {true, false}) {
        EXPECT_FALSE(AiComposerInputGuard::shouldShortCircuitBeforeAgent(attachment, !attachment, std::nullopt, "k"));
        EXPECT_FALSE(AiComposerInputGuard::shouldShortCircuitBeforeAgent(attachment, !attachment, std::nullopt, "sdfgh"));
    }
}

TEST_F(InputGuardTest, AnAcceptedOfferIsNoStrayInput)
{
    // The offer puts "dk" in quotes. Without the offer those two letters are stray input; with it
    // they answer the question, even with "!" added.
    const QString offer = QStringLiteral("Want me to add dark mode? Just say \"dk\".");
    EXPECT_TRUE(guarded("dk"));
    EXPECT_FALSE(guarded("dk", offer));
    EXPECT_FALSE(guarded("dk!", offer));
}

TEST_F(InputGuardTest, CodePointsCountForTheShortRule)
{
    // One emoji is two UTF-16 units but a single code point.
    EXPECT_TRUE(guarded(QString::fromUcs4(U"\U0001F600")));
    // Four UTF-16 units, yet two code points, so still short. Three emoji are the first count to
    // pass.
    EXPECT_TRUE(guarded(QString::fromUcs4(U"\U0001F600\U0001F600")));
    EXPECT_FALSE(guarded(QString::fromUcs4(U"\U0001F600\U0001F600\U0001F600")));
}

TEST(InputGuardGibberishTest, SingleWordsThatLookRandom)
{
    // The length bounds are tested on both sides: "ab" is too short and "abc" is not, while 24
    // consonants count as gibberish and 25 do not. A digit, a space or a question mark rules a
    // text out.
    const struct {
        const char *text;
        bool gibberish;
    } rows[] = {
        {"sdfgh", true},  {"aaaa", true},    {"abab", true},   {"asdfgh", false}, {"hello", false},
        {"fixit", false}, {"ab", false},     {"xyz1", false},  {"two words", false},
        {"bcdfghjklmnpqrstvwxzbcdfg", false}, {"bcdfghjklmnpqrstvwxzbcdf", true}, {"Fixing", false},
        {"abcdefghijk", false},               {"abc", true},    {"xyz?", false},
    };
    for (const auto &row : rows)
        EXPECT_EQ(AiComposerInputGuard::looksLikeAccidentalGibberish(row.text), row.gibberish) << row.text;
}

TEST(InputGuardReplyTest, ReplyParagraphs)
{
    // For the single letter, neither the assistant text nor the letter appears in the reply.
    EXPECT_EQ(AiComposerInputGuard::replyFor("ignored", " k "),
              "Looks like that message got cut off — what did you want to do next?");
    EXPECT_EQ(AiComposerInputGuard::replyFor(std::nullopt, " sdfgh "),
              "`sdfgh` doesn't read as a real request — likely a stray keystroke or a message that didn't finish.\n\n"
              "What do you want next?");
    // Both arguments are trimmed, and the assistant text becomes a paragraph of its own between
    // the explanation and the question.
    EXPECT_EQ(AiComposerInputGuard::replyFor("  I added the login screen.  ", "sdfgh"),
              "`sdfgh` doesn't read as a real request — likely a stray keystroke or a message that didn't finish.\n\n"
              "I added the login screen.\n\nWhat do you want next?");
}

TEST(SuggestionConfirmTest, BareConfirmationsAndRefusals)
{
    // "thats" is the one row expected to fail.
    for (const char *text : {"yes please", "Go ahead!", "lgtm", "do it now", "lets go", "keep going", "thats"}) {
        const bool expected = QString(text) != "thats";
        EXPECT_EQ(AiSuggestionConfirmHelper::isBareConfirmation(text), expected) << text;
    }
    // Words that add an instruction make it more than a bare yes.
    EXPECT_FALSE(AiSuggestionConfirmHelper::isBareConfirmation("yes, but change the colour"));
    EXPECT_FALSE(AiSuggestionConfirmHelper::isBareConfirmation("   "));
    EXPECT_TRUE(AiSuggestionConfirmHelper::looksLikeRefusal("Nope."));
    EXPECT_FALSE(AiSuggestionConfirmHelper::looksLikeRefusal("no thanks, later"));
}

TEST(SuggestionConfirmTest, AcceptingTheOffer)
{
    // "dark" is accepted because the offer quotes it as a cue; "sure" is accepted without being
    // one.
    const QString darkOffer = QStringLiteral("Should I add a dark mode too? Just say \"dark\" and I'll wire it.");
    for (const char *reply : {"dark", "Dark!", "dark please", "sure"})
        EXPECT_TRUE(AiSuggestionConfirmHelper::looksLikeAcceptingSuggestion(darkOffer, reply)) << reply;
    EXPECT_FALSE(AiSuggestionConfirmHelper::looksLikeAcceptingSuggestion(darkOffer, "no"));
    EXPECT_FALSE(AiSuggestionConfirmHelper::looksLikeAcceptingSuggestion(darkOffer, "light"));

    // A number is accepted here because the assistant text lists it as an option; the same "2"
    // after a plain statement is refused.
    const QString choices = QStringLiteral("Two ways to go:\n1. Keep the list\n2. Switch to a grid");
    EXPECT_TRUE(AiSuggestionConfirmHelper::looksLikeAcceptingSuggestion(choices, "2"));
    EXPECT_TRUE(AiSuggestionConfirmHelper::looksLikeAcceptingSuggestion(choices, "#2."));
    EXPECT_TRUE(AiSuggestionConfirmHelper::looksLikeAcceptingSuggestion(choices, "both"));
    EXPECT_FALSE(AiSuggestionConfirmHelper::looksLikeAcceptingSuggestion("The build is green now.", "2"));
    EXPECT_FALSE(AiSuggestionConfirmHelper::looksLikeAcceptingSuggestion(std::nullopt, "both"));
    EXPECT_TRUE(AiSuggestionConfirmHelper::looksLikeAcceptingSuggestion("Want me to refactor the store?", "both"));
    // Quoted and unquoted cues are both found, in text order, and "say it" yields none.
    EXPECT_EQ(AiSuggestionConfirmHelper::_extractedCues("Reply with 'ship-now' or type go-live, or say it"),
              QStringList({"ship-now", "go-live"}));
}

} // namespace
