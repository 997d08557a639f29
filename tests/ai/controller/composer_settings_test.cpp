/*
 * Checks how the assistant's composer settings (mode, model, effort, fast mode, thinking, MAX,
 * context tier) are loaded, changed, stored on the machine and shared through the user's account.
 * Many tests build a second controller on the same local storage to stand for a restart, or on
 * another storage to stand for a second machine. hydrateComposerSettingsFromAccount takes in the
 * copy held by the user record or seeds it when there is none. Account writes run in the
 * background, so they must be settled before the account document is read. The last tests cover
 * the mode notice and the mode used for a chat's turn.
 */
#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_tools_core.h"
#include "app/ai/controller/ai_context_budget.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/ai/model/ai_model_catalog.h"
#include "app/platform/get_storage_helper.h"
#include "app/platform/key_value_box.h"
#include "tests/fixtures/assistant_fixture.h"

#include <QSignalSpy>

#include <functional>

using namespace orvane;
using namespace orvane::test;

namespace {

// Grok: fast mode and four effort levels, thinking always on. Sonnet: a
// thinking switch and three effort levels, no fast mode. Composer: fast mode
// only. All offer the tiers "low", "medium" and "high".
const QString kSettingsGrok = QStringLiteral("grok-4.7");
const QString kSettingsSonnet = QStringLiteral("claude-sonnet-5");
const QString kSettingsComposer = QStringLiteral("composer-2.5");
const QString kSettingsUsersDoc = QStringLiteral("Users/") + AssistantFixture::kUserId;

// Gives the tests direct access to the three places a setting can live: the controller, the
// machine's local storage and the account's user document.
class ComposerSettingsTest : public AssistantFixture {
public:
    static AiAssistantChat &chatOf(ControllerAiAssistant &controller) { return controller.chat(); }
    static QString tierOf(ControllerAiAssistant &controller)
    {
        return controller.toolsCore().contextBudget().contextBudgetTierId();
    }

    QVariant stored(const QString &key) { return localStorage.getByKey(key); }
    void storeLocal(const QString &key, const QVariant &value) { localStorage.setByKey(key, value); }
    // Removes the entries altogether instead of storing an empty value, so the next controller
    // finds the keys missing, as on a first start.
    void forget(const QStringList &keys)
    {
        for (const QString &key : keys)
            localStorage.getStorage().remove(key);
    }
    // The settings the account document holds, none without the field.
    std::optional<QVariantMap> accountSettings()
    {
        // Pending writes are finished first, or a setting just changed could be missed. The empty
        // optional lets a caller tell a missing field from a field that holds an empty map.
        settleWrites();
        const std::optional<QVariantMap> user = store.read(kSettingsUsersDoc);
        if (!user || !user->contains(QStringLiteral("composerSettings")))
            return std::nullopt;
        return user->value(QStringLiteral("composerSettings")).toMap();
    }
    // The settings exist twice, in the stored document and in the loaded user record that
    // hydration reads, so both copies have to go. The document is put back whole with its other
    // fields kept.
    void dropAccountSettings()
    {
        std::optional<QVariantMap> user = store.read(kSettingsUsersDoc);
        ASSERT_TRUE(user);
        user->remove(QStringLiteral("composerSettings"));
        store.put(kSettingsUsersDoc, *user);
        world.user->composerSettings.reset();
    }
    // Lets a running account write finish.
    void settleAccountWrite(ControllerAiAssistant &controller)
    {
        // The wait is bounded, so a write that never ends is reported as a failure here and does
        // not hang the test. Only after the controller's flag drops are the store's own writes
        // settled.
        EXPECT_TRUE(driveUntil([&controller] { return !controller.chat().isComposerSettingsWriteInFlight(); }, 100));
        settleWrites();
    }
};

// "agent" in storage counts as the old default only while the legacy marker is missing. The first
// load turns it into "auto" and sets the marker, so the same text stored later is taken as the
// user's choice.
TEST_F(ComposerSettingsTest, TheOldAgentDefaultLoadsAsAutoOnceAndALaterAgentChoiceStays)
{
    storeLocal(QStringLiteral("ai_agent_mode"), QStringLiteral("agent"));
    ControllerAiAssistant &first = makeController();
    EXPECT_EQ(first.agentMode(), AiAgentMode::auto_);
    EXPECT_EQ(chatOf(first).storedAgentMode(), AiAgentMode::auto_);
    EXPECT_EQ(stored(QStringLiteral("ai_agent_mode")), QVariant(QStringLiteral("auto")));
    EXPECT_EQ(stored(QStringLiteral("ai_agent_mode_legacy_agent_default_v1")), QVariant(true));

    // The user picks Agent; the next start keeps it.
    first.setAgentMode(AiAgentMode::agent);
    // Picking a mode also changes the mode of the turn at once.
    EXPECT_EQ(first.toolsCore().turnAgentMode(), AiAgentMode::agent);
    EXPECT_EQ(stored(QStringLiteral("ai_agent_mode")), QVariant(QStringLiteral("agent")));
    ControllerAiAssistant &second = makeController();
    EXPECT_EQ(second.agentMode(), AiAgentMode::agent);
    // Only the chosen mode comes back from storage. The turn's mode starts on auto in a new
    // controller, even with Agent chosen.
    EXPECT_EQ(second.toolsCore().turnAgentMode(), AiAgentMode::auto_);
    EXPECT_EQ(stored(QStringLiteral("ai_agent_mode")), QVariant(QStringLiteral("agent")));
}

// Each case plants raw values, builds a controller on them and looks at what it made of them.
// Loading must replace an unusable value by a default, or drop it from a list, without losing the
// good values beside it.
TEST_F(ComposerSettingsTest, StoredSettingsOfTheWrongShapeReadAsDefaults)
{
    // Every key a case may plant or a controller may write back has to be listed, since all cases
    // share one storage. A key left out would carry its value into the next case.
    const QStringList keys{QStringLiteral("ai_agent_mode"),         QStringLiteral("ai_selected_model_id"),
                           QStringLiteral("ai_auto_model"),         QStringLiteral("ai_max_mode"),
                           QStringLiteral("ai_fast_mode"),          QStringLiteral("ai_thinking_enabled"),
                           QStringLiteral("ai_model_effort"),       QStringLiteral("ai_context_budget_tier"),
                           QStringLiteral("ai_model_composer_configs"), QStringLiteral("ai_recent_model_ids"),
                           QStringLiteral("ai_extra_model_ids"),    QStringLiteral("ai_recent_models_customized")};
    struct Case {
        const char *name;
        QVariantMap values;
        // The lambdas capture nothing, so the fixture is handed in for those cases that also look
        // at what was written back to storage.
        std::function<void(ComposerSettingsTest &, ControllerAiAssistant &)> check;
    };
    const Case cases[] = {
        {"a mode that is no text, a flag that is text",
         {{QStringLiteral("ai_agent_mode"), 42}, {QStringLiteral("ai_auto_model"), QStringLiteral("yes")},
          {QStringLiteral("ai_max_mode"), 1}},
         [](ComposerSettingsTest &, ControllerAiAssistant &c) {
             // Neither the text "yes" nor the number 1 counts as true: a flag is accepted only as
             // a real boolean.
             EXPECT_EQ(c.agentMode(), AiAgentMode::auto_);
             EXPECT_FALSE(c.autoModel());
             EXPECT_FALSE(c.maxMode());
         }},
        {"an unknown mode and effort",
         {{QStringLiteral("ai_agent_mode"), QStringLiteral("turbo")},
          {QStringLiteral("ai_model_effort"), QVariantMap{{QStringLiteral("level"), 3}}}},
         [](ComposerSettingsTest &, ControllerAiAssistant &c) {
             EXPECT_EQ(c.agentMode(), AiAgentMode::auto_);
             // An effort stored as a map is treated like an unknown one and gives medium.
             EXPECT_EQ(c.modelEffort(), AiModelEffort::medium);
         }},
        {"an unknown model falls back to the default and is written back",
         {{QStringLiteral("ai_selected_model_id"), QStringLiteral("gpt-nowhere")}},
         [](ComposerSettingsTest &t, ControllerAiAssistant &c) {
             EXPECT_EQ(c.selectedModelId(), AiModelCatalog::defaultModel().id);
             // The replacement is stored right on loading, so the unknown id is gone from storage
             // after one start.
             EXPECT_EQ(t.stored(QStringLiteral("ai_selected_model_id")), QVariant(AiModelCatalog::defaultModel().id));
         }},
        {"a retired model becomes its successor",
         {{QStringLiteral("ai_selected_model_id"), QStringLiteral("claude-sonnet-4-6")},
          {QStringLiteral("ai_thinking_enabled"), false}},
         [](ComposerSettingsTest &t, ControllerAiAssistant &c) {
             EXPECT_EQ(c.selectedModelId(), kSettingsSonnet);
             EXPECT_EQ(t.stored(QStringLiteral("ai_selected_model_id")), QVariant(kSettingsSonnet));
             // Thinking was stored as off and stays off, because the successor has a thinking
             // switch as well.
             EXPECT_FALSE(c.thinkingEnabled());
         }},
        {"a model whose thinking cannot be switched off thinks",
         {{QStringLiteral("ai_selected_model_id"), kSettingsGrok}, {QStringLiteral("ai_thinking_enabled"), false},
          {QStringLiteral("ai_model_effort"), QStringLiteral("xhigh")}},
         [](ComposerSettingsTest &, ControllerAiAssistant &c) {
             // The stored false has no effect on a model without a thinking switch. The effort is
             // kept: "xhigh" is the stored name of extraHigh, which this model offers.
             EXPECT_TRUE(c.thinkingEnabled());
             EXPECT_EQ(c.modelEffort(), AiModelEffort::extraHigh);
         }},
        {"flags stored as text keep their defaults; an effort the model lacks becomes medium",
         {{QStringLiteral("ai_selected_model_id"), kSettingsSonnet}, {QStringLiteral("ai_thinking_enabled"), QStringLiteral("no")},
          {QStringLiteral("ai_fast_mode"), QStringLiteral("true")}, {QStringLiteral("ai_model_effort"), QStringLiteral("max")}},
         [](ComposerSettingsTest &, ControllerAiAssistant &c) {
             // "no" and "true" are texts, so the defaults hold: thinking on, fast mode off. "max"
             // is a known effort but not one of this model's three levels, so medium is used.
             EXPECT_TRUE(c.thinkingEnabled());
             EXPECT_FALSE(c.fastMode());
             EXPECT_EQ(c.modelEffort(), AiModelEffort::medium);
         }},
        {"a tier the model lacks becomes the tier of its default budget",
         {{QStringLiteral("ai_selected_model_id"), kSettingsGrok}, {QStringLiteral("ai_context_budget_tier"), QStringLiteral("giant")}},
         [](ComposerSettingsTest &, ControllerAiAssistant &c) { EXPECT_EQ(tierOf(c), QStringLiteral("low")); }},
        {"per-model choices keep only the well-formed entries",
         {{QStringLiteral("ai_model_composer_configs"),
           QVariantMap{{QStringLiteral(" "), QVariantMap{{QStringLiteral("fastMode"), true}}},
                       {kSettingsGrok, QStringLiteral("fast")},
                       {kSettingsSonnet, QVariantMap{{QStringLiteral("fastMode"), QStringLiteral("yes")},
                                                     {QStringLiteral("thinkingEnabled"), 0}}}}}},
         [](ComposerSettingsTest &, ControllerAiAssistant &c) {
             const QHash<QString, AiModelComposerConfig> configs = chatOf(c).modelComposerConfigs();
             // Of three entries the blank model id and the one whose value is a text are dropped.
             // The third is a map and stays, but both its fields have the wrong type, so it equals
             // a config with nothing set.
             ASSERT_EQ(configs.size(), 1);
             EXPECT_EQ(configs.value(kSettingsSonnet), AiModelComposerConfig());
         }},
        {"per-model choices that are no map read as none",
         {{QStringLiteral("ai_model_composer_configs"), QVariantList{1, 2}}},
         [](ComposerSettingsTest &, ControllerAiAssistant &c) { EXPECT_TRUE(chatOf(c).modelComposerConfigs().isEmpty()); }},
        {"a recent list that is no list starts from the selection and the extra models",
         {{QStringLiteral("ai_recent_model_ids"), kSettingsSonnet},
          {QStringLiteral("ai_extra_model_ids"), QVariantList{QStringLiteral("claude-sonnet-4-6"), 5, QStringLiteral("x"),
                                                              kSettingsGrok, kSettingsComposer}}},
         [](ComposerSettingsTest &, ControllerAiAssistant &c) {
             // No model is stored, so the selection is the default, Grok, and leads the list. Of
             // the extra ids the retired one becomes Sonnet, 5 and "x" are dropped, Grok is
             // already listed and Composer is added last.
             EXPECT_EQ(c.recentModelIds(), (QStringList{kSettingsGrok, kSettingsSonnet, kSettingsComposer}));
             EXPECT_TRUE(chatOf(c).recentModelsCustomized());
         }},
        {"a stored recent list keeps known models, each once, at most five",
         {{QStringLiteral("ai_recent_model_ids"),
           QVariantList{QStringLiteral("claude-sonnet-4-6"), 7, QStringLiteral("nope"), kSettingsSonnet, kSettingsGrok,
                        kSettingsComposer, QStringLiteral("claude-opus-5"), QStringLiteral("kimi-k3"),
                        QStringLiteral("gemini-3.1-pro")}}},
         [](ComposerSettingsTest &, ControllerAiAssistant &c) {
             // The retired id becomes Sonnet, so the Sonnet entry after it is a repeat. With 7 and
             // "nope" dropped, Grok, Composer, Opus and Kimi fill the five places and the last
             // Gemini entry is cut off.
             EXPECT_EQ(c.recentModelIds(), (QStringList{kSettingsSonnet, kSettingsGrok, kSettingsComposer,
                                                        QStringLiteral("claude-opus-5"), QStringLiteral("kimi-k3")}));
         }},
        {"under automatic choice the first recent list is empty and not the user's own",
         {{QStringLiteral("ai_auto_model"), true}},
         [](ComposerSettingsTest &, ControllerAiAssistant &c) {
             EXPECT_TRUE(c.recentModelIds().isEmpty());
             EXPECT_FALSE(chatOf(c).recentModelsCustomized());
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing comes before planting and both before the controller is made, because it takes
        // its settings from storage when it starts.
        forget(keys);
        for (auto it = c.values.cbegin(); it != c.values.cend(); ++it)
            storeLocal(it.key(), it.value());
        ControllerAiAssistant &controller = makeController();
        c.check(*this, controller);
    }
}

// Choices are kept for each model. The test sets them on one model, sets others on Composer, and
// expects both sets back after a switch and again after a restart.
TEST_F(ComposerSettingsTest, SwitchingToAnotherModelAndBackRestoresTheFirstModelsChoices)
{
    struct Case {
        const char *name;
        QString model;
        bool fast;
        bool thinking;
        AiModelEffort effort;
        QString tier;
    };
    // The values differ from the defaults where the model allows it, so a restore that fell back
    // to defaults would be noticed. Sonnet's false for fast mode is the only value it can have.
    const Case cases[] = {
        {"fast and effort", kSettingsGrok, true, true, AiModelEffort::extraHigh, QStringLiteral("medium")},
        {"thinking off and effort", kSettingsSonnet, false, false, AiModelEffort::low, QStringLiteral("high")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ControllerAiAssistant &controller = makeController();
        // The model has to be chosen first: the setters that follow store their value for
        // whichever model is selected at that moment.
        controller.setSelectedModelId(c.model);
        controller.setFastMode(c.fast);
        controller.setThinkingEnabled(c.thinking);
        controller.setModelEffort(c.effort);
        controller.setContextBudgetTier(c.tier);
        pumpFrames();

        // On B the user chooses otherwise.
        controller.setSelectedModelId(kSettingsComposer);
        // The opposite of the first model's value, so the two models can only pass if their
        // choices are stored apart.
        controller.setFastMode(!c.fast);
        controller.setContextBudgetTier(QStringLiteral("low"));
        pumpFrames();
        EXPECT_EQ(tierOf(controller), QStringLiteral("low"));

        controller.setSelectedModelId(c.model);
        // Checked without pumping frames: the switch back must have restored the choices by the
        // time the setter returns.
        EXPECT_EQ(controller.fastMode(), c.fast);
        EXPECT_EQ(controller.thinkingEnabled(), c.thinking);
        EXPECT_EQ(controller.modelEffort(), c.effort);
        EXPECT_EQ(tierOf(controller), c.tier);

        // And so after a restart on this machine.
        ControllerAiAssistant &restarted = makeController();
        EXPECT_EQ(restarted.selectedModelId(), c.model);
        EXPECT_EQ(restarted.fastMode(), c.fast);
        EXPECT_EQ(restarted.thinkingEnabled(), c.thinking);
        EXPECT_EQ(restarted.modelEffort(), c.effort);
        EXPECT_EQ(tierOf(restarted), c.tier);
        // Composer's choices survived the restart too, not only those of the model that was
        // selected when it happened.
        restarted.setSelectedModelId(kSettingsComposer);
        EXPECT_EQ(restarted.fastMode(), !c.fast);
        EXPECT_EQ(tierOf(restarted), QStringLiteral("low"));
    }
}

// Automatic choice is stored like a model of its own, under the key "auto". Grok has effort high
// and "auto" has low, so each toggle must change the effort accordingly.
TEST_F(ComposerSettingsTest, AutomaticChoiceKeepsItsOwnChoicesAndAQuickToggleBackMeasuresOnce)
{
    ControllerAiAssistant &controller = assistant();
    AiAssistantToolsCore &tools = controller.toolsCore();
    controller.setSelectedModelId(kSettingsGrok);
    controller.setModelEffort(AiModelEffort::high);
    controller.setAutoModel(true);
    EXPECT_EQ(controller.modelDisplayLabel(), QStringLiteral("Auto"));
    controller.setModelEffort(AiModelEffort::low);
    EXPECT_EQ(chatOf(controller).modelComposerConfigs().value(QStringLiteral("auto")).effortId, QStringLiteral("low"));
    // Lets the follow-ups of the choices above run first; otherwise they would raise the revision
    // after it was read.
    pumpFrames();

    // Off and on again within one event: only the follow-up of the last
    // choice measures the context again.
    const qint64 revision = tools.contextConfigRevision();
    controller.setAutoModel(false);
    EXPECT_EQ(controller.modelEffort(), AiModelEffort::high);
    controller.setAutoModel(true);
    EXPECT_EQ(controller.modelEffort(), AiModelEffort::low);
    pumpFrames();
    // Two toggles raise the revision by one and not by two, as the first one's follow-up was
    // overtaken by the second.
    EXPECT_EQ(tools.contextConfigRevision(), revision + 1);
    EXPECT_EQ(stored(QStringLiteral("ai_auto_model")), QVariant(true));
}

// The list holds at most five models, newest first. The test also covers a repeated choice and an
// unknown id.
TEST_F(ComposerSettingsTest, ChosenModelsLeadTheRecentListAndASixthPushesTheOldestOut)
{
    ControllerAiAssistant &controller = assistant();
    EXPECT_EQ(controller.recentModelIds(), QStringList{kSettingsGrok});
    // With Grok there from the start, the first four picks fill the list. Sonnet then pushes Grok
    // out and Opus pushes Composer out, leaving the last five picks in reverse order.
    const QStringList picks{kSettingsComposer, QStringLiteral("gemini-3.8-flash"), QStringLiteral("gemini-3.1-pro"),
                            QStringLiteral("claude-haiku-4-5"), kSettingsSonnet, QStringLiteral("claude-opus-5")};
    for (const QString &model : picks)
        controller.setSelectedModelId(model);
    EXPECT_EQ(controller.recentModelIds(),
              (QStringList{QStringLiteral("claude-opus-5"), kSettingsSonnet, QStringLiteral("claude-haiku-4-5"),
                           QStringLiteral("gemini-3.1-pro"), QStringLiteral("gemini-3.8-flash")}));

    // Choosing a listed model again moves it to the front; an unknown one is not listed.
    controller.setSelectedModelId(QStringLiteral("claude-haiku-4-5"));
    controller.setSelectedModelId(QStringLiteral("nowhere-model"));
    const QStringList expected{QStringLiteral("claude-haiku-4-5"), QStringLiteral("claude-opus-5"), kSettingsSonnet,
                               QStringLiteral("gemini-3.1-pro"), QStringLiteral("gemini-3.8-flash")};
    // The repeated model moved to the front without a second entry, and the unknown id neither
    // joined the list nor pushed anything out.
    EXPECT_EQ(controller.recentModelIds(), expected);
    EXPECT_EQ(stored(QStringLiteral("ai_recent_model_ids")).toStringList(), expected);
    EXPECT_EQ(stored(QStringLiteral("ai_recent_models_customized")), QVariant(true));
}

// While MAX is on, the model offers no controls and the effort is forced to max. Leaving MAX does
// not bring back the values set before it.
TEST_F(ComposerSettingsTest, MaxModeOffersNoModelControlsAndForcesWhatTheModelAllows)
{
    struct Case {
        const char *name;
        QString model;
        // What thinkingEnabled() reports under MAX. A model with a switch is turned on, over the
        // false set just before. One without a switch reports false here and true again once MAX
        // is off.
        bool thinkingUnderMax;
    };
    const Case cases[] = {
        {"thinking always on", kSettingsGrok, false},
        {"thinking switch", kSettingsSonnet, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ControllerAiAssistant &controller = makeController();
        controller.setSelectedModelId(c.model);
        controller.setThinkingEnabled(false);
        controller.setModelEffort(AiModelEffort::low);
        controller.setMaxMode(true);
        EXPECT_FALSE(controller.supportsEffort());
        EXPECT_FALSE(controller.supportsFast());
        EXPECT_FALSE(controller.supportsThinkingToggle());
        // With MAX on the capabilities equal a default-constructed value, so a view built from
        // them shows the same as the three single queries above.
        EXPECT_EQ(controller.modelSettingsCapabilities(), AiModelSettingsCapabilities());
        EXPECT_TRUE(controller.modelDisplayLabel().endsWith(QStringLiteral(" · MAX")));
        EXPECT_EQ(controller.modelEffort(), AiModelEffort::max);
        EXPECT_EQ(controller.thinkingEnabled(), c.thinkingUnderMax);
        // The controls do nothing while MAX is on.
        controller.setModelEffort(AiModelEffort::high);
        // Reads the field itself, since a getter that answered max by itself while MAX is on could
        // hide a changed value.
        EXPECT_EQ(chatOf(controller)._modelEffort, AiModelEffort::max);

        // Leaving MAX keeps what it set.
        controller.setMaxMode(false);
        // The effort was low before MAX, yet max remains afterwards: the earlier choice was
        // overwritten and not set aside.
        EXPECT_EQ(controller.modelEffort(), AiModelEffort::max);
        EXPECT_TRUE(controller.thinkingEnabled());
        EXPECT_FALSE(controller.modelDisplayLabel().contains(QStringLiteral("MAX")));
    }
}

// An account without settings receives this machine's current ones, once for each user id. The
// steps share one controller because it remembers the id it has already synced.
TEST_F(ComposerSettingsTest, AnAccountWithoutSettingsIsSeededOncePerUser)
{
    ControllerAiAssistant &controller = assistant();
    // The seeding below only happens when the user record has no settings, so this is made sure of
    // first.
    ASSERT_FALSE(world.user->composerSettings);
    controller.hydrateComposerSettingsFromAccount();
    settleAccountWrite(controller);
    const std::optional<QVariantMap> seeded = accountSettings();
    ASSERT_TRUE(seeded);
    // The stored map is read back through fromMap and compared with the live settings, so a field
    // lost on writing or reading would show. The loaded user record must have been brought up to
    // date as well.
    EXPECT_EQ(AiComposerSettings::fromMap(*seeded), chatOf(controller)._currentComposerSettings());
    EXPECT_EQ(world.user->composerSettings, chatOf(controller)._currentComposerSettings());

    // Already seeded for this user: a record that again lacks them is not written.
    dropAccountSettings();
    // The user id is unchanged, so the missing settings are left missing and neither copy is
    // filled again.
    controller.hydrateComposerSettingsFromAccount();
    settleAccountWrite(controller);
    EXPECT_FALSE(accountSettings());
    EXPECT_FALSE(world.user->composerSettings);

    // Another user on this machine gets them once too.
    const QString other = QStringLiteral("u-second");
    // The signed-in id and the id inside the user record are changed together, so the controller
    // sees one consistent second user whose record has no settings.
    world.signedInUserId = other;
    world.user->userProvider->uid = other;
    controller.hydrateComposerSettingsFromAccount();
    settleAccountWrite(controller);
    EXPECT_EQ(chatOf(controller).composerSettingsSyncedUid(), other);
    EXPECT_EQ(world.user->composerSettings, chatOf(controller)._currentComposerSettings());

    // A guest's choices stay on the machine.
    world.user->composerSettings.reset();
    // For an anonymous user neither the setter nor the hydration may write to the account, while
    // local storage still takes the new mode.
    world.user->userProvider->isAnonymous = true;
    controller.setAgentMode(AiAgentMode::plan);
    controller.hydrateComposerSettingsFromAccount();
    settleAccountWrite(controller);
    EXPECT_FALSE(world.user->composerSettings);
    EXPECT_EQ(stored(QStringLiteral("ai_agent_mode")), QVariant(QStringLiteral("plan")));
}

// One controller writes its settings to the account and another with separate storage takes them
// over. Reading back one's own write must not count as news.
TEST_F(ComposerSettingsTest, SettingsFollowTheUserToAnotherMachineAndAnEchoChangesNothing)
{
    ControllerAiAssistant &here = assistant();
    here.setSelectedModelId(kSettingsSonnet);
    here.setThinkingEnabled(false);
    here.setModelEffort(AiModelEffort::high);
    here.setAgentMode(AiAgentMode::ask);
    // The setters start the write in the background, so it has to be finished before the document
    // is read and before the other machine looks.
    settleAccountWrite(here);
    const std::optional<QVariantMap> written = accountSettings();
    ASSERT_TRUE(written);
    // Only the one field of the user document changed.
    EXPECT_EQ(store.read(kSettingsUsersDoc)->keys(),
              (QStringList{QStringLiteral("composerSettings"), QStringLiteral("uid")}));

    // The account's echo of this machine's write is not applied again.
    here.chat()._fastMode = true;
    // The field was changed past its setter, so the account was not told and its copy is still the
    // one this machine wrote. Applying that copy again would reset the flag.
    here.hydrateComposerSettingsFromAccount();
    EXPECT_TRUE(here.fastMode());

    // A separate storage makes this controller a second machine: it starts on the default model
    // and learns the choices only from the account.
    ControllerAiAssistant &there = makeController(otherDeviceStorage());
    EXPECT_EQ(there.selectedModelId(), AiModelCatalog::defaultModel().id);
    QSignalSpy notified(&there, &ChangeNotifier::changed);
    there.hydrateComposerSettingsFromAccount();
    EXPECT_EQ(there.selectedModelId(), kSettingsSonnet);
    EXPECT_FALSE(there.thinkingEnabled());
    EXPECT_EQ(there.modelEffort(), AiModelEffort::high);
    EXPECT_EQ(there.agentMode(), AiAgentMode::ask);
    // Settings taken from the account are also stored on this machine, so its next start has them
    // without the account.
    EXPECT_EQ(otherDeviceStorage().getByKey(QStringLiteral("ai_selected_model_id")), QVariant(kSettingsSonnet));
    EXPECT_EQ(otherDeviceStorage().getByKey(QStringLiteral("ai_agent_mode")), QVariant(QStringLiteral("ask")));
    pumpFrames();
    // Model, thinking, effort and mode all changed, but listeners are told once.
    EXPECT_EQ(notified.count(), 1);

    // A newer copy in the account replaces the applied one.
    world.user->composerSettings->effortId = QStringLiteral("low");
    // Only the effort differs from the copy applied before, and that is enough for the account's
    // copy to be applied again.
    there.hydrateComposerSettingsFromAccount();
    EXPECT_EQ(there.modelEffort(), AiModelEffort::low);
}

// While a write runs, the account's copy may be older than the local choice and must be ignored.
// With no write running, a differing copy is taken over.
TEST_F(ComposerSettingsTest, AnAccountReconciliationWaitsForTheRunningWrite)
{
    ControllerAiAssistant &controller = assistant();
    controller.setAgentMode(AiAgentMode::plan);
    // Finishing this write also fills the user record's settings, which are copied below and must
    // exist by then.
    settleAccountWrite(controller);
    // An older copy arrives while the next write still runs: it does not
    // undo the choice.
    AiComposerSettings older = *world.user->composerSettings;
    older.agentModeId = QStringLiteral("agent");
    world.user->composerSettings = older;
    controller.chat()._composerSettingsWriteInFlight = true;
    // The flag set by hand stands for a write under way, so the test does not depend on catching a
    // real one in time.
    controller.hydrateComposerSettingsFromAccount();
    EXPECT_EQ(controller.agentMode(), AiAgentMode::plan);
    // Once no write runs, the account's differing copy wins.
    controller.chat()._composerSettingsWriteInFlight = false;
    controller.hydrateComposerSettingsFromAccount();
    EXPECT_EQ(controller.agentMode(), AiAgentMode::agent);
    // The account's mode also replaces the stored one. "agent" stays as it is here, since the
    // change of the old default applies to loading from local storage.
    EXPECT_EQ(stored(QStringLiteral("ai_agent_mode")), QVariant(QStringLiteral("agent")));
}

// Showing a notice again must restart its three seconds, whether the text is the same or new.
TEST_F(ComposerSettingsTest, TheModeNoticeHidesThreeSecondsAfterItWasLastShown)
{
    struct Case {
        const char *name;
        AiAgentMode second;
        QString shown;
    };
    // The second call comes from Ask, yet the expected texts begin with Auto. Going from Ask to
    // Ask leaves the first notice standing.
    const Case cases[] = {
        {"the same notice again", AiAgentMode::ask, QStringLiteral("Auto → Ask")},
        {"a newer notice", AiAgentMode::plan, QStringLiteral("Auto → Plan")},
    };
    AiAssistantChat &chat = assistant().chat();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        chat._showEffectiveModeNotice(true, AiAgentMode::auto_, AiAgentMode::ask);
        clock.advance(2000);
        chat._showEffectiveModeNotice(true, AiAgentMode::ask, c.second);
        clock.advance(2500);
        // Shown at 0 and again at 2000 ms, checked at 4500: past the 3000 of the first showing but
        // only 2500 after the second. The next step reaches 5000 and hides it.
        pumpFrames();
        EXPECT_EQ(assistant().effectiveModeNotice(), c.shown);
        clock.advance(500);
        pumpFrames();
        EXPECT_EQ(assistant().effectiveModeNotice(), std::nullopt);
    }
    // With the first flag false and the last one true the notice is worded as a suggestion that
    // names only the target mode.
    chat._showEffectiveModeNotice(false, AiAgentMode::auto_, AiAgentMode::plan, true);
    EXPECT_EQ(assistant().effectiveModeNotice(), QStringLiteral("Agent suggests Plan mode"));
}

// The mode a chat was routed to applies only while the composer is on auto. A mode the user pinned
// wins over it.
TEST_F(ComposerSettingsTest, AChatsRoutedModeDrivesItsTurnOnlyWhileTheComposerIsOnAuto)
{
    struct Case {
        const char *name;
        AiAgentMode composer;
        std::optional<AiAgentMode> routed;
        AiAgentMode turn;
    };
    const Case cases[] = {
        {"auto takes the chat's mode", AiAgentMode::auto_, AiAgentMode::plan, AiAgentMode::plan},
        {"a chat never routed turns auto", AiAgentMode::auto_, std::nullopt, AiAgentMode::auto_},
        {"a pinned mode stays", AiAgentMode::debug, AiAgentMode::plan, AiAgentMode::debug},
    };
    ControllerAiAssistant &controller = assistant();
    AiAssistantToolsCore &tools = controller.toolsCore();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        controller.setAgentMode(c.composer);
        // Set after setAgentMode, which changes the turn's mode itself. Under auto the start value
        // is ask, which no case expects, so the call below has to replace it to pass.
        tools._turnAgentMode = c.composer == AiAgentMode::auto_ ? AiAgentMode::ask : c.composer;
        // Without this the entry for chat A from the first case would still be there in the
        // second, which needs a chat that was never routed.
        tools._agentModeByChatId.clear();
        if (c.routed)
            tools._agentModeByChatId.insert(QStringLiteral("A"), *c.routed);
        controller.chat()._applyAgentModeForChat(QStringLiteral("A"));
        EXPECT_EQ(tools.turnAgentMode(), c.turn);
    }
}

} // namespace
