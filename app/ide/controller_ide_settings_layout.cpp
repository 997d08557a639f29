/*
 * Works out where the side panels stand relative to the editor and changes that order, and also
 * holds the theme, cloud auto-save and disposal steps of the settings. The stored state is one
 * list of zones; the left and right answers are computed from it on demand, so they can't drift
 * apart from it. Changes to the order pass through setLayoutOrder, while the theme and auto-save
 * setters write their field, ask persistToServer to save and then notify.
 */
#include "app/ide/controller_ide_settings.h"

#include "app/core/after_frame.h"
#include "app/ide/editor/code_editor_themes.h"

namespace orvane {

namespace {

qsizetype ideSettingsZoneIndex(const QList<IdeLayoutZoneId> &order, IdeLayoutZoneId zone)
{
    return order.indexOf(zone);
}

bool ideSettingsZoneBeforeEditor(const QList<IdeLayoutZoneId> &order, IdeLayoutZoneId zone)
{
    // With the order [editor, explorer], ai has index -1 and the editor 0, so an absent ai counts
    // as left. Both indices equal, as when zone is the editor itself, gives false.
    return ideSettingsZoneIndex(order, zone) < ideSettingsZoneIndex(order, IdeLayoutZoneId::editor);
}

IdeLayoutZoneId ideSettingsZoneOfPanel(IdeSidePanelId panel)
{
    return panel == IdeSidePanelId::ai ? IdeLayoutZoneId::ai : IdeLayoutZoneId::explorer;
}

} // namespace

QList<IdeLayoutZoneId> ControllerIdeSettings::normalisedLayoutOrder(const QList<IdeLayoutZoneId> &order)
{
    // The round trip through storage names reuses the reader's repair of duplicates and gaps, so
    // there is one set of rules for both sources.
    QStringList names;
    for (IdeLayoutZoneId zone : order)
        names.append(toStorageId(zone));
    return layoutOrderFromStorage(names);
}

const CodeEditorThemePalette &ControllerIdeSettings::codeEditorPalette() const
{
    return CodeEditorThemes::byId(m_config.codeEditorThemeId);
}

bool ControllerIdeSettings::aiPanelOnLeft() const
{
    return ideSettingsZoneBeforeEditor(m_config.layoutOrder, IdeLayoutZoneId::ai);
}

bool ControllerIdeSettings::explorerOnLeft() const
{
    return ideSettingsZoneBeforeEditor(m_config.layoutOrder, IdeLayoutZoneId::explorer);
}

QList<IdeSidePanelId> ControllerIdeSettings::sidePanelOrder() const
{
    // These starting values stand when no zone is found on that side. For [explorer, ai, editor]
    // the loop sets left to explorer, then to ai, and never touches right, so the result is {ai,
    // ai}.
    IdeSidePanelId left = IdeSidePanelId::explorer;
    IdeSidePanelId right = IdeSidePanelId::ai;
    bool afterEditor = false;
    for (IdeLayoutZoneId zone : m_config.layoutOrder) {
        if (zone == IdeLayoutZoneId::editor) {
            afterEditor = true;
            continue;
        }
        const IdeSidePanelId panel = zone == IdeLayoutZoneId::ai ? IdeSidePanelId::ai : IdeSidePanelId::explorer;
        (afterEditor ? right : left) = panel;
    }
    return {left, right};
}

void ControllerIdeSettings::setCodeEditorTheme(CodeEditorThemeId theme)
{
    if (theme == m_config.codeEditorThemeId)
        return;
    m_config.codeEditorThemeId = theme;
    // Runs for each new theme, even when a notification is already waiting, so the last theme
    // picked is the one that gets saved.
    persistToServer();
    if (m_themeNotifyScheduled)
        return;
    m_themeNotifyScheduled = true;
    afterFrame(this, [this] {
        // Cleared before notifying, so that a listener which picks another theme in its turn can
        // schedule a new notification.
        m_themeNotifyScheduled = false;
        notifyListeners();
    });
}

void ControllerIdeSettings::setCloudAutoSaveEnabled(bool enabled)
{
    if (enabled == m_config.cloudAutoSaveEnabled)
        return;
    // Set before the signal, so a slot that reads the setting back sees the new value.
    m_config.cloudAutoSaveEnabled = enabled;
    emit cloudAutoSaveSwitched(enabled);
    persistToServer(true);
    notifyListeners();
}

void ControllerIdeSettings::swapLayoutSlots(int first, int second)
{
    const qsizetype size = m_config.layoutOrder.size();
    if (first == second || first < 0 || second < 0 || first >= size || second >= size)
        return;
    // The swap is made on a copy because setLayoutOrder compares with the current order; a list
    // changed in place would look equal and be neither saved nor announced.
    QList<IdeLayoutZoneId> order = m_config.layoutOrder;
    order.swapItemsAt(first, second);
    setLayoutOrder(order);
}

void ControllerIdeSettings::setAiPanelOnLeft(bool onLeft) { placeSidePanel(IdeSidePanelId::ai, onLeft); }

void ControllerIdeSettings::setExplorerOnLeft(bool onLeft) { placeSidePanel(IdeSidePanelId::explorer, onLeft); }

void ControllerIdeSettings::placeSidePanel(IdeSidePanelId panel, bool onLeft)
{
    QList<IdeSidePanelId> panels = sidePanelOrder();
    QList<IdeLayoutZoneId> next = m_config.layoutOrder;
    const bool alreadyThere = onLeft ? panels.first() == panel : panels.last() == panel;
    if (!alreadyThere) {
        // Removes nothing when the two-panel view doesn't name the panel. For [explorer, ai,
        // editor] and explorer to the right, {ai, ai} becomes {ai, ai, explorer}, the first two
        // entries give [ai, editor, ai], and normalising turns that into [ai, editor, explorer].
        panels.removeOne(panel);
        if (onLeft)
            panels.prepend(panel);
        else
            panels.append(panel);
        next = panels.size() < 2
                   ? defaultIdeLayoutOrder()
                   : QList<IdeLayoutZoneId>{ideSettingsZoneOfPanel(panels.at(0)), IdeLayoutZoneId::editor,
                                            ideSettingsZoneOfPanel(panels.at(1))};
    }
    // With both side zones on one side the two-panel view names one panel
    // twice, and the steps above can leave the panel where it was: then it
    // moves next to the editor on the asked side, the others keeping their
    // order.
    const IdeLayoutZoneId zone = ideSettingsZoneOfPanel(panel);
    // Must come before the check below, which needs each zone present once to compare positions.
    next = normalisedLayoutOrder(next);
    if (ideSettingsZoneBeforeEditor(next, zone) != onLeft) {
        next = m_config.layoutOrder;
        next.removeAll(zone);
        // Looked up after the zone is removed, since the removal can shift the editor. For
        // [explorer, ai, editor] and ai to the right, the list is [explorer, editor], the editor
        // is at 1, and ai goes in at 2.
        const qsizetype editorAt = ideSettingsZoneIndex(next, IdeLayoutZoneId::editor);
        next.insert(onLeft ? editorAt : editorAt + 1, zone);
    }
    setLayoutOrder(next);
}

void ControllerIdeSettings::dispose()
{
    // An active timer means a change is still waiting for its delayed save, which would otherwise
    // be lost.
    if (_persistTimer.isActive())
        persistToServer(true);
    // The null receiver and slot act as wildcards, so the connections to changed go whoever made
    // them.
    disconnect(this, &ChangeNotifier::changed, nullptr, nullptr);
}

} // namespace orvane
