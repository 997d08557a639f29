/*
 * Asks for a guidance file or folder in a modal dialog and returns the chosen path through a
 * coroutine. Each of the two tiles carries its own picker. A tap starts that picker beside the
 * open dialog, and its answer pops the route with the path wrapped in a QVariant. The function
 * that opened the dialog is waiting on that route result and unwraps it into an optional path, so
 * the tiles and the opener share nothing but the route.
 */
#include "app/ai/composer_bar/ai_skill_upload_dialog.h"

#include "app/ai/composer_bar/ai_composer_text_label.h"
#include "app/core/spawn.h"
#include "app/project/native_file_picker_helper.h"
#include "app/ui/custom_text_size.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_dialog_shell.h"
#include "app/ui/orvane_dialogs.h"
#include "app/ui/orvane_icons.h"
#include "app/ui/orvane_ink_well.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <functional>

namespace orvane {
namespace {

using SkillPicker = std::function<QCoro::Task<std::optional<QString>>()>;

QLabel *uploadTileIcon(const QString &name, double size, QRgb color, QWidget *parent)
{
    auto *icon = new QLabel(parent);
    icon->setTextFormat(Qt::PlainText);
    icon->setPixmap(OrvaneIcons::pixmap(name, size, QColor::fromRgba(color)));
    return icon;
}

// The picker runs while the dialog stays open; its answer closes the
// dialog only if the dialog is still there.
QCoro::Task<void> runUploadTilePicker(QPointer<OrvaneModalRoute> route, SkillPicker picker)
{
    QCoro::Task<std::optional<QString>> picking = picker();
    const std::optional<QString> path = co_await std::move(picking);
    if (!route || route->isClosed())
        co_return;
    // A picker that gave nothing still pops the route, only without a value, so cancelling the
    // picker also ends the dialog instead of returning to the two tiles.
    if (path && !path->isEmpty())
        route->pop(QVariant(*path));
    else
        route->pop();
}

QWidget *uploadOptionTile(const QString &icon, const QString &title, const QString &subtitle, const QString &name,
                          OrvaneModalRoute *route, SkillPicker picker)
{
    auto *body = new QWidget;
    auto *row = new QHBoxLayout(body);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    row->addWidget(uploadTileIcon(icon, 20, OrvaneColors::accent, body));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(AiComposerTextLabel::create(title, CustomTextSize::size12(body), true, OrvaneColors::text, body));
    texts->addWidget(AiComposerTextLabel::create(subtitle, CustomTextSize::size10(body), false, OrvaneColors::mutedText, body));
    row->addLayout(texts, 1);
    row->addWidget(uploadTileIcon(QStringLiteral("chevron_right"), 18, OrvaneColors::mutedText, body));
    auto *tile = new OrvaneInkWell(body);
    tile->setObjectName(name);
    tile->setBorderRadius(10);
    // The picker can outlast the dialog, so the tap handler keeps a guarded pointer that turns
    // null when the route is destroyed. A raw pointer would dangle by the time the picker answers.
    QPointer<OrvaneModalRoute> owner(route);
    // The tile is the context object, so the connection ends with it. The coroutine takes route
    // and picker by value, so a run already started keeps its own copies even if the tile and this
    // lambda are destroyed meanwhile.
    QObject::connect(tile, &OrvaneInkWell::tapped, tile, [owner, picker] {
        spawn(runUploadTilePicker(owner, picker), QStringLiteral("AiSkillUploadDialog.pick"));
    });
    return tile;
}

} // namespace

QCoro::Task<std::optional<QString>> showAiSkillUploadDialog(QWidget *context)
{
    // The route exists only once the dialog is being built, which is why the tiles are made inside
    // the builder: each needs the route it will pop.
    DialogBuilder builder = [](OrvaneModalRoute *route) -> QWidget * {
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        column->addWidget(uploadOptionTile(QStringLiteral("description"), QStringLiteral("Upload instruction file"),
                                           QStringLiteral("Single .md file"), QStringLiteral("skill-upload-file"), route,
                                           [] { return NativeFilePickerHelper::pickSkillMarkdownFile(); }));
        column->addWidget(uploadOptionTile(QStringLiteral("folder"), QStringLiteral("Import instruction folder"),
                                           QStringLiteral("Folder with a markdown instruction file"),
                                           QStringLiteral("skill-upload-folder"), route,
                                           [] { return NativeFilePickerHelper::pickSkillFolder(); }));
        OrvaneDialogShellOptions options;
        options.title = QStringLiteral("Upload guidance");
        options.subtitle = QStringLiteral("Markdown instruction file");
        options.maxWidth = 400;
        options.content = content;
        return new OrvaneDialogShell(options);
    };
    AppDialogOptions options;
    options.routeSettings = QStringLiteral("AiSkillUploadDialog");
    QCoro::Task<std::optional<QVariant>> shown = showAppDialog(context, std::move(builder), options);
    const std::optional<QVariant> value = co_await std::move(shown);
    // No value means the route was popped bare or dismissed. An empty string counts as the same,
    // so a caller that gets a path can rely on it having at least one character.
    if (!value || value->toString().isEmpty())
        co_return std::nullopt;
    const QString path = value->toString();
    co_return path;
}

} // namespace orvane
