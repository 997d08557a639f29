/*
 * Holds the user's IDE settings in memory and keeps them in step with a per-user record in the
 * store. Setters change the value, schedule a delayed save and notify; hydrateFromServer goes the
 * other way and applies the stored record. Both directions share m_valuesUid, the user the values
 * belong to, so that one user's settings are not written to another's record.
 */
#include "app/ide/controller_ide_settings.h"

#include "app/core/spawn.h"
#include "app/ide/workbench/ide_user_config_firestore_helper.h"

#include <QPointer>

#include <cmath>

namespace orvane {

ControllerIdeSettings::ControllerIdeSettings(IdeUserConfigFirestoreHelper *store) : m_store(store) {}

IdeUserConfigFirestoreHelper &ControllerIdeSettings::store() const
{
    return m_store ? *m_store : IdeUserConfigFirestoreHelper::instance();
}

void ControllerIdeSettings::setWorkbenchSurface(WorkbenchSurface surface)
{
    if (surface == m_config.workbenchSurface)
        return;
    m_config.workbenchSurface = surface;
    persistToServer();
    notifyListeners();
}

void ControllerIdeSettings::setCodeEditorThemeId(CodeEditorThemeId theme) { setCodeEditorTheme(theme); }

void ControllerIdeSettings::setLayoutOrder(const QList<IdeLayoutZoneId> &order)
{
    // Normalised before the comparison, so an order that differs only in its raw form causes
    // neither a save nor a notification.
    const QList<IdeLayoutZoneId> normalised = normalisedLayoutOrder(order);
    if (normalised == m_config.layoutOrder)
        return;
    m_config.layoutOrder = normalised;
    persistToServer();
    notifyListeners();
}

void ControllerIdeSettings::setCloudAutoSave(bool enabled) { setCloudAutoSaveEnabled(enabled); }

void ControllerIdeSettings::setFormatOnSaveEnabled(bool enabled)
{
    if (enabled == m_formatOnSaveEnabled)
        return;
    // This value lives outside m_config, the part that is saved, so changing it schedules no save.
    m_formatOnSaveEnabled = enabled;
    notifyListeners();
}

void ControllerIdeSettings::persistToServer(bool immediate)
{
    // Cancelling restarts the delay, so several quick changes end in one save after the last of
    // them. It also keeps an immediate save from being followed by a pending one.
    _persistTimer.cancel();
    if (immediate) {
        saveNow();
        return;
    }
    _persistTimer = Clock::instance().singleShot(persistDebounceMs, this, [this] { saveNow(); });
}

void ControllerIdeSettings::saveNow()
{
    const std::optional<QString> uid = store().userUid();
    if (!uid)
        return;
    // Values changed before another user's record was read are the earlier
    // user's: they never go into this user's document.
    if (m_valuesUid && *m_valuesUid != *uid)
        return;
    // Values that belonged to nobody yet are claimed by the user they are first saved for.
    m_valuesUid = uid;
    spawn(store().saveForUser(*uid, m_config), QStringLiteral("IdeUserConfigFirestoreHelper.saveForCurrentUser"));
}

QCoro::Task<void> ControllerIdeSettings::hydrateFromServer()
{
    const std::optional<QString> uid = store().userUid();
    if (uid && m_valuesUid != uid) {
        // Another user: nothing of the previous one's may remain or be saved.
        _persistTimer.cancel();
        const bool hadOther = m_valuesUid.has_value();
        m_valuesUid = uid;
        // Values set before the first known user are kept; only those of a different earlier user
        // are reset.
        if (hadOther) {
            m_config = IdeUserConfigModel::defaults();
            m_formatOnSaveEnabled = false;
            notifyListeners();
        }
    }
    const int generation = ++m_hydrationGeneration;
    QPointer<ControllerIdeSettings> self(this);
    std::optional<IdeUserConfigModel> stored;
    if (uid) {
        QCoro::Task<std::optional<IdeUserConfigModel>> load = store().loadForUser(*uid);
        stored = co_await std::move(load);
    }
    // The result is dropped if a newer load has begun or the values changed hands during the wait.
    if (!self || generation != m_hydrationGeneration || m_valuesUid != uid)
        co_return;
    if (!stored) {
        if (uid && m_config.workbenchSurface != WorkbenchSurface::design) {
            m_config.workbenchSurface = WorkbenchSurface::design;
            notifyListeners();
        }
        co_return;
    }
    applyConfig(*stored);
}

// Writes to m_config directly and not through the setters, so applying a loaded record does not
// schedule saving it back.
void ControllerIdeSettings::applyConfig(const IdeUserConfigModel &stored)
{
    bool changed = false;
    if (stored.codeEditorThemeId != m_config.codeEditorThemeId) {
        m_config.codeEditorThemeId = stored.codeEditorThemeId;
        changed = true;
    }
    if (stored.cloudAutoSaveEnabled != m_config.cloudAutoSaveEnabled) {
        m_config.cloudAutoSaveEnabled = stored.cloudAutoSaveEnabled;
        changed = true;
    }
    // Height differences below half a unit are ignored: 240.3 against 240 changes nothing, 240.5
    // is applied.
    if (std::abs(stored.bottomPanelHeight - m_config.bottomPanelHeight) >= 0.5) {
        m_config.bottomPanelHeight = stored.bottomPanelHeight;
        changed = true;
    }
    if (std::abs(stored.previewConsoleHeight - m_config.previewConsoleHeight) >= 0.5) {
        m_config.previewConsoleHeight = stored.previewConsoleHeight;
        changed = true;
    }
    if (stored.layoutOrder != m_config.layoutOrder) {
        m_config.layoutOrder = stored.layoutOrder;
        changed = true;
    }
    // The stored surface is not applied: the surface stays as it is.
    if (changed)
        notifyListeners();
}

} // namespace orvane
