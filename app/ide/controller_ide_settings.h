#pragma once

#include <qcoro/qcorotask.h>

#include <QList>

#include <functional>
#include <optional>

#include "app/core/change_notifier.h"
#include "app/core/clock.h"
#include "app/ide/editor/code_editor_theme_palette.h"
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
    const CodeEditorThemePalette &codeEditorPalette() const;
    QList<IdeLayoutZoneId> layoutOrder() const { return m_config.layoutOrder; }
    double bottomPanelHeight() const { return m_config.bottomPanelHeight; }
    double previewConsoleHeight() const { return m_config.previewConsoleHeight; }
    bool cloudAutoSaveEnabled() const { return m_config.cloudAutoSaveEnabled; }
    // Kept for readers that ask before the configuration is known.
    std::optional<bool> cloudAutoSave() const { return m_config.cloudAutoSaveEnabled; }
    bool formatOnSaveEnabled() const { return m_formatOnSaveEnabled; }
    // Whether the zone sits before the editor; a missing zone counts as -1.
    bool aiPanelOnLeft() const;
    bool explorerOnLeft() const;
    // [the last side zone before the editor (explorer when none), the last
    // after it (ai when none)]; both entries can name one panel.
    QList<IdeSidePanelId> sidePanelOrder() const;

    // Each setter changes nothing and tells nobody for an equal value.
    void setWorkbenchSurface(WorkbenchSurface surface);
    void setCodeEditorThemeId(CodeEditorThemeId theme);
    // Normalised as a stored order is read: first occurrences kept, missing
    // zones appended.
    void setLayoutOrder(const QList<IdeLayoutZoneId> &order);
    void setCloudAutoSave(bool enabled);
    // Memory only.
    void setFormatOnSaveEnabled(bool enabled);

    // Saves 400 ms on; listeners hear of it after the frame, once however
    // many themes were picked in it, and never while a view is being built.
    void setCodeEditorTheme(CodeEditorThemeId theme);
    // Saves at once and emits cloudAutoSaveSwitched, on which the session's
    // debounced disk saves resume or stop.
    void setCloudAutoSaveEnabled(bool enabled);
    // Out-of-range or equal slots are ignored.
    void swapLayoutSlots(int first, int second);
    void setAiPanelOnLeft(bool onLeft);
    void setExplorerOnLeft(bool onLeft);
    // Writes a pending change at once, then lets go of every listener.
    void dispose();

    // Loads the signed-in user's record and applies what differs.
    QCoro::Task<void> hydrateFromServer();
    void persistToServer(bool immediate = false);

private:
    void applyConfig(const IdeUserConfigModel &stored);
    void placeSidePanel(IdeSidePanelId panel, bool onLeft);
    // Through the stored form, so an order from code reads like one from the store.
    static QList<IdeLayoutZoneId> normalisedLayoutOrder(const QList<IdeLayoutZoneId> &order);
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
    bool m_themeNotifyScheduled = false;

signals:
    // Before the change is saved and before listeners hear of it.
    void cloudAutoSaveSwitched(bool enabled);
};

} // namespace orvane
