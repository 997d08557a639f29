/*
 * Holds the composer's choices, from agent mode and model to effort and recent models, and carries
 * them between memory, local storage and the signed-in user's document. Loading reads local
 * storage. A saved choice changes the fields, writes local storage at once and spawns the account
 * write, while hydrating takes the account's copy back in. The synced uid and fingerprint and the
 * in-flight flag keep that loop from applying its own writes again. The live fields belong to the
 * active selection, so switching the model or Auto has to stash them before the config key changes
 * and clamp them afterwards.
 */
#include "app/ai/controller/ai_assistant_chat.h"

#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_environment.h"
#include "app/ai/controller/ai_assistant_tools_core.h"
#include "app/ai/controller/ai_context_budget.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/ai/model/ai_model_catalog.h"
#include "app/core/errors.h"
#include "app/core/spawn.h"
#include "app/platform/app_constant.h"
#include "app/platform/get_storage_helper.h"
#include "app/remote/crud_firestore.h"

#include <QJsonDocument>
#include <QMetaObject>

#include <functional>

namespace orvane {
namespace {

// These strings are the storage keys themselves: under a renamed key the saved value reads as
// missing and the setting falls back to its default.
const QString kComposerAgentModeKey = QStringLiteral("ai_agent_mode");
const QString kComposerAgentModeMigratedKey = QStringLiteral("ai_agent_mode_legacy_agent_default_v1");
const QString kComposerModelKey = QStringLiteral("ai_selected_model_id");
const QString kComposerAutoModelKey = QStringLiteral("ai_auto_model");
const QString kComposerMaxModeKey = QStringLiteral("ai_max_mode");
const QString kComposerFastModeKey = QStringLiteral("ai_fast_mode");
const QString kComposerThinkingKey = QStringLiteral("ai_thinking_enabled");
const QString kComposerEffortKey = QStringLiteral("ai_model_effort");
const QString kComposerBudgetTierKey = QStringLiteral("ai_context_budget_tier");
const QString kComposerModelConfigsKey = QStringLiteral("ai_model_composer_configs");
const QString kComposerRecentModelsKey = QStringLiteral("ai_recent_model_ids");
const QString kComposerExtraModelsKey = QStringLiteral("ai_extra_model_ids");
const QString kComposerRecentCustomizedKey = QStringLiteral("ai_recent_models_customized");
// Not a storage key: it takes the place of a model id in the per-model config map while Auto is
// on.
const QString kComposerAutoConfigKey = QStringLiteral("auto");
constexpr qsizetype kComposerRecentModelLimit = 5;

// A stored value of another kind reads as missing.
QString composerStoredText(const GetStorageHelper &storage, const QString &key, const QString &fallback)
{
    return storage.isReady() ? storage.getByKey<QString>(key).value_or(fallback) : fallback;
}

bool composerStoredFlag(const GetStorageHelper &storage, const QString &key, bool fallback)
{
    return storage.isReady() ? storage.getByKey<bool>(key).value_or(fallback) : fallback;
}

// The catalog's own ids of the listed models it knows, in order, each once,
// at most five; anything that is not a text is skipped.
void composerAppendKnownModels(QStringList &into, const QVariantList &ids)
{
    for (const QVariant &raw : ids) {
        // Counts what the list already holds: with four ids in it, one more known model is added
        // and the rest of the input is ignored.
        if (into.size() >= kComposerRecentModelLimit)
            return;
        if (raw.typeId() != QMetaType::QString)
            continue;
        const std::optional<AiModelOption> model = AiModelCatalog::findById(raw.toString());
        if (model && !into.contains(model->id))
            into << model->id;
    }
}

QVariantList composerVariantList(const QStringList &ids) { return QVariantList(ids.cbegin(), ids.cend()); }

// The user whose account holds the settings: none when signed out or a guest.
std::optional<QString> composerAccountUid(const AiAssistantEnvironment &environment)
{
    const std::optional<UserModel> user = environment.signedInUser();
    const QString uid = environment.signedInUserId();
    if (uid.isEmpty() || !user || (user->userProvider && user->userProvider->isAnonymous))
        return std::nullopt;
    return uid;
}

// Right after the current event, unless the choice was undone meanwhile: the
// context of the next turn is measured again for the new selection.
void composerAfterSelectionChange(ControllerAiAssistant &controller, std::function<bool()> stillChosen,
                                  const QString &operation)
{
    // Queued on timerContext(), so the setter finishes first; Qt drops the call if that object is
    // destroyed before it runs. Turning Auto on and off within one event queues two calls: the
    // first expects true, finds false and stops, and the second does the work once.
    QMetaObject::invokeMethod(
        controller.core().timerContext(),
        [&controller, stillChosen = std::move(stillChosen), operation] {
            if (!stillChosen())
                return;
            controller.toolsCore()._invalidateContextCaches();
            spawn(controller.toolsCore().contextBudget()._reconcileContextBudgetAfterModelChange(),
                  QStringLiteral("ControllerAiAssistant.") + operation);
        },
        Qt::QueuedConnection);
}

} // namespace

// ---- Loading and applying ----------------------------------------------------------------------

void AiAssistantChat::_loadComposerSettings()
{
    AiAssistantToolsCore &tools = m_controller->toolsCore();
    const bool ready = m_storage.isReady();

    // Older builds defaulted the composer to Agent: that stored value is
    // taken as Auto once, and a later choice of Agent by the user stays.
    QString modeId = composerStoredText(m_storage, kComposerAgentModeKey, AiAgentModeX::id(AiAgentMode::auto_));
    if (modeId == AiAgentModeX::id(AiAgentMode::agent) &&
        !composerStoredFlag(m_storage, kComposerAgentModeMigratedKey, false)) {
        modeId = AiAgentModeX::id(AiAgentMode::auto_);
        if (ready) {
            // Mode and flag are written together: without the flag, each load would turn a stored
            // agent back into auto.
            m_storage.setByKey(kComposerAgentModeKey, modeId);
            m_storage.setByKey(kComposerAgentModeMigratedKey, true);
        }
    }
    _storedAgentMode = AiAgentModeX::fromId(modeId);
    _agentMode = _storedAgentMode;
    tools._turnAgentMode = AiAgentMode::auto_;

    const QString defaultModelId = AiModelCatalog::defaultModel().id;
    const QString storedModelId = composerStoredText(m_storage, kComposerModelKey, defaultModelId);
    QString modelId = AiModelCatalog::migrateModelId(storedModelId);
    // Migration runs before this lookup, so an old id can first map to a current one; an id still
    // unknown becomes the default. Storage is rewritten just when the result differs from the
    // stored text.
    if (!AiModelCatalog::findById(modelId))
        modelId = defaultModelId;
    if (modelId != storedModelId && ready)
        m_storage.setByKey(kComposerModelKey, modelId);

    _autoModel = composerStoredFlag(m_storage, kComposerAutoModelKey, false);
    _maxMode = composerStoredFlag(m_storage, kComposerMaxModeKey, false);
    _fastMode = composerStoredFlag(m_storage, kComposerFastModeKey, false);
    _thinkingEnabled = composerStoredFlag(m_storage, kComposerThinkingKey, true);
    _modelEffort = AiModelEffortX::fromId(composerStoredText(m_storage, kComposerEffortKey, QString()));
    tools.contextBudget().restoreContextBudgetTierId(composerStoredText(m_storage, kComposerBudgetTierKey, QString()));
    _modelComposerConfigs =
        _readStoredModelConfigs(ready ? m_storage.getByKey(kComposerModelConfigsKey) : QVariant());
    _selectedModelId = AiModelCatalog::normalizeSelectedModelId(modelId);
    _clampModelSpecificSettingsToCapabilities();

    _recentModelIds.clear();
    const std::optional<QVariantList> storedRecent =
        ready ? m_storage.getByKey<QVariantList>(kComposerRecentModelsKey) : std::nullopt;
    // A stored list counts even when empty: it then stays empty instead of being rebuilt. Without
    // one, the list starts with the selected model, unless Auto or MAX is on, and goes on with the
    // extra ids: selected A and extras B, A, C give A, B, C.
    if (storedRecent) {
        composerAppendKnownModels(_recentModelIds, *storedRecent);
    } else {
        if (!_autoModel && !_maxMode)
            composerAppendKnownModels(_recentModelIds, {_selectedModelId});
        if (ready)
            composerAppendKnownModels(_recentModelIds,
                                      m_storage.getByKey<QVariantList>(kComposerExtraModelsKey).value_or(QVariantList()));
    }
    _recentModelsCustomized = composerStoredFlag(m_storage, kComposerRecentCustomizedKey, false) ||
                              !_recentModelIds.isEmpty() || (!_autoModel && !_maxMode);
}

// Takes over a whole set of settings in memory; the caller does the saving. Per-model configs are
// replaced, not merged, so a model missing from the incoming set loses its stored choices.
void AiAssistantChat::_applyComposerSettings(const AiComposerSettings &settings)
{
    AiAssistantToolsCore &tools = m_controller->toolsCore();
    _storedAgentMode = AiAgentModeX::fromId(settings.agentModeId);
    _agentMode = _storedAgentMode;
    if (_agentMode == AiAgentMode::auto_)
        tools._turnAgentMode = AiAgentMode::auto_;
    const std::optional<AiModelOption> model = AiModelCatalog::findById(settings.modelId);
    _selectedModelId = model ? model->id : AiModelCatalog::defaultModel().id;
    _autoModel = settings.autoModel;
    _maxMode = settings.maxMode;
    _fastMode = settings.fastMode;
    _thinkingEnabled = settings.thinkingEnabled;
    _modelEffort = AiModelEffortX::fromId(settings.effortId);
    tools.contextBudget().restoreContextBudgetTierId(settings.contextBudgetTierId);
    _modelComposerConfigs.clear();
    for (auto it = settings.modelConfigs.cbegin(); it != settings.modelConfigs.cend(); ++it)
        _modelComposerConfigs.insert(it.key(), it.value());
    _recentModelIds.clear();
    composerAppendKnownModels(_recentModelIds, composerVariantList(settings.recentModelIds));
    _recentModelsCustomized =
        settings.hasCustomRecentModels || !_recentModelIds.isEmpty() || (!_autoModel && !_maxMode);
    _clampModelSpecificSettingsToCapabilities();
}

// A value of another kind gives an empty result, while a bad entry inside a map costs just that
// entry.
QHash<QString, AiModelComposerConfig> AiAssistantChat::_readStoredModelConfigs(const QVariant &raw)
{
    QHash<QString, AiModelComposerConfig> configs;
    if (raw.typeId() != QMetaType::QVariantMap)
        return configs;
    const QVariantMap stored = raw.toMap();
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        const QString key = it.key().trimmed();
        if (key.isEmpty() || it.value().typeId() != QMetaType::QVariantMap)
            continue;
        configs.insert(key, AiModelComposerConfig::fromMap(it.value().toMap()));
    }
    return configs;
}

// ---- Per-model choices and the recent list ------------------------------------------------------

QString AiAssistantChat::_composerModelConfigKey() const
{
    // Auto has a slot of its own, so choices made under it leave those of the selected model as
    // they were. MAX is not part of the key: turning it on or off stays in the same slot.
    return _autoModel ? kComposerAutoConfigKey : AiModelCatalog::normalizeSelectedModelId(_selectedModelId);
}

// Files the live values under the key of the active selection. When switching, call it before
// _autoModel or _selectedModelId changes; afterwards model A's effort would be saved as model B's.
void AiAssistantChat::_stashActiveModelConfig()
{
    AiModelComposerConfig config;
    config.fastMode = _fastMode;
    config.thinkingEnabled = _thinkingEnabled;
    config.effortId = AiModelEffortX::id(_modelEffort);
    config.contextBudgetTierId = m_controller->toolsCore().contextBudget().contextBudgetTierId();
    _modelComposerConfigs.insert(_composerModelConfigKey(), config);
}

// Counterpart of the stash, called after the selection has changed. A model with no stored config
// keeps the values of the one before it, cut to what it offers; a config with a blank tier leaves
// the current tier in place.
void AiAssistantChat::_applyStoredModelConfigForActiveSelection()
{
    const auto stored = _modelComposerConfigs.constFind(_composerModelConfigKey());
    if (stored != _modelComposerConfigs.cend()) {
        _fastMode = stored->fastMode;
        _thinkingEnabled = stored->thinkingEnabled;
        _modelEffort = AiModelEffortX::fromId(stored->effortId);
        if (!stored->contextBudgetTierId.trimmed().isEmpty())
            m_controller->toolsCore().contextBudget().restoreContextBudgetTierId(stored->contextBudgetTierId);
    }
    _clampModelSpecificSettingsToCapabilities();
}

// Brings the live values within what modelSettingsCapabilities() reports for the current model,
// Auto and MAX, so those three have to be set first. It saves nothing itself.
void AiAssistantChat::_clampModelSpecificSettingsToCapabilities()
{
    const AiModelSettingsCapabilities offered = modelSettingsCapabilities();
    if (!offered.supportsFast)
        _fastMode = false;
    if (offered.thinkingAlwaysOn)
        _thinkingEnabled = true;
    // An offered effort is kept. If the model lacks the current one, say max, it becomes medium
    // when that is offered and otherwise the first level listed.
    if (offered.showEffort() && !offered.effortLevels.contains(_modelEffort)) {
        _modelEffort = offered.effortLevels.contains(AiModelEffort::medium) ? AiModelEffort::medium
                                                                            : offered.effortLevels.constFirst();
    }
    m_controller->toolsCore().contextBudget().clampContextBudgetTierToModel();
}

void AiAssistantChat::_recordRecentModel(const QString &modelId)
{
    const std::optional<AiModelOption> model = AiModelCatalog::findById(AiModelCatalog::normalizeSelectedModelId(modelId));
    if (!model)
        return;
    // Removing before prepending moves a listed model to the front instead of listing it twice.
    // From A, B, C, D, E, recording C gives C, A, B, D, E; recording F gives F, A, B, C, D.
    _recentModelIds.removeAll(model->id);
    _recentModelIds.prepend(model->id);
    while (_recentModelIds.size() > kComposerRecentModelLimit)
        _recentModelIds.removeLast();
}

// ---- Setters ----------------------------------------------------------------------------------------

void AiAssistantChat::setAgentMode(AiAgentMode mode)
{
    if (_agentMode == mode)
        return;
    _agentMode = mode;
    _storedAgentMode = mode;
    // An explicit choice reaches the turn mode too, replacing whatever was routed for the chat.
    m_controller->toolsCore()._turnAgentMode = mode;
    _persistComposerSettings();
    m_controller->core()._notifyUi();
}

// An equal id does not end the call early: picking the model already selected still turns Auto
// off.
void AiAssistantChat::setSelectedModelId(const QString &modelId)
{
    AiAssistantToolsCore &tools = m_controller->toolsCore();
    _stashActiveModelConfig();
    _autoModel = false;
    _selectedModelId = AiModelCatalog::normalizeSelectedModelId(modelId);
    _recentModelsCustomized = true;
    _applyStoredModelConfigForActiveSelection();
    _recordRecentModel(_selectedModelId);
    _persistComposerSettings();
    tools._invalidateContextCaches();
    m_controller->core()._notifyUi();
    spawn(tools.contextBudget()._reconcileContextBudgetAfterModelChange(),
          QStringLiteral("ControllerAiAssistant.setSelectedModelId"));
}

void AiAssistantChat::setAutoModel(bool enabled)
{
    if (_autoModel == enabled)
        return;
    _stashActiveModelConfig();
    _autoModel = enabled;
    _applyStoredModelConfigForActiveSelection();
    _persistComposerSettings();
    m_controller->core()._notifyUi();
    composerAfterSelectionChange(*m_controller, [this, enabled] { return _autoModel == enabled; },
                                 QStringLiteral("setAutoModel"));
}

void AiAssistantChat::setMaxMode(bool enabled)
{
    if (_maxMode == enabled)
        return;
    _maxMode = enabled;
    // Switching MAX off keeps what switching it on set.
    if (enabled && _maxModeForcesThinking())
        _thinkingEnabled = true;
    if (enabled && _maxModeForcesEffort())
        _modelEffort = AiModelEffort::max;
    // Here the stash follows the change, the reverse of setAutoModel: MAX does not alter the
    // config key, so the raised thinking and effort belong in the current slot.
    _stashActiveModelConfig();
    _persistComposerSettings();
    m_controller->core()._notifyUi();
    composerAfterSelectionChange(*m_controller, [this, enabled] { return _maxMode == enabled; },
                                 QStringLiteral("setMaxMode"));
}

void AiAssistantChat::setFastMode(bool enabled)
{
    if (!supportsFast() || _fastMode == enabled)
        return;
    _fastMode = enabled;
    _commitModelSpecificChoice();
}

void AiAssistantChat::setThinkingEnabled(bool enabled)
{
    if (!supportsThinkingToggle() || _thinkingEnabled == enabled)
        return;
    _thinkingEnabled = enabled;
    _commitModelSpecificChoice();
}

void AiAssistantChat::setModelEffort(AiModelEffort effort)
{
    if (!supportsEffort() || _modelEffort == effort)
        return;
    _modelEffort = effort;
    _commitModelSpecificChoice();
}

// Last step of the fast, thinking and effort setters, run once the field has its new value because
// the stash copies the live fields.
void AiAssistantChat::_commitModelSpecificChoice()
{
    _stashActiveModelConfig();
    _persistComposerSettings();
    m_controller->core()._notifyUiImmediate();
}

// Kept in memory: neither the local write nor the account settings include it, so no save follows
// the change.
void AiAssistantChat::setVideoKeyframeVisionOptIn(bool enabled)
{
    if (_videoKeyframeVisionOptIn == enabled)
        return;
    _videoKeyframeVisionOptIn = enabled;
    m_controller->core()._notifyUi();
}

// ---- Derived values ---------------------------------------------------------------------------------

bool AiAssistantChat::thinkingEnabled() const { return _maxMode ? _maxModeForcesThinking() : _thinkingEnabled; }

// While MAX is on, the reported value can differ from the field: a stored medium reads as max if
// the model has an effort setting, and the field itself stays medium.
AiModelEffort AiAssistantChat::modelEffort() const
{
    return _maxMode && _maxModeForcesEffort() ? AiModelEffort::max : _modelEffort;
}

bool AiAssistantChat::_maxModeForcesThinking() const
{
    // Under Auto the selected model is not the one in use, so the default model answers for it.
    if (_autoModel)
        return AiModelCatalog::defaultModel().supportsThinkingToggle;
    // Auto and MAX are passed as false to ask about the model itself, not about what is offered
    // while MAX is on.
    return AiModelCatalog::supportsThinkingToggleFor(false, false, _selectedModelId);
}

bool AiAssistantChat::_maxModeForcesEffort() const
{
    return !_autoModel && AiModelCatalog::supportsEffortFor(false, false, _selectedModelId);
}

AiModelSettingsCapabilities AiAssistantChat::modelSettingsCapabilities() const
{
    return AiModelCatalog::settingsCapabilitiesFor(_autoModel, _maxMode, _selectedModelId);
}

bool AiAssistantChat::supportsEffort() const
{
    return AiModelCatalog::supportsEffortFor(_autoModel, _maxMode, _selectedModelId);
}

bool AiAssistantChat::supportsThinkingToggle() const
{
    return AiModelCatalog::supportsThinkingToggleFor(_autoModel, _maxMode, _selectedModelId);
}

bool AiAssistantChat::supportsFast() const
{
    return AiModelCatalog::supportsFastFor(_autoModel, _maxMode, _selectedModelId);
}

QString AiAssistantChat::modelDisplayLabel() const
{
    return AiModelCatalog::displayLabel(_autoModel, _maxMode, _selectedModelId);
}

// ---- Saving --------------------------------------------------------------------------------------------

AiComposerSettings AiAssistantChat::_currentComposerSettings()
{
    // Comes first so that modelConfigs below already holds the live choices; it is also why this
    // method cannot be const.
    _stashActiveModelConfig();
    AiComposerSettings settings;
    settings.agentModeId = AiAgentModeX::id(_storedAgentMode);
    settings.modelId = _selectedModelId;
    settings.autoModel = _autoModel;
    settings.maxMode = _maxMode;
    settings.fastMode = _fastMode;
    // The raw fields, not thinkingEnabled() and modelEffort(): values that apply just while MAX is
    // on would otherwise be stored as the user's own.
    settings.thinkingEnabled = _thinkingEnabled;
    settings.effortId = AiModelEffortX::id(_modelEffort);
    settings.contextBudgetTierId = m_controller->toolsCore().contextBudget().contextBudgetTierId();
    settings.recentModelIds = _recentModelIds;
    settings.hasCustomRecentModels = _recentModelsCustomized;
    for (auto it = _modelComposerConfigs.cbegin(); it != _modelComposerConfigs.cend(); ++it)
        settings.modelConfigs.insert(it.key(), it.value());
    return settings;
}

QString AiAssistantChat::_composerFingerprint(const AiComposerSettings &settings)
{
    // Keys of a variant map are ordered, so equal settings give equal text.
    return QString::fromUtf8(QJsonDocument::fromVariant(settings.toMap()).toJson(QJsonDocument::Compact));
}

void AiAssistantChat::_persistComposerSettings()
{
    // Local storage does not wait for the account, so with storage ready the choice is kept here
    // even when the user is signed out or the account write fails.
    _writeComposerSettingsLocal();
    spawn(_persistComposerSettingsToFirestore(), QStringLiteral("ControllerAiAssistant._persistComposerSettingsToFirestore"));
}

void AiAssistantChat::_writeComposerSettingsLocal()
{
    if (!m_storage.isReady())
        return;
    QVariantMap configs;
    for (auto it = _modelComposerConfigs.cbegin(); it != _modelComposerConfigs.cend(); ++it)
        configs.insert(it.key(), it.value().toMap());
    m_storage.setByKey(kComposerAgentModeKey, AiAgentModeX::id(_storedAgentMode));
    m_storage.setByKey(kComposerModelKey, _selectedModelId);
    m_storage.setByKey(kComposerAutoModelKey, _autoModel);
    m_storage.setByKey(kComposerMaxModeKey, _maxMode);
    m_storage.setByKey(kComposerFastModeKey, _fastMode);
    m_storage.setByKey(kComposerThinkingKey, _thinkingEnabled);
    m_storage.setByKey(kComposerEffortKey, AiModelEffortX::id(_modelEffort));
    m_storage.setByKey(kComposerBudgetTierKey, m_controller->toolsCore().contextBudget().contextBudgetTierId());
    m_storage.setByKey(kComposerModelConfigsKey, configs);
    m_storage.setByKey(kComposerRecentModelsKey, composerVariantList(_recentModelIds));
    m_storage.setByKey(kComposerRecentCustomizedKey, _recentModelsCustomized);
}

QCoro::Task<void> AiAssistantChat::_persistComposerSettingsToFirestore()
{
    const std::optional<QString> uid = composerAccountUid(m_environment);
    if (!uid)
        co_return;
    const AiComposerSettings settings = _currentComposerSettings();
    // Noted before the write goes out: when the account's copy comes back with the same settings,
    // hydrateComposerSettingsFromAccount() finds an equal fingerprint and does not apply them
    // again.
    _composerSettingsSyncedUid = uid;
    _composerSettingsSyncedFingerprint = _composerFingerprint(settings);
    m_environment.rememberComposerSettings(settings);
    _composerSettingsWriteInFlight = true;
    // This object may be destroyed while the write is awaited. The weak pointer lives in the
    // coroutine frame, so it can be asked before a member is touched.
    const std::weak_ptr<bool> alive = m_alive;
    // Only this field: the rest of the user document is the account's.
    QVariantMap fields;
    fields.insert(AppConstant::UserFields::composerSettings, settings.toMap());
    try {
        co_await CRUDFirestore::instance().updateDocument(AppConstant::usersCollection, std::move(fields), *uid);
    } catch (...) {
        if (!alive.expired())
            AiAssistantCore::logFailure(QStringLiteral("_persistComposerSettingsToFirestore"),
                                        errorText(std::current_exception()));
    }
    // Reached after success and failure alike, since the handler does not rethrow; a flag left set
    // would block hydrating from then on.
    if (!alive.expired())
        _composerSettingsWriteInFlight = false;
}

void AiAssistantChat::hydrateComposerSettingsFromAccount()
{
    // During a write the account copy may still hold the earlier settings, and applying it would
    // undo the choice just made.
    if (_composerSettingsWriteInFlight)
        return;
    const std::optional<QString> uid = composerAccountUid(m_environment);
    const std::optional<UserModel> user = m_environment.signedInUser();
    if (!uid || !user)
        return;
    if (!user->composerSettings) {
        // The first machine this user signs in on seeds the account.
        if (_composerSettingsSyncedUid != uid)
            spawn(_persistComposerSettingsToFirestore(),
                  QStringLiteral("ControllerAiAssistant._persistComposerSettingsToFirestore"));
        return;
    }
    const QString fingerprint = _composerFingerprint(*user->composerSettings);
    // Both must match. A second user with identical settings has another uid, so they are still
    // applied and noted under that uid.
    if (_composerSettingsSyncedUid == uid && _composerSettingsSyncedFingerprint == fingerprint)
        return;
    _applyComposerSettings(*user->composerSettings);
    // Written to local storage directly; _persistComposerSettings() would send the settings just
    // received back to the account.
    _writeComposerSettingsLocal();
    _composerSettingsSyncedUid = uid;
    _composerSettingsSyncedFingerprint = fingerprint;
    m_controller->core()._notifyUi();
}

// ---- Agent mode of a chat ---------------------------------------------------------------------------

void AiAssistantChat::_applyAgentModeForChat(const QString &chatId)
{
    // A mode other than Auto holds whichever chat is selected, so routing counts under Auto alone.
    if (_agentMode != AiAgentMode::auto_)
        return;
    AiAssistantToolsCore &tools = m_controller->toolsCore();
    // A chat with no routed mode gives auto, so the mode of the chat shown before does not carry
    // over: going from a chat routed to agent to an unrouted one sets auto again.
    const AiAgentMode routed = tools._agentModeByChatId.value(chatId, AiAgentMode::auto_);
    if (tools._turnAgentMode != routed)
        tools._turnAgentMode = routed;
}

} // namespace orvane
