#pragma once

#include "app/ide/workbench/ide_command_definition.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

namespace orvane {

class IdeCommandHost;
class IdeCommandPaletteWidget;

// Wraps the project page and puts the command palette over it on
// Ctrl+Shift+P (or Meta+Shift+P). Closing hands the keyboard back to where
// it was when the palette opened. A chosen command closes the palette first
// and then runs: the page's own three (settings, save, leave) through the
// page, the rest through their action.
//
// Install: new IdeCommandPaletteLayer(page, leave, parent), put it where the
// page was, and hand it the page's command host with setCommandHost.
class IdeCommandPaletteLayer : public QWidget {
    Q_OBJECT
public:
    static constexpr double scrimOpacity = 0.45;
    using Operation = std::function<QCoro::Task<void>()>;

    IdeCommandPaletteLayer(QWidget *page, Operation leave, QWidget *parent = nullptr);
    ~IdeCommandPaletteLayer() override;

    void setCommandHost(IdeCommandHost *host) { m_host = host; }
    // By default the settings dialog and the save dialog of the current project.
    void setOpenSettings(Operation openSettings) { m_openSettings = std::move(openSettings); }
    void setSaveToCloud(Operation saveToCloud) { m_saveToCloud = std::move(saveToCloud); }

    QWidget *page() const { return m_page; }
    bool isOpen() const { return bool(m_palette); }
    IdeCommandPaletteWidget *palette() const { return m_palette; }
    QWidget *scrim() const { return m_scrim; }

    void open();
    void close();
    // Closes the palette, then runs the command and waits for it.
    QCoro::Task<void> executeCommand(IdeCommandDefinition command);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();
    QCoro::Task<void> openSettingsOfCurrentProject();
    QCoro::Task<void> saveCurrentProjectToCloud();

    QWidget *m_page;
    Operation m_leave;
    Operation m_openSettings;
    Operation m_saveToCloud;
    IdeCommandHost *m_host = nullptr;
    QPointer<QWidget> m_scrim;
    QPointer<IdeCommandPaletteWidget> m_palette;
    // Where the keyboard was when the palette opened; it goes back there.
    QPointer<QWidget> m_focusBefore;
};

} // namespace orvane
