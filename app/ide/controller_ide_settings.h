#pragma once

#include <qcoro/qcorotask.h>

#include <QList>

#include <optional>

#include "app/core/change_notifier.h"
#include "app/core/clock.h"
#include "app/ide/workbench/ide_user_config_model.h"
#include "app/ide/workbench_surface.h"

namespace orvane {

class IdeUserConfigFirestoreHelper;

// The signed-in user's IDE preferences, kept in the user's document and
// written back 400 ms after the last change (at once for cloud auto-save).
// The values belong to one user: when another user signs in they return to
// the defaults before that user's record is read.
class ControllerIdeSettings : public ChangeNotifier {
    Q_OBJECT
public:
    static constexpr qint64 persistDebounceMs = 400;

    // None: the app's store and signed-in user.
    explicit ControllerIdeSettings(IdeUserConfigFirestoreHelper *store = nullptr);

    WorkbenchSurface workbenchSurface() const { return m_config.workbenchSurface; }
    bool isDesignWorkbench() const { return m_config.workbenchSurface == WorkbenchSurface::design; }
    CodeEditorThemeId codeEditorThemeId() const { return m_config.codeEditorThemeId; }
    QList<IdeLayoutZoneId> layoutOrder() const { return m_config.layoutOrder; }
    double bottomPanelHeight() const { return m_config.bottomPanelHeight; }
    double previewConsoleHeight() const { return m_config.previewConsoleHeight; }
    bool cloudAutoSaveEnabled() const { return m_config.cloudAutoSaveEnabled; }
    // Kept for readers that ask before the configuration is known.
    std::optional<bool> cloudAutoSave() const { return m_config.cloudAutoSaveEnabled; }
    bool formatOnSaveEnabled() const { return m_formatOnSaveEnabled; }

    // Each setter changes nothing and tells nobody for an equal value.
    void setWorkbenchSurface(WorkbenchSurface surface);
    void setCodeEditorThemeId(CodeEditorThemeId theme);
    // Each zone once; anything else is ignored.
    void setLayoutOrder(const QList<IdeLayoutZoneId> &order);
    void setCloudAutoSave(bool enabled);
    // Memory only.
    void setFormatOnSaveEnabled(bool enabled);

    // Loads the signed-in user's record and applies what differs.
    QCoro::Task<void> hydrateFromServer();
    void persistToServer(bool immediate = false);

private:
    void applyConfig(const IdeUserConfigModel &stored);
    void saveNow();
    IdeUserConfigFirestoreHelper &store() const;

    IdeUserConfigFirestoreHelper *m_store = nullptr;
    IdeUserConfigModel m_config;
    bool m_formatOnSaveEnabled = false;
    TimerHandle _persistTimer;
    // The user the values belong to, and a counter that voids hydrations
    // started for an earlier user.
    std::optional<QString> m_valuesUid;
    int m_hydrationGeneration = 0;
};

} // namespace orvane
