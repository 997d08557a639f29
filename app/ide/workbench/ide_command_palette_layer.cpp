/*
 * Wraps the workbench page and lays the command palette over it on demand. open() creates a scrim
 * with the palette card as its child, place() sizes and centres them, and close() removes both and
 * gives the focus back. A picked command goes to executeCommand(), which closes the palette first
 * and then runs either a contextual command, using this layer's callbacks, or the command's own
 * action. m_scrim and m_palette are set and cleared together and tell whether the palette is open.
 */
#include "app/ide/workbench/ide_command_palette_layer.h"

#include "app/core/app_container.h"
#include "app/core/spawn.h"
#include "app/ide/ide_settings_dialog.h"
#include "app/ide/workbench/ide_command_palette_widget.h"
#include "app/ide/workbench/ide_workbench_command_bootstrap.h"
#include "app/ide/workbench/orvane_extension_host.h"
#include "app/project/controller_project.h"
#include "app/project/version/project_cloud_sync_dialog.h"
#include "app/ui/orvane_dim_backdrop.h"
#include "app/ui/orvane_scaffold_messenger.h"

#include <QApplication>
#include <QKeySequence>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace orvane {

IdeCommandPaletteLayer::IdeCommandPaletteLayer(QWidget *page, Operation leave, QWidget *parent)
    : QWidget(parent), m_page(page), m_leave(std::move(leave))
{
    setFocusPolicy(Qt::NoFocus);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
    m_openSettings = [this] { return openSettingsOfCurrentProject(); };
    m_saveToCloud = [this] { return saveCurrentProjectToCloud(); };
    // On macOS Qt maps CTRL to the Command key and META to Control, so the pair covers both keys
    // there as well.
    for (const QKeySequence &keys : {QKeySequence(Qt::META | Qt::SHIFT | Qt::Key_P),
                                     QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P)}) {
        auto *shortcut = new QShortcut(keys, this);
        // The shortcuts fire only while the focus is on this layer or a widget inside it, so other
        // windows do not open this palette.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, &IdeCommandPaletteLayer::open);
    }
}

void IdeCommandPaletteLayer::open()
{
    IdeWorkbenchCommandBootstrap::ensureRegistered();
    if (m_palette)
        return;
    // Has to be noted before the palette exists, since the palette's field can take the focus;
    // close() uses it to put the focus back.
    m_focusBefore = QApplication::focusWidget();
    // Dims the page under the palette; a press on it closes the palette.
    auto *scrim = new OrvaneDimBackdrop(QColor(0, 0, 0, int(std::lround(255 * scrimOpacity))), [this] { close(); }, this);
    scrim->setObjectName(QStringLiteral("commandPaletteScrim"));
    m_palette = new IdeCommandPaletteWidget(
        [this] { close(); },
        [this](const IdeCommandDefinition &command) {
            spawn(executeCommand(command), QStringLiteral("IdeCommandPaletteLayer.executeCommand"));
        },
        scrim);
    m_scrim = scrim;
    // Geometry is set before showing, so the palette does not first appear in the wrong place.
    place();
    scrim->show();
    scrim->raise();
}

void IdeCommandPaletteLayer::close()
{
    if (!m_scrim)
        return;
    // The keyboard goes back before the palette's field is hidden: hiding it
    // would hand the focus to whatever follows it in the window's chain, and
    // a dialog the command opens would later give it back there.
    QWidget *before = m_focusBefore;
    m_focusBefore = nullptr;
    // A hidden or disabled widget cannot make use of the focus, and one inside the scrim is about
    // to disappear.
    if (before && before->isVisible() && before->isEnabled() && !m_scrim->isAncestorOf(before))
        before->setFocus(Qt::OtherFocusReason);
    // Later: closing is asked from inside the card's own handlers.
    m_scrim->hide();
    m_scrim->deleteLater();
    // Cleared now although the deletion is still pending, so open() can build a new palette
    // straight away.
    m_scrim = nullptr;
    m_palette = nullptr;
}

void IdeCommandPaletteLayer::place()
{
    if (!m_scrim)
        return;
    m_scrim->setGeometry(rect());
    if (!m_palette)
        return;
    const int windowHeight = window() ? window()->height() : height();
    // The card takes its preferred height, capped at a fraction of the whole window's height and
    // not of this layer's.
    const int cardHeight = std::min(m_palette->sizeHint().height(),
                                    int(std::floor(windowHeight * IdeCommandPaletteWidget::maxHeightFraction)));
    const int cardWidth = IdeCommandPaletteWidget::cardWidth;
    // Centred in the layer: a height of 700 and a card of 400 put the top at 150. A card taller
    // than the layer starts at 0, so its upper edge stays in view.
    m_palette->setGeometry((width() - cardWidth) / 2, std::max(0, (height() - cardHeight) / 2), cardWidth,
                           std::max(cardHeight, 0));
}

void IdeCommandPaletteLayer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

// The command is taken by value because close() schedules the palette for deletion, while the
// coroutine may need the command long after that.
QCoro::Task<void> IdeCommandPaletteLayer::executeCommand(IdeCommandDefinition command)
{
    close();
    // A command may destroy this layer while it runs, so the pointer is checked before the layer
    // is used again.
    QPointer<IdeCommandPaletteLayer> self(this);
    if (IdeWorkbenchCommandBootstrap::isContextualCommand(command.id)) {
        QCoro::Task<void> contextual = IdeWorkbenchCommandBootstrap::runContextualCommand(
            command.id, m_leave, m_saveToCloud, m_openSettings);
        co_await std::move(contextual);
        co_return;
    }
    if (!command.action)
        co_return;
    QCoro::Task<void> running = command.action(IdeCommandInvocation{this, m_host});
    co_await std::move(running);
    // The message is taken even when the layer is gone, so it is not left over to appear after
    // some later command.
    const std::optional<QString> message = OrvaneExtensionHost::instance().consumeLastUserMessage();
    if (!message || !self)
        co_return;
    OrvaneScaffoldMessenger *messenger = OrvaneScaffoldMessenger::of(self);
    if (!messenger)
        co_return;
    SnackBarRequest request;
    request.key = QStringLiteral("commandPaletteMessage");
    request.content = *message;
    request.contentMaxLines = 3;
    messenger->showSnackBar(request);
}

QCoro::Task<void> IdeCommandPaletteLayer::openSettingsOfCurrentProject()
{
    // A missing project is passed on as none and the settings still open, whereas saving to the
    // cloud below stops without one.
    const std::optional<ProjectModel> project = appContainer().read<ControllerProject>().currentProject();
    QCoro::Task<void> shown = showIdeSettingsDialog(this, project);
    co_await std::move(shown);
}

QCoro::Task<void> IdeCommandPaletteLayer::saveCurrentProjectToCloud()
{
    const std::optional<ProjectModel> project = appContainer().read<ControllerProject>().currentProject();
    if (!project)
        co_return;
    QCoro::Task<void> shown = showProjectCloudSyncDialog(this, *project);
    co_await std::move(shown);
}

// Out of line: the guarded children are complete only here.
IdeCommandPaletteLayer::~IdeCommandPaletteLayer() = default;

} // namespace orvane
