#pragma once

#include "app/ide/workbench_surface.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace orvane {

enum class CodeEditorThemeId {
    orvane,
    oneDarkPro,
    warmDark,
    dracula,
    monokai,
    githubDark,
    tokyoNight,
    nord,
    gruvboxDark,
    solarizedDark,
    githubLight,
};
enum class IdeLayoutZoneId { explorer, editor, ai };
enum class IdeSidePanelId { explorer, ai };

QString toStorageId(CodeEditorThemeId theme);
// Unknown, empty or no text: `orvane`.
CodeEditorThemeId codeEditorThemeFromStorageId(const std::optional<QString> &id);
QString toStorageId(IdeLayoutZoneId zone);
QString toStorageId(IdeSidePanelId panel);
QString toStorageId(WorkbenchSurface surface);
// "design"/"agent" and "dev"/"ide"; none for anything else.
std::optional<WorkbenchSurface> workbenchSurfaceFromStorageId(const QString &id);
// Known ids once each in stored order, then the missing values; no list
// gives the default order.
QList<IdeLayoutZoneId> layoutOrderFromStorage(const std::optional<QStringList> &ids);
QList<IdeSidePanelId> sidePanelOrderFromStorage(const std::optional<QStringList> &ids);
// The older two-panel form: [first panel, editor, second panel].
QList<IdeLayoutZoneId> layoutOrderFromSidePanelOrder(const QList<IdeSidePanelId> &panels);
// [explorer, editor, ai].
QList<IdeLayoutZoneId> defaultIdeLayoutOrder();

// The user's persisted IDE preferences, as the user's document holds them
// under "config" / "ide".
struct IdeUserConfigModel {
    CodeEditorThemeId codeEditorThemeId = CodeEditorThemeId::orvane;
    bool cloudAutoSaveEnabled = true;
    double bottomPanelHeight = 200;
    double previewConsoleHeight = 200;
    QList<IdeLayoutZoneId> layoutOrder = defaultIdeLayoutOrder();
    WorkbenchSurface workbenchSurface = WorkbenchSurface::design;

    static IdeUserConfigModel defaults() { return {}; }
    // Throws when the theme id or an order list has a kind that cannot be
    // read (the whole load then yields no record).
    static IdeUserConfigModel fromMap(const QVariantMap &map);
    // All seven keys, "sidePanelOrder" derived from the layout.
    QVariantMap toMap() const;
    QList<IdeSidePanelId> sidePanelOrder() const;

    friend bool operator==(const IdeUserConfigModel &, const IdeUserConfigModel &) = default;
};

} // namespace orvane
