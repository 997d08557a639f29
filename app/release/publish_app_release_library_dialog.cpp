/*
 * Shows one platform's cloud installers in a modal dialog and hands back the one the user picks.
 * showPublishAppReleaseLibraryDialog() opens it and suspends until the route pops; load() fetches
 * the list through the controller, and _rebuild() draws the body afresh from the dialog's fields.
 * Tiles report clicks through callbacks, which lead to highlight(), choose(), downloadArtifact()
 * or deleteArtifact(). The coroutines change the fields first and rebuild after, and they check a
 * QPointer to the dialog after each wait, since it may have been destroyed meanwhile.
 */
#include "app/release/publish_app_release_library_dialog.h"

#include "app/core/app_container.h"
#include "app/core/log.h"
#include "app/core/spawn.h"
#include "app/project/native_file_picker_helper.h"
#include "app/release/app_release_library_helper.h"
#include "app/release/controller_app_release.h"
#include "app/release/release_widgets.h"
#include "app/ui/custom_text_size.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_confirm_dialog.h"
#include "app/ui/orvane_dialogs.h"
#include "app/ui/orvane_icons.h"
#include "app/ui/orvane_modal_route.h"
#include "app/ui/orvane_scaffold_messenger.h"
#include "app/ui/orvane_shimmer.h"
#include "app/ui/theme_helper.h"
#include "app/ui/theme_values.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvane {

namespace {

QLabel *libraryIconLabel(const QString &icon, double size, const QColor &color)
{
    auto *label = new QLabel;
    label->setPixmap(OrvaneIcons::pixmap(icon, size, color));
    label->setFixedSize(int(size), int(size));
    return label;
}

QString libraryPlatformIcon(bool forMac)
{
    return forMac ? QStringLiteral("laptop_mac") : QStringLiteral("desktop_windows");
}

QWidget *libraryChip(const QString &text, const QColor &color)
{
    auto *chip = releasePlainLabel(text, 11, color, 600);
    // releasePlainLabel() turns wrapping on; a chip has to stay on one line beside the title.
    chip->setWordWrap(false);
    chip->setContentsMargins(6, 1, 6, 1);
    // A QLabel paints no background by itself: without this flag the Window colour set below would
    // not show. The palette is copied from the label so that the text colour set by
    // releasePlainLabel() stays; the fill is the same colour at 16% opacity.
    chip->setAutoFillBackground(true);
    QPalette palette = chip->palette();
    QColor fill = color;
    fill.setAlphaF(0.16);
    palette.setColor(QPalette::Window, fill);
    chip->setPalette(palette);
    return chip;
}

OrvaneButton *libraryIconButton(const QString &icon, const QString &tooltip)
{
    // The button carries no text, so the tooltip is the only wording that tells what it does.
    auto *button = new OrvaneButton(QString(), ThemeHelper::orvaneOutlinedButtonStyle());
    button->setIconName(icon);
    button->setToolTip(tooltip);
    return button;
}

DialogBuilder libraryDialogBuilder(bool forMac, std::optional<QString> chosenId)
{
    // The id is captured by value because the builder runs later, when the dialog route calls it.
    // The controller is looked up and the window height measured at that moment, not when the
    // builder is made.
    return [forMac, chosenId](OrvaneModalRoute *route) -> QWidget * {
        return new PublishAppReleaseLibraryDialogWidget(forMac, chosenId,
                                                        appContainer().read<ControllerAppRelease>(),
                                                        CustomTextSize::heightOf(route));
    };
}

} // namespace

// ---- Tile ---------------------------------------------------------------------

QString PublishAppReleaseLibraryTileWidget::fileKindLabel(const QString &fileName)
{
    // Works on the last dot: "Setup.EXE" gives ".exe", and "tool.TAR.GZ" gives ".tar.gz" through
    // the special case below.
    const qsizetype dot = fileName.lastIndexOf(u'.');
    // Covers no dot at all (-1), a name that only starts with one (".config", 0) and a trailing
    // dot ("build."). The empty result makes the tile leave out the chip.
    if (dot <= 0 || dot == fileName.size() - 1)
        return QString();
    // Compressed tar archives keep their two-part kind.
    if (fileName.endsWith(QStringLiteral(".tar.gz"), Qt::CaseInsensitive) && fileName.size() > 7)
        return QStringLiteral(".tar.gz");
    // A file named just ".tar.gz" has 7 characters, fails the length test above and ends here as
    // ".gz".
    return fileName.mid(dot).toLower();
}

QString PublishAppReleaseLibraryTileWidget::detailsLine(const AppReleaseLibraryArtifactModel &artifact)
{
    // A fixed locale keeps month names and AM/PM in English, like the rest of the line, whatever
    // the system language is. The time itself is shown in the user's zone: 14:05 local time reads
    // "2:05 PM".
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QDateTime local = artifact.builtAt.toLocalTime();
    QStringList parts{QStringLiteral("Built on ") + AppReleaseLibraryHelper::hostLabelText(artifact.hostLabel),
                      english.toString(local, QStringLiteral("MMM d, yyyy")) + u' ' +
                          english.toString(local, QStringLiteral("h:mm AP"))};
    // A blank name is left out as a whole, so that no empty part appears between two separators.
    if (!artifact.builtByDisplayName.trimmed().isEmpty())
        parts.append(artifact.builtByDisplayName.trimmed());
    parts.append(AppReleaseLibraryHelper::formatSize(artifact.sizeBytes));
    return parts.join(QStringLiteral(" · "));
}

PublishAppReleaseLibraryTileWidget::PublishAppReleaseLibraryTileWidget(const AppReleaseLibraryArtifactModel &artifact,
                                                                       bool highlighted, bool latest, bool inUse,
                                                                       bool downloading, bool deleting,
                                                                       Actions actions, QWidget *parent)
    : QWidget(parent), m_artifact(artifact), m_highlighted(highlighted), m_actions(std::move(actions))
{
    const QColor accent = rgba(OrvaneColors::accent);
    const QString fileName = AppReleaseLibraryHelper::baseName(artifact.fileName);
    setAccessibleName(QStringLiteral("Select ") + fileName);
    setAccessibleDescription(QStringLiteral("Double-tap or use Use this build to attach"));
    setCursor(Qt::PointingHandCursor);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);

    m_badge = new QLabel;
    m_badge->setFixedSize(40, 40);
    m_badge->setAlignment(Qt::AlignCenter);
    row->addWidget(m_badge);

    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    // The title is the version, or the file name when the version is blank. The file name gets a
    // line of its own only in the first case, otherwise it would appear twice.
    const QString version = artifact.version.trimmed();
    titleRow->addWidget(releasePlainLabel(version.isEmpty() ? fileName : version, 14, rgba(OrvaneColors::text), 700));
    const QString kind = fileKindLabel(fileName);
    if (!kind.isEmpty()) {
        m_chips.append(kind);
        titleRow->addWidget(libraryChip(kind, rgba(OrvaneColors::mutedText)));
    }
    if (latest) {
        m_chips.append(QStringLiteral("Latest"));
        titleRow->addWidget(libraryChip(QStringLiteral("Latest"), accent));
    }
    if (inUse) {
        m_chips.append(QStringLiteral("In use"));
        titleRow->addWidget(libraryChip(QStringLiteral("In use"), QColor(0xFF22C55E)));
    }
    titleRow->addStretch(1);
    column->addLayout(titleRow);
    if (!version.isEmpty())
        column->addWidget(releasePlainLabel(fileName, 12, rgba(OrvaneColors::mutedText)));
    column->addWidget(releasePlainLabel(detailsLine(artifact), 12, rgba(OrvaneColors::faintText)));
    row->addLayout(column, 1);

    // Either running action disables both buttons of this tile. The button of the running action
    // is also hidden, with a busy mark in its place.
    const bool busy = downloading || deleting;
    if (downloading) {
        row->addWidget(new OrvaneBusyMark(16));
    }
    m_download = libraryIconButton(QStringLiteral("file_download"), QStringLiteral("Download from the cloud library"));
    m_download->setEnabled(!busy);
    m_download->setVisible(!downloading);
    row->addWidget(m_download);
    if (deleting)
        row->addWidget(new OrvaneBusyMark(16));
    m_delete = libraryIconButton(QStringLiteral("delete_outline"), QStringLiteral("Delete from the cloud library"));
    m_delete->setEnabled(!busy);
    m_delete->setVisible(!deleting);
    row->addWidget(m_delete);
    m_radio = new QLabel;
    m_radio->setFixedSize(20, 20);
    row->addWidget(m_radio);
    // Draws the badge and radio icons for the first time, so it has to come after both labels are
    // created.
    setHighlighted(highlighted);

    // Calling an empty std::function throws, so each action is tested first; a tile may be built
    // with some of them unset.
    connect(m_download, &QAbstractButton::clicked, this, [this] {
        if (m_actions.download)
            m_actions.download();
    });
    connect(m_delete, &QAbstractButton::clicked, this, [this] {
        if (m_actions.remove)
            m_actions.remove();
    });
}

void PublishAppReleaseLibraryTileWidget::setHighlighted(bool highlighted)
{
    // Has no shortcut for an unchanged value: the constructor has already stored the same value in
    // m_highlighted and still relies on this call to set the icons. The border and fill are not
    // child widgets; update() makes paintEvent() draw them again.
    m_highlighted = highlighted;
    const QColor accent = rgba(OrvaneColors::accent);
    m_badge->setPixmap(OrvaneIcons::pixmap(libraryPlatformIcon(m_artifact.isMacInstaller()), 24,
                                           highlighted ? accent : rgba(OrvaneColors::mutedText)));
    m_radio->setPixmap(OrvaneIcons::pixmap(highlighted ? QStringLiteral("radio_button_checked")
                                                       : QStringLiteral("radio_button_unchecked"),
                                           20, highlighted ? accent : rgba(OrvaneColors::faintText)));
    update();
}

QString PublishAppReleaseLibraryTileWidget::detailsText() const { return detailsLine(m_artifact); }

void PublishAppReleaseLibraryTileWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = rgba(OrvaneColors::accent);
    const double border = m_highlighted ? 2.0 : 1.0;
    // A pen is centred on its path, so the box moves in by half the border to keep the whole
    // stroke inside the widget. With a border of 2 on a tile 400 wide, the path runs from 1 to 399
    // and the stroke covers 0 to 2 at the left edge.
    const QRectF box = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    QPainterPath path;
    path.addRoundedRect(box, 10, 10);
    if (m_highlighted)
        painter.fillPath(path, withAlphaColor(OrvaneColors::accent, 0.08));
    painter.setPen(QPen(m_highlighted ? accent : rgba(OrvaneColors::hairline), border));
    painter.drawPath(path);
}

void PublishAppReleaseLibraryTileWidget::mousePressEvent(QMouseEvent *event)
{
    // Reacts to the press, not the release, so the first click of a double click has already
    // highlighted the tile when the second one arrives.
    if (event->button() == Qt::LeftButton && m_actions.tap)
        m_actions.tap();
    QWidget::mousePressEvent(event);
}

void PublishAppReleaseLibraryTileWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The base handler is not called on purpose of order: QWidget's version forwards to
    // mousePressEvent(), which would run the tap action once more after doubleTap has closed the
    // dialog.
    if (event->button() == Qt::LeftButton && m_actions.doubleTap)
        m_actions.doubleTap();
}

// ---- Dialog -------------------------------------------------------------------

PublishAppReleaseLibraryDialogWidget::PublishAppReleaseLibraryDialogWidget(bool forMac,
                                                                           std::optional<QString> chosenId,
                                                                           ControllerAppRelease &controller,
                                                                           double windowHeight, QWidget *parent)
    : PublishAppReleaseLibraryDialogWidget(forMac, std::move(chosenId), controller, windowHeight, parent, Parts{})
{
}

// Parts carries the child widgets out of shellOptions(), which runs as an argument of the base
// constructor, before any member of this class exists. The base is initialised before the members,
// so parts is filled by the time m_body and m_use copy from it. It is a parameter because a member
// could not be used that early.
PublishAppReleaseLibraryDialogWidget::PublishAppReleaseLibraryDialogWidget(bool forMac,
                                                                           std::optional<QString> chosenId,
                                                                           ControllerAppRelease &controller,
                                                                           double windowHeight, QWidget *parent,
                                                                           Parts parts)
    : OrvaneDialogShell(shellOptions(forMac, windowHeight, parts), parent), m_forMac(forMac),
      m_chosenId(std::move(chosenId)), m_controller(controller), m_body(parts.body), m_use(parts.use)
{
    connect(m_use, &QAbstractButton::clicked, this, [this] {
        if (m_highlightedId)
            choose(*m_highlightedId);
    });
    connect(parts.cancel, &QAbstractButton::clicked, this, [this] {
        if (auto *route = OrvaneModalRoute::of(this))
            route->pop(std::nullopt);
    });
    // m_loading starts as true, so this first build shows the busy mark.
    _rebuild();
    QPointer<PublishAppReleaseLibraryDialogWidget> self(this);
    // Queued, so that load() starts from the event loop once the constructor has returned. A
    // direct call would run it up to its first wait in here, while the dialog is not yet placed in
    // a route.
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self)
                spawn(self->load(), QStringLiteral("PublishAppReleaseLibraryDialogWidget.load"));
        },
        Qt::QueuedConnection);
}

OrvaneDialogShellOptions PublishAppReleaseLibraryDialogWidget::shellOptions(bool forMac, double windowHeight,
                                                                           Parts &parts)
{
    // Static and limited to its arguments, since no dialog object exists yet when this runs.
    parts.body = new QWidget;
    // The frame takes its height when it opens, before the list has loaded:
    // room for a few tiles from the start; a longer list scrolls.
    parts.body->setMinimumHeight(300);
    auto *column = new QVBoxLayout(parts.body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->setAlignment(Qt::AlignTop);
    parts.cancel = new OrvaneButton(QStringLiteral("Cancel"), ThemeHelper::orvaneDialogCancelButtonStyle());
    parts.use = new OrvaneButton(QStringLiteral("Use this build"), ThemeHelper::instance().darkTheme().filledButton);
    OrvaneDialogShellOptions shell;
    shell.title = AppReleaseLibraryHelper::platformName(forMac) + QStringLiteral(" library");
    shell.subtitle = QString();
    shell.icon = libraryPlatformIcon(forMac);
    shell.maxWidth = 580;
    // A window 1000 high allows a dialog of 760. A height of 0, the default of the public
    // constructor, leaves the shell's own limit in place.
    if (windowHeight > 0)
        shell.maxHeight = 0.76 * windowHeight;
    shell.scrollable = true;
    shell.content = parts.body;
    shell.actions = QList<QWidget *>{parts.cancel, parts.use};
    return shell;
}

QString PublishAppReleaseLibraryDialogWidget::subtitleText() const
{
    // Follows the same fields as the body: loading first, then an empty list, which includes a
    // failed load, then the count. One entry reads "installer", two or more "installers".
    const QString platform = AppReleaseLibraryHelper::platformName(m_forMac);
    if (m_loading)
        return m_forMac ? QStringLiteral("Cloud builds from any Mac. Generate uploads here automatically.")
                        : QStringLiteral("Cloud builds from any Linux PC. Generate uploads here automatically.");
    if (m_artifacts.isEmpty())
        return QStringLiteral("Generate on ") + platform + QStringLiteral(" to upload one automatically.");
    return QString::number(m_artifacts.size()) + u' ' + platform + u' ' +
           (m_artifacts.size() == 1 ? QStringLiteral("installer") : QStringLiteral("installers")) +
           QStringLiteral(" · Pick one to attach.");
}

QString PublishAppReleaseLibraryDialogWidget::bodyText() const { return m_bodyText; }

QList<PublishAppReleaseLibraryTileWidget *> PublishAppReleaseLibraryDialogWidget::tiles() const
{
    QList<PublishAppReleaseLibraryTileWidget *> shown;
    // The list holds QPointers, which turn null when Qt deletes a tile; those are skipped.
    for (const QPointer<PublishAppReleaseLibraryTileWidget> &tile : m_tiles) {
        if (tile)
            shown.append(tile);
    }
    return shown;
}

std::optional<AppReleaseLibraryArtifactModel> PublishAppReleaseLibraryDialogWidget::_highlighted() const
{
    // Looks the id up in the current list, because an id alone does not prove that its entry is
    // there. The "Use this build" button, the Enter key and choose() all depend on this result.
    if (!m_highlightedId)
        return std::nullopt;
    for (const AppReleaseLibraryArtifactModel &artifact : m_artifacts) {
        if (artifact.artifactId == *m_highlightedId)
            return artifact;
    }
    return std::nullopt;
}

void PublishAppReleaseLibraryDialogWidget::_rebuild()
{
    _rebuildBody();
    // The frame sizes itself from its content: ask the layer over the window
    // to place it again now that the content changed.
    m_body->adjustSize();
    if (scrollArea())
        scrollArea()->updateGeometry();
    updateGeometry();
    // A dialog without a parent is its own window, and then there is no outer layer to notify.
    // postEvent() takes ownership of the event, so it must not be deleted here.
    if (QWidget *top = window(); top && top != this)
        QCoreApplication::postEvent(top, new QEvent(QEvent::LayoutRequest));
}

void PublishAppReleaseLibraryDialogWidget::_rebuildBody()
{
    if (QLabel *subtitle = subtitleLabel())
        subtitle->setText(subtitleText());
    // Hidden rather than disabled while there is nothing to attach.
    m_use->setVisible(!m_loading && _highlighted().has_value());

    // The cast holds because shellOptions() gives the body a QVBoxLayout; a different layout there
    // has to be matched here.
    auto *column = static_cast<QVBoxLayout *>(m_body->layout());
    while (QLayoutItem *item = column->takeAt(0)) {
        // A rebuild can run inside the click handler of one of these widgets, for example Retry or
        // a tile's download button. deleteLater() keeps the sender and its callbacks alive until
        // that handler has returned; a plain delete would destroy them while they run.
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        else if (QLayout *layout = item->layout())
            delete layout;
        delete item;
    }
    // The old widgets still exist until the event loop deletes them, and they are no longer in the
    // layout. Hiding them stops them from showing under the new content. This has to happen before
    // new widgets are added, or those would be hidden too.
    for (QWidget *child : m_body->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        child->hide();
    // Tiles waiting for deletion still have valid QPointers, so without this tiles() would go on
    // returning them.
    m_tiles.clear();
    m_bodyText.clear();

    // Tested first because m_artifacts keeps its previous content during a reload.
    if (m_loading) {
        column->addWidget(new OrvaneBusyMark(20), 0, Qt::AlignCenter);
        return;
    }
    const QString platform = AppReleaseLibraryHelper::platformName(m_forMac);
    // An error takes over the body only when there is no entry to show.
    if (m_artifacts.isEmpty() && m_error) {
        m_bodyText = *m_error;
        column->addWidget(releasePlainLabel(*m_error, 13, rgba(OrvaneColors::red)));
        auto *retry = new OrvaneButton(QStringLiteral("Retry"), ThemeHelper::orvaneOutlinedButtonStyle());
        connect(retry, &QAbstractButton::clicked, this,
                [this] { spawn(load(), QStringLiteral("PublishAppReleaseLibraryDialogWidget.retry")); });
        column->addWidget(retry, 0, Qt::AlignLeft);
        return;
    }
    if (m_artifacts.isEmpty()) {
        const QString heading = QStringLiteral("No ") + platform + QStringLiteral(" installers yet");
        const QString hint = QStringLiteral("Generate on ") +
                             (m_forMac ? QStringLiteral("a Mac") : QStringLiteral("a Linux PC")) +
                             QStringLiteral(". The installer uploads here automatically — then you can download it or "
                                            "attach it to a release.");
        m_bodyText = heading + u'\n' + hint;
        column->addWidget(libraryIconLabel(libraryPlatformIcon(m_forMac), 32, rgba(OrvaneColors::faintText)), 0,
                          Qt::AlignCenter);
        auto *title = releasePlainLabel(heading, 14, rgba(OrvaneColors::text), 600);
        title->setAlignment(Qt::AlignCenter);
        column->addWidget(title);
        auto *text = releasePlainLabel(hint, 12, rgba(OrvaneColors::mutedText));
        text->setAlignment(Qt::AlignCenter);
        column->addWidget(text);
        return;
    }
    for (qsizetype i = 0; i < m_artifacts.size(); ++i) {
        const AppReleaseLibraryArtifactModel &artifact = m_artifacts.at(i);
        // The callbacks keep copies of the id or the artifact, not references into m_artifacts,
        // whose entries can be replaced or erased while a tile still exists.
        const QString id = artifact.artifactId;
        PublishAppReleaseLibraryTileWidget::Actions actions;
        actions.tap = [this, id] { highlight(id); };
        actions.doubleTap = [this, id] { choose(id); };
        actions.download = [this, artifact] {
            spawn(downloadArtifact(artifact), QStringLiteral("PublishAppReleaseLibraryDialogWidget.download"));
        };
        actions.remove = [this, artifact] {
            spawn(deleteArtifact(artifact), QStringLiteral("PublishAppReleaseLibraryDialogWidget.delete"));
        };
        // "Latest" goes by position, so it relies on the order in which the controller lists the
        // builds. The id fields are optionals, and an empty one compares unequal to every id, so
        // with no download running no tile is marked as downloading.
        auto *tile = new PublishAppReleaseLibraryTileWidget(artifact, m_highlightedId == id, i == 0,
                                                            m_chosenId == id, m_downloadingId == id,
                                                            m_deletingId == id, std::move(actions));
        m_tiles.append(tile);
        column->addWidget(tile);
    }
}

QCoro::Task<void> PublishAppReleaseLibraryDialogWidget::load()
{
    // Turns null if the dialog is destroyed during the wait below. After that not even m_loading
    // may be touched, so the test comes before any member access.
    QPointer<PublishAppReleaseLibraryDialogWidget> self(this);
    m_loading = true;
    m_error.reset();
    _rebuild();
    const bool forMac = m_forMac;
    const AppReleaseLibraryListing listing = co_await m_controller.listLibraryArtifacts(forMac);
    if (!self)
        co_return;
    m_loading = false;
    m_artifacts = listing.artifacts;
    m_error = listing.error;
    // Starts on the first entry and moves to the one already chosen if it is still listed. With
    // entries a, b, c and b chosen, b is highlighted; with a chosen id that is gone, it stays on
    // a.
    m_highlightedId.reset();
    if (!m_artifacts.isEmpty()) {
        m_highlightedId = m_artifacts.first().artifactId;
        for (const AppReleaseLibraryArtifactModel &artifact : m_artifacts) {
            if (m_chosenId && artifact.artifactId == *m_chosenId)
                m_highlightedId = artifact.artifactId;
        }
    }
    _rebuild();
}

void PublishAppReleaseLibraryDialogWidget::highlight(const QString &artifactId)
{
    if (m_highlightedId == artifactId)
        return;
    // An id that is not in the list clears the mark on every tile and hides the "Use this build"
    // button.
    m_highlightedId = artifactId;
    // In place, so that the tile under the pointer stays for a double tap.
    for (PublishAppReleaseLibraryTileWidget *tile : tiles())
        tile->setHighlighted(tile->artifact().artifactId == artifactId);
    m_use->setVisible(!m_loading && _highlighted().has_value());
}

void PublishAppReleaseLibraryDialogWidget::choose(const QString &artifactId)
{
    // Set first because _highlighted() searches by this field. Callers pass *m_highlightedId
    // itself, so the argument can refer to the very string assigned here: resetting the optional
    // beforehand would destroy it.
    m_highlightedId = artifactId;
    const std::optional<AppReleaseLibraryArtifactModel> chosen = _highlighted();
    // An id without an entry leaves the dialog open.
    if (!chosen)
        return;
    if (auto *route = OrvaneModalRoute::of(this))
        route->pop(QVariant::fromValue(*chosen));
}

void PublishAppReleaseLibraryDialogWidget::keyPressEvent(QKeyEvent *event)
{
    // Key_Return is the main key and Key_Enter the one on the keypad. The loading test matters
    // because the old list and highlight survive until a reload ends, and Enter would otherwise
    // pick an entry that is not on screen.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !m_loading && _highlighted()) {
        choose(*m_highlightedId);
        return;
    }
    OrvaneDialogShell::keyPressEvent(event);
}

QCoro::Task<void> PublishAppReleaseLibraryDialogWidget::downloadArtifact(AppReleaseLibraryArtifactModel artifact)
{
    // One download or deletion at a time for the whole dialog. The buttons of other tiles stay
    // enabled meanwhile, and a click on them ends here without effect.
    if (m_downloadingId || m_deletingId)
        co_return;
    QPointer<PublishAppReleaseLibraryDialogWidget> self(this);
    // Marked before the file picker opens, so the tile already shows as busy while the user
    // selects a target.
    m_downloadingId = artifact.artifactId;
    _rebuild();
    const bool forMac = m_forMac;
    const QString suggested = artifact.fileName;
    const std::optional<QString> destination = co_await NativeFilePickerHelper::saveDesktopInstaller(forMac, suggested);
    if (!self)
        co_return;
    // No destination means there is nothing to save: the tile returns to normal and no message
    // appears.
    if (!destination) {
        m_downloadingId.reset();
        _rebuild();
        co_return;
    }
    const QString target = *destination;
    const std::optional<AppReleaseLibraryArtifactModel> source = artifact;
    const std::optional<QString> failure = co_await m_controller.exportInstaller(source, target);
    if (!self)
        co_return;
    // Cleared on success and failure alike; left set, it would block each later download and
    // deletion.
    m_downloadingId.reset();
    _rebuild();
    // The controller returns a text only on failure, so an empty result leads to the success
    // message.
    releaseShowSnackBar(this, failure.value_or(QStringLiteral("Installer saved to ") + target));
}

QCoro::Task<void> PublishAppReleaseLibraryDialogWidget::deleteArtifact(AppReleaseLibraryArtifactModel artifact)
{
    if (m_downloadingId || m_deletingId)
        co_return;
    QPointer<PublishAppReleaseLibraryDialogWidget> self(this);
    const QString version = artifact.version.trimmed();
    const QString title = QStringLiteral("Delete this build?");
    const QString message = QStringLiteral("Remove ") + (version.isEmpty() ? artifact.fileName : version) +
                            QStringLiteral(" from the ") + AppReleaseLibraryHelper::platformName(m_forMac) +
                            QStringLiteral(" library? This cannot be undone.");
    const QString confirmLabel = QStringLiteral("Delete");
    ConfirmDialogOptions options;
    options.tone = OrvaneDialogTone::destructive;
    const bool confirmed = co_await showOrvaneConfirmDialog(this, title, message, confirmLabel, options);
    // The dialog may be gone by the time the question is answered, even with a yes. m_deletingId
    // is set only below, so a refusal has nothing to undo.
    if (!confirmed || !self)
        co_return;
    m_deletingId = artifact.artifactId;
    _rebuild();
    const std::optional<QString> failure = co_await m_controller.deleteLibraryArtifact(artifact);
    if (!self)
        co_return;
    m_deletingId.reset();
    // On failure the entry stays in the list, and the rebuild brings its buttons back.
    if (failure) {
        _rebuild();
        releaseShowSnackBar(this, *failure);
        co_return;
    }
    // The entry is removed from the local list instead of loading it again. If it was the first
    // one, the next entry gets the "Latest" chip on the rebuild.
    m_artifacts.erase(std::remove_if(m_artifacts.begin(), m_artifacts.end(),
                                     [&artifact](const AppReleaseLibraryArtifactModel &entry) {
                                         return entry.artifactId == artifact.artifactId;
                                     }),
                      m_artifacts.end());
    // Keeps the highlight on an existing entry: with a, b, c and b deleted while highlighted, it
    // moves to a. If another entry was highlighted, it stays there.
    if (m_highlightedId == artifact.artifactId) {
        if (m_artifacts.isEmpty())
            m_highlightedId.reset();
        else
            m_highlightedId = m_artifacts.first().artifactId;
    }
    _rebuild();
}

QCoro::Task<std::optional<AppReleaseLibraryArtifactModel>>
showPublishAppReleaseLibraryDialog(QWidget *context, bool forMac, std::optional<QString> chosenId)
{
    DialogBuilder builder = libraryDialogBuilder(forMac, chosenId);
    const std::optional<QVariant> result = co_await showOrvaneDialog(context, std::move(builder));
    // Cancel pops without a value, and a result of another type counts as no choice too. The
    // conversion works through the Q_DECLARE_METATYPE in the header, which choose() also needs to
    // pack the artifact.
    if (!result || !result->canConvert<AppReleaseLibraryArtifactModel>())
        co_return std::nullopt;
    co_return result->value<AppReleaseLibraryArtifactModel>();
}

} // namespace orvane
