/*
 * Assembles the release form once, then drives it from a few state fields: a click spawns a
 * coroutine, the coroutine sets its flag, and _refresh redraws the widgets from the fields. Each
 * row's artifact and localPath carry a build or a library pick over to the download and publish
 * steps, which hand them to the controller. The dialog can be destroyed while a coroutine is
 * suspended, so its methods take a QPointer before the first co_await and test it after each one.
 * Flags and messages must change before _refresh runs, because enabled states are set nowhere
 * else.
 */
#include "app/release/publish_app_release_dialog.h"

#include "app/core/app_container.h"
#include "app/core/log.h"
#include "app/core/spawn.h"
#include "app/project/native_file_picker_helper.h"
#include "app/release/app_release_build_helper.h"
#include "app/release/app_release_library_helper.h"
#include "app/release/controller_app_release.h"
#include "app/release/release_widgets.h"
#include "app/release/publish_app_release_library_dialog.h"
#include "app/ui/custom_text_size.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_dialogs.h"
#include "app/ui/orvane_modal_route.h"
#include "app/ui/orvane_scaffold_messenger.h"
#include "app/ui/orvane_text_controller.h"
#include "app/ui/orvane_text_field.h"
#include "app/ui/theme_helper.h"
#include "app/ui/theme_values.h"

#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace orvane {

namespace {

OrvaneTextField *publishField(OrvaneTextController *controller, const QString &hint, int maxLines)
{
    auto *field = new OrvaneTextField(controller);
    field->setDecoration(ThemeHelper::orvaneDialogFieldDecoration({.hintText = hint}));
    TextStyleSpec style;
    style.size = 14;
    style.lineHeight = 1.4;
    style.color = rgba(OrvaneColors::text);
    field->setTextStyle(style).setMaxLines(maxLines);
    // Only the changelog field asks for more than one line: it passes 8 and so gets a minimum of
    // three and a maximum of eight, while the other fields stay at one.
    if (maxLines > 1)
        field->setMinLines(3);
    return field;
}

// Label, help line, then the control.
QWidget *publishFieldBlock(const QString &label, const QString &help, QWidget *control)
{
    auto *block = new QWidget;
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(releasePlainLabel(label, 13, rgba(OrvaneColors::text), 600));
    column->addWidget(releasePlainLabel(help, 12, rgba(OrvaneColors::faintText)));
    // Adding the control to the layout also makes block its parent, so callers can pass a
    // parentless widget, such as the folder row that holds a field and a button.
    column->addWidget(control);
    return block;
}

// Builds one platform's row and stores its label and buttons in `row`, which is how the dialog
// reaches them later. The widgets start without state: _refresh fills in the selection text, the
// Generate caption, and what is visible or enabled. A secondLine of nullopt leaves that line out.
QWidget *publishInstallerRow(const QString &title, const std::optional<QString> &secondLine,
                             PublishAppReleaseDialogWidget::Row &row)
{
    auto *widget = new QWidget;
    auto *line = new QHBoxLayout(widget);
    line->setContentsMargins(0, 4, 0, 4);
    line->setSpacing(8);
    auto *text = new QVBoxLayout;
    text->setSpacing(2);
    text->addWidget(releasePlainLabel(title, 13, rgba(OrvaneColors::text), 600));
    if (secondLine)
        text->addWidget(releasePlainLabel(*secondLine, 12, rgba(OrvaneColors::faintText)));
    row.selection = releasePlainLabel(QString(), 12, rgba(OrvaneColors::mutedText));
    // Caps the label at two text lines plus 2 pixels, so a long selection cannot stretch the row;
    // with a line spacing of 15 the limit is 32.
    row.selection->setMaximumHeight(2 * row.selection->fontMetrics().lineSpacing() + 2);
    text->addWidget(row.selection);
    line->addLayout(text, 1);
    row.download = new OrvaneButton(QString(), ThemeHelper::orvaneOutlinedButtonStyle());
    row.download->setIconName(QStringLiteral("file_download"));
    // The button has an icon and no caption, so the tooltip is what explains it.
    row.download->setToolTip(QStringLiteral("Download from the cloud library"));
    line->addWidget(row.download);
    row.generate = new OrvaneButton(QStringLiteral("Generate"), ThemeHelper::orvaneOutlinedButtonStyle());
    line->addWidget(row.generate);
    row.choose = new OrvaneButton(QStringLiteral("Choose from library"), ThemeHelper::orvaneOutlinedButtonStyle());
    line->addWidget(row.choose);
    return widget;
}

// The lambda captures nothing, so it stays valid after this function returns. The controller and
// the window height are looked up when the route asks for its content; the height is used once for
// the size limit and does not follow later resizing.
DialogBuilder publishDialogBuilder()
{
    return [](OrvaneModalRoute *route) -> QWidget * {
        return new PublishAppReleaseDialogWidget(appContainer().read<ControllerAppRelease>(),
                                                 CustomTextSize::heightOf(route));
    };
}

} // namespace

// Passes an empty Parts by value, which gives the private constructor an object of its own to fill
// before any member is initialised.
PublishAppReleaseDialogWidget::PublishAppReleaseDialogWidget(ControllerAppRelease &controller, double windowHeight,
                                                             QWidget *parent)
    : PublishAppReleaseDialogWidget(controller, windowHeight, parent, Parts{})
{
}

// Runs while the base class is still being constructed, so it is static and uses no member. The
// widgets needed later leave through `parts`, and the returned options carry the finished content
// to the shell.
OrvaneDialogShellOptions PublishAppReleaseDialogWidget::shellOptions(double windowHeight, Parts &parts)
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    parts.version = new OrvaneTextController(QString(), content);
    parts.title = new OrvaneTextController(QString(), content);
    parts.body = new OrvaneTextController(QString(), content);
    parts.folder = new OrvaneTextController(QString(), content);
    parts.versionField = publishField(parts.version, QStringLiteral("1.2.0"), 1);
    parts.titleField = publishField(parts.title, QStringLiteral("Orvane Vivodur 1.2"), 1);
    parts.bodyField = publishField(
        parts.body, QStringLiteral("### Features\n- Feature one\n\n### Bug fixes\n- Bug fix two"), 8);
    // The default path is only a hint here; the constructor puts the saved path in the field as
    // real text.
    parts.folderField = publishField(parts.folder, AppReleaseBuildHelper::resolveDefaultRepoPath(), 1);
    column->addWidget(publishFieldBlock(QStringLiteral("Version"),
                                        QStringLiteral("Read from CMakeLists.txt when possible; minimum required "
                                                       "version."),
                                        parts.versionField));
    column->addWidget(publishFieldBlock(QStringLiteral("Changelog title"),
                                        QStringLiteral("Shown in the first-run popup for this version."),
                                        parts.titleField));
    column->addWidget(publishFieldBlock(QStringLiteral("What's new"), QStringLiteral("Markdown supported."),
                                        parts.bodyField));
    auto *separator = new QFrame;
    separator->setFrameShape(QFrame::HLine);
    separator->setFixedHeight(1);
    column->addWidget(separator);
    auto *folderRow = new QWidget;
    auto *folderLine = new QHBoxLayout(folderRow);
    folderLine->setContentsMargins(0, 0, 0, 0);
    folderLine->setSpacing(8);
    folderLine->addWidget(parts.folderField, 1);
    parts.browse = new OrvaneButton(QStringLiteral("Browse"), ThemeHelper::orvaneOutlinedButtonStyle());
    folderLine->addWidget(parts.browse);
    column->addWidget(publishFieldBlock(QStringLiteral("Project folder"),
                                        QStringLiteral("Local Orvane Vivodur repo. Linux Generate builds an isolated "
                                                       "copy so the running app is not overwritten."),
                                        folderRow));
    column->addWidget(publishInstallerRow(QStringLiteral("macOS (.dmg)"), QStringLiteral("Generate on macOS"),
                                          parts.macRow));
    column->addWidget(publishInstallerRow(QStringLiteral("Linux (.tar.gz)"), std::nullopt, parts.linuxRow));
    parts.progressBar = new QProgressBar;
    parts.progressBar->setTextVisible(false);
    parts.progressBar->setFixedHeight(6);
    column->addWidget(parts.progressBar);
    parts.detailLabel = releasePlainLabel(QString(), 12, rgba(OrvaneColors::mutedText));
    column->addWidget(parts.detailLabel);
    parts.errorLabel = releasePlainLabel(QString(), 12, rgba(OrvaneColors::red));
    parts.errorLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(parts.errorLabel);
    parts.successLabel = releasePlainLabel(QString(), 12, QColor(0xFF22C55E));
    parts.successLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(parts.successLabel);
    // Not added to the column: the button reaches the shell through `actions`, apart from the
    // scrollable content.
    parts.publish =
        new OrvaneButton(QStringLiteral("Publish release"), ThemeHelper::instance().darkTheme().filledButton);

    OrvaneDialogShellOptions shell;
    shell.title = QStringLiteral("Publish app release");
    shell.subtitle = QStringLiteral("Generate builds and uploads to the cloud library. Download it, generate another "
                                    "build, or publish an update later.");
    shell.icon = QStringLiteral("cloud_upload");
    shell.maxWidth = 560;
    // A height of 0, the constructor's default, leaves the shell's own limit in place; a window
    // 1000 high gives a limit of 820.
    if (windowHeight > 0)
        shell.maxHeight = 0.82 * windowHeight;
    shell.scrollable = true;
    shell.content = content;
    shell.actions = QList<QWidget *>{parts.publish};
    return shell;
}

// The order matters: the base initialiser calls shellOptions, which fills `parts`, and C++
// initialises members only after the base, so each pointer copied below is already set. The two
// rows are copied as well, so from here on m_mac and m_linux are the live ones, not those in
// `parts`.
PublishAppReleaseDialogWidget::PublishAppReleaseDialogWidget(ControllerAppRelease &controller, double windowHeight,
                                                             QWidget *parent, Parts parts)
    : OrvaneDialogShell(shellOptions(windowHeight, parts), parent), m_controller(controller),
      m_version(parts.version), m_title(parts.title), m_body(parts.body), m_folder(parts.folder),
      m_versionField(parts.versionField), m_titleField(parts.titleField), m_bodyField(parts.bodyField),
      m_folderField(parts.folderField), m_browse(parts.browse), m_publish(parts.publish),
      m_progressBar(parts.progressBar), m_detailLabel(parts.detailLabel), m_errorLabel(parts.errorLabel),
      m_successLabel(parts.successLabel), m_mac(parts.macRow), m_linux(parts.linuxRow)
{
    // The folder text is set before any handler is connected, so the version has to be read by an
    // explicit call.
    m_folder->setText(AppReleaseBuildHelper::loadSavedRepoPath());
    _refreshVersionFromManifest();
    connect(m_version, &OrvaneTextController::changed, this, [this] { _refresh(); });
    connect(m_title, &OrvaneTextController::changed, this, [this] { _refresh(); });
    connect(m_body, &OrvaneTextController::changed, this, [this] { _refresh(); });
    // Each edit of the folder tries to read a version again, so the version field follows as soon
    // as the path leads to one.
    connect(m_folder, &OrvaneTextController::changed, this, [this] {
        _refreshVersionFromManifest();
        _refresh();
    });
    connect(m_browse, &QAbstractButton::clicked, this,
            [this] { spawn(browse(), QStringLiteral("PublishAppReleaseDialogWidget.browse")); });
    connect(m_publish, &QAbstractButton::clicked, this,
            [this] { spawn(publish(), QStringLiteral("PublishAppReleaseDialogWidget.publish")); });
    // The handlers capture forMac by value and not `row`, a reference local to the loop body; each
    // method finds the row again through _row.
    for (const bool forMac : {true, false}) {
        Row &row = _row(forMac);
        connect(row.generate, &QAbstractButton::clicked, this,
                [this, forMac] { spawn(generate(forMac), QStringLiteral("PublishAppReleaseDialogWidget.generate")); });
        connect(row.choose, &QAbstractButton::clicked, this, [this, forMac] {
            spawn(chooseFromLibrary(forMac), QStringLiteral("PublishAppReleaseDialogWidget.chooseFromLibrary"));
        });
        connect(row.download, &QAbstractButton::clicked, this,
                [this, forMac] { spawn(download(forMac), QStringLiteral("PublishAppReleaseDialogWidget.download")); });
    }
    // Brings the new widgets in line with the starting state: download buttons, progress and
    // messages hidden, and Publish disabled until the form is filled in.
    _refresh();
}

// Downloads are left out on purpose of this test: a row's downloading flag disables only that
// row's Download button.
bool PublishAppReleaseDialogWidget::isBusy() const { return m_publishing || m_mac.generating || m_linux.generating; }

// Blank means empty after trimming, so a version of two spaces blocks publishing. One platform is
// enough, and a local archive counts as much as a library entry.
bool PublishAppReleaseDialogWidget::canPublish() const
{
    if (isBusy() || m_version->text().trimmed().isEmpty() || m_title->text().trimmed().isEmpty() ||
        m_body->text().trimmed().isEmpty())
        return false;
    return m_mac.artifact || m_mac.localPath || m_linux.artifact || m_linux.localPath;
}

QString PublishAppReleaseDialogWidget::selectionText(const Row &row)
{
    // The artifact comes first because a build stored in the library sets both fields, and the
    // local wording would then be untrue.
    if (row.artifact)
        return AppReleaseLibraryHelper::selectionLabel(*row.artifact);
    if (row.localPath)
        return QFileInfo(*row.localPath).fileName() + QStringLiteral(" (not in library)");
    return QString();
}

// Overwrites the version field only when the folder yields a non-empty version; otherwise the text
// already there is kept, including one typed by hand.
void PublishAppReleaseDialogWidget::_refreshVersionFromManifest()
{
    const std::optional<QString> version = AppReleaseBuildHelper::readVersionFromPubspec(m_folder->text().trimmed());
    if (version && !version->isEmpty())
        m_version->setText(*version);
}

// Redraws the whole dialog and not just the bar, so callers change their flags and messages first
// and end with this call.
void PublishAppReleaseDialogWidget::_setProgress(double fraction, const QString &detail)
{
    m_fraction = fraction;
    m_detail = detail;
    _refresh();
}

// Derives every changing widget property from the fields, so it can be called at any time and
// repeated without harm.
void PublishAppReleaseDialogWidget::_refresh()
{
    const bool busy = isBusy();
    for (OrvaneTextField *field : {m_versionField, m_titleField, m_bodyField, m_folderField})
        field->setReadOnly(busy);
    m_browse->setEnabled(!busy);
    for (const bool forMac : {true, false}) {
        Row &row = _row(forMac);
        row.selection->setText(selectionText(row));
        row.download->setVisible(row.artifact.has_value() || row.localPath.has_value());
        row.download->setEnabled(!busy && !row.downloading);
        row.generate->setText(row.generating ? QStringLiteral("Generating…") : QStringLiteral("Generate"));
        // The macOS button stays disabled in every state; the macOS branch of generate is reached
        // only by calling the method directly.
        row.generate->setEnabled(!forMac && !busy);
        row.choose->setEnabled(!busy);
    }
    m_progressBar->setVisible(busy);
    m_detailLabel->setVisible(busy);
    // A fraction above 0 is scaled to thousandths: 0.42 shows as 420, and 1.3 is clamped to 1000.
    // At 0 the range becomes 0 to 0, which Qt draws as a busy indicator without a percentage.
    if (m_fraction > 0) {
        m_progressBar->setRange(0, 1000);
        m_progressBar->setValue(int(std::clamp(m_fraction, 0.0, 1.0) * 1000));
    } else {
        m_progressBar->setRange(0, 0);
    }
    m_detailLabel->setText(m_detail);
    m_errorLabel->setText(m_error.value_or(QString()));
    // Messages wait until the work ends, and an error hides a success text, so at most one of the
    // two labels shows.
    m_errorLabel->setVisible(!busy && m_error.has_value());
    m_successLabel->setText(m_success.value_or(QString()));
    m_successLabel->setVisible(!busy && !m_error && m_success.has_value());
    m_publish->setText(m_publishing ? QStringLiteral("Publishing…") : QStringLiteral("Publish release"));
    m_publish->setEnabled(canPublish());
}

QCoro::Task<void> PublishAppReleaseDialogWidget::browse()
{
    if (isBusy())
        co_return;
    QPointer<PublishAppReleaseDialogWidget> self(this);
    const std::optional<QString> folder = co_await NativeFolderPickerHelper::pickFolder();
    // No folder means nothing was picked: the field and the saved path stay as they are.
    if (!self || !folder)
        co_return;
    m_folder->setText(*folder);
    AppReleaseBuildHelper::saveRepoPath(*folder);
}

// Builds one platform's archive and puts the result in its row. For Linux it calls the
// controller's generateWindowsInstaller, whose "windows" side handles the .tar.gz archive.
QCoro::Task<void> PublishAppReleaseDialogWidget::generate(bool forMac)
{
    if (isBusy())
        co_return;
    const QString folder = m_folder->text().trimmed();
    // Checked before the flag is set, so a bad folder shows its message at once and no build
    // starts.
    if (const std::optional<QString> invalid = AppReleaseBuildHelper::validateRepoPath(folder)) {
        m_error = *invalid;
        m_success.reset();
        _refresh();
        co_return;
    }
    QPointer<PublishAppReleaseDialogWidget> self(this);
    // A folder typed by hand is remembered here, once it has passed the check; browse saves a
    // picked one itself.
    AppReleaseBuildHelper::saveRepoPath(folder);
    m_error.reset();
    m_success.reset();
    // Set before the first co_await, so a second click finds isBusy true and returns.
    _row(forMac).generating = true;
    _setProgress(0, forMac ? QStringLiteral("Starting macOS build…") : QStringLiteral("Starting isolated Linux build…"));
    // The controller may report progress after the dialog is gone, so the callback holds the
    // QPointer and not a bare `this`.
    AppReleaseProgress progress = [self](double fraction, const QString &detail) {
        if (self)
            self->_setProgress(fraction, detail);
    };
    const QString version = m_version->text().trimmed();
    QCoro::Task<AppReleaseBuildResult> building = forMac ? m_controller.generateMacInstaller(progress, folder, version)
                                                         : m_controller.generateWindowsInstaller(progress, folder, version);
    const AppReleaseBuildResult result = co_await std::move(building);
    if (!self)
        co_return;
    // A failed build leaves the row's earlier artifact and localPath alone, so a previous
    // selection can still be published.
    if (result.error) {
        m_mac.generating = false;
        m_linux.generating = false;
        m_error = *result.error;
        m_success.reset();
        _setProgress(0, QString());
        co_return;
    }
    Row &row = _row(forMac);
    // Both fields are replaced together. With a warning the artifact is empty, which clears an
    // older library entry, and the row then offers the new local archive.
    row.localPath = result.installerPath;
    row.artifact = result.artifact;
    row.generating = false;
    if (result.warning) {
        m_error = *result.warning;
        m_success.reset();
    } else {
        m_error.reset();
        m_success = AppReleaseLibraryHelper::platformName(forMac) +
                    QStringLiteral(" installer is in the cloud library. Download it, generate another build, or "
                                   "publish an update later.");
    }
    _refreshVersionFromManifest();
    _setProgress(0, QString());
}

QCoro::Task<void> PublishAppReleaseDialogWidget::chooseFromLibrary(bool forMac)
{
    if (isBusy())
        co_return;
    QPointer<PublishAppReleaseDialogWidget> self(this);
    const std::optional<AppReleaseLibraryArtifactModel> &current = _row(forMac).artifact;
    // The id is copied before the wait, and `current`, a reference into the row, is not used after
    // it.
    const std::optional<QString> chosenId = current ? std::optional<QString>(current->artifactId) : std::nullopt;
    const std::optional<AppReleaseLibraryArtifactModel> chosen =
        co_await showPublishAppReleaseLibraryDialog(this, forMac, chosenId);
    if (!self || !chosen)
        co_return;
    Row &row = _row(forMac);
    row.artifact = chosen;
    // Drops the local archive so that download and publish work from the chosen entry alone.
    row.localPath.reset();
    _refresh();
}

QCoro::Task<void> PublishAppReleaseDialogWidget::download(bool forMac)
{
    Row &row = _row(forMac);
    if (isBusy() || row.downloading || (!row.artifact && !row.localPath))
        co_return;
    QPointer<PublishAppReleaseDialogWidget> self(this);
    row.downloading = true;
    _refresh();
    // Suggests the entry's trimmed name; if that is blank or there is no entry, the local
    // archive's name is used.
    const QString fileName = row.artifact && !row.artifact->fileName.trimmed().isEmpty()
                                 ? row.artifact->fileName.trimmed()
                                 : QFileInfo(row.localPath.value_or(QString())).fileName();
    const std::optional<QString> destination = co_await NativeFilePickerHelper::saveDesktopInstaller(forMac, fileName);
    if (!self)
        co_return;
    if (!destination) {
        m_mac.downloading = false;
        m_linux.downloading = false;
        _refresh();
        co_return;
    }
    // Copies taken after the picker closes, so the export uses the selection as it stands then,
    // and later changes to the row cannot affect it.
    const std::optional<AppReleaseLibraryArtifactModel> artifact = _row(forMac).artifact;
    const std::optional<QString> localPath = _row(forMac).localPath;
    const QString target = *destination;
    const std::optional<QString> failure = co_await m_controller.exportInstaller(artifact, target, localPath);
    if (!self)
        co_return;
    m_mac.downloading = false;
    m_linux.downloading = false;
    _refresh();
    // An empty failure means success, so the same call shows either the error sentence or the
    // saved path.
    releaseShowSnackBar(this, failure.value_or(QStringLiteral("Installer saved to ") + target));
}

QCoro::Task<void> PublishAppReleaseDialogWidget::publish()
{
    if (!canPublish())
        co_return;
    QPointer<PublishAppReleaseDialogWidget> self(this);
    m_publishing = true;
    _setProgress(0, QStringLiteral("Starting…"));
    AppReleaseProgress progress = [self](double fraction, const QString &detail) {
        if (self)
            self->_setProgress(fraction, detail);
    };
    // Copied before the wait and passed untrimmed; canPublish trims only for its own test. The
    // Linux values go into the controller's windowsArtifact and windowsLocalPath parameters.
    const QString body = m_body->text();
    const QString title = m_title->text();
    const QString version = m_version->text();
    const std::optional<AppReleaseLibraryArtifactModel> macArtifact = m_mac.artifact;
    const std::optional<QString> macLocal = m_mac.localPath;
    const std::optional<AppReleaseLibraryArtifactModel> linuxArtifact = m_linux.artifact;
    const std::optional<QString> linuxLocal = m_linux.localPath;
    const std::optional<QString> failure = co_await m_controller.publishRelease(
        body, title, version, macArtifact, macLocal, linuxArtifact, linuxLocal, progress);
    if (!self)
        co_return;
    // m_publishing stays true on success, so the inputs remain locked while the route closes. The
    // message is requested before the pop, while the dialog is still open to serve as its context.
    if (!failure) {
        releaseShowSnackBar(this, QStringLiteral("Release published. Users will auto-update."));
        if (auto *route = OrvaneModalRoute::of(this))
            route->pop(std::nullopt);
        co_return;
    }
    // Cleared before _setProgress, whose refresh unlocks the form with its text and selections
    // intact for another try.
    m_publishing = false;
    _setProgress(0, QString());
    releaseShowSnackBar(this, *failure);
}

// Finishes when the awaited dialog call does; the outcome of the publish is not passed back.
QCoro::Task<void> showPublishAppReleaseDialog(QWidget *context)
{
    DialogBuilder builder = publishDialogBuilder();
    co_await showOrvaneDialog(context, std::move(builder));
}

} // namespace orvane
