/*
 * Converts the IDE configuration between its typed model and the map kept in storage. fromMap
 * reads each key with its own rule for missing or odd values, and toMap writes the same keys back
 * through the toStorageId overloads. The zone order is the main record of the layout; the side
 * panel order is derived from it when writing and is consulted on reading only when the zone order
 * is absent.
 */
#include "app/ide/workbench/ide_user_config_model.h"

#include "app/core/errors.h"

#include <stdexcept>

namespace orvane {
namespace {

struct IdeThemeStorage {
    CodeEditorThemeId theme;
    const char *id;
};

// These ids are stored text. Changing one makes configurations saved with the old id load as the
// orvane theme.
constexpr IdeThemeStorage kIdeThemeStorage[] = {
    {CodeEditorThemeId::orvane, "orvane"},           {CodeEditorThemeId::oneDarkPro, "one_dark_pro"},
    {CodeEditorThemeId::warmDark, "warm_dark"},      {CodeEditorThemeId::dracula, "dracula"},
    {CodeEditorThemeId::monokai, "monokai"},         {CodeEditorThemeId::githubDark, "github_dark"},
    {CodeEditorThemeId::tokyoNight, "tokyo_night"},  {CodeEditorThemeId::nord, "nord"},
    {CodeEditorThemeId::gruvboxDark, "gruvbox_dark"}, {CodeEditorThemeId::solarizedDark, "solarized_dark"},
    {CodeEditorThemeId::githubLight, "github_light"},
};

// Builds an order that holds every value of `all` exactly once, whatever was stored. Unknown ids
// and repeats are skipped, and missing values follow in their default order: "ai", "ai", "x" read
// as zones gives ai, explorer, editor.
template<typename Enum>
QList<Enum> ideConfigOrderFromStorage(const std::optional<QStringList> &ids, const QList<Enum> &all)
{
    if (!ids)
        return all;
    QList<Enum> out;
    for (const QString &id : *ids) {
        for (Enum value : all) {
            if (toStorageId(value) == id && !out.contains(value))
                out.append(value);
        }
    }
    for (Enum value : all) {
        if (!out.contains(value))
            out.append(value);
    }
    return out;
}

// Elements as their text; a value that is not a list cannot be read.
std::optional<QStringList> ideConfigTextList(const QVariant &value, const char *key)
{
    // A missing or null value is not an error; the caller then falls back to its default order.
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    if (value.typeId() != QMetaType::QVariantList && value.typeId() != QMetaType::QStringList)
        throw std::runtime_error(std::string("TypeError: \"") + key + "\" is not a list");
    QStringList out;
    for (const QVariant &element : value.toList())
        out.append(element.toString());
    return out;
}

// Numbers pass through as they are, and text is trimmed and parsed, so " 240 " gives 240. Text
// that does not parse and values of other types give 200.
double ideConfigHeight(const QVariant &value)
{
    constexpr double fallback = 200;
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return value.toDouble();
    case QMetaType::QString: {
        bool ok = false;
        const double parsed = value.toString().trimmed().toDouble(&ok);
        return ok ? parsed : fallback;
    }
    default:
        return fallback;
    }
}

// These lists serve both as the default orders and as the sets of values an order must contain.
const QList<IdeLayoutZoneId> kIdeAllZones{IdeLayoutZoneId::explorer, IdeLayoutZoneId::editor, IdeLayoutZoneId::ai};
const QList<IdeSidePanelId> kIdeAllPanels{IdeSidePanelId::explorer, IdeSidePanelId::ai};

} // namespace

QString toStorageId(CodeEditorThemeId theme)
{
    for (const auto &entry : kIdeThemeStorage) {
        if (entry.theme == theme)
            return QString::fromLatin1(entry.id);
    }
    // Matches the fallback of the reverse lookup, so a theme absent from the table is stored as
    // the one that unknown ids load as.
    return QStringLiteral("orvane");
}

CodeEditorThemeId codeEditorThemeFromStorageId(const std::optional<QString> &id)
{
    if (id) {
        for (const auto &entry : kIdeThemeStorage) {
            if (*id == QLatin1String(entry.id))
                return entry.theme;
        }
    }
    return CodeEditorThemeId::orvane;
}

QString toStorageId(IdeLayoutZoneId zone)
{
    switch (zone) {
    case IdeLayoutZoneId::explorer:
        return QStringLiteral("explorer");
    case IdeLayoutZoneId::editor:
        return QStringLiteral("editor");
    case IdeLayoutZoneId::ai:
        return QStringLiteral("ai");
    }
    return {};
}

QString toStorageId(IdeSidePanelId panel)
{
    return panel == IdeSidePanelId::explorer ? QStringLiteral("explorer") : QStringLiteral("ai");
}

QString toStorageId(WorkbenchSurface surface)
{
    return surface == WorkbenchSurface::design ? QStringLiteral("design") : QStringLiteral("dev");
}

// Accepts two ids for each surface, but toStorageId writes only "design" and "dev", so a stored
// "agent" becomes "design" at the next save. Unknown ids give no value and leave the default to
// the caller.
std::optional<WorkbenchSurface> workbenchSurfaceFromStorageId(const QString &id)
{
    if (id == QLatin1String("design") || id == QLatin1String("agent"))
        return WorkbenchSurface::design;
    if (id == QLatin1String("dev") || id == QLatin1String("ide"))
        return WorkbenchSurface::dev;
    return std::nullopt;
}

QList<IdeLayoutZoneId> defaultIdeLayoutOrder() { return kIdeAllZones; }

QList<IdeLayoutZoneId> layoutOrderFromStorage(const std::optional<QStringList> &ids)
{
    return ideConfigOrderFromStorage(ids, kIdeAllZones);
}

QList<IdeSidePanelId> sidePanelOrderFromStorage(const std::optional<QStringList> &ids)
{
    return ideConfigOrderFromStorage(ids, kIdeAllPanels);
}

// Puts the editor between the two panels: ai, explorer becomes ai, editor, explorer. With fewer
// than two panels there is no pair to place, so the default order is used.
QList<IdeLayoutZoneId> layoutOrderFromSidePanelOrder(const QList<IdeSidePanelId> &panels)
{
    if (panels.size() < 2)
        return kIdeAllZones;
    auto zone = [](IdeSidePanelId panel) {
        return panel == IdeSidePanelId::explorer ? IdeLayoutZoneId::explorer : IdeLayoutZoneId::ai;
    };
    return {zone(panels.at(0)), IdeLayoutZoneId::editor, zone(panels.at(1))};
}

// Throws when an order is not a list or the theme is not a string; the other keys fall back to a
// default instead. Callers must be ready for the exception, as loadForUser is.
IdeUserConfigModel IdeUserConfigModel::fromMap(const QVariantMap &map)
{
    IdeUserConfigModel model;
    const QVariant layout = map.value(QStringLiteral("layoutOrder"));
    // A stored zone order wins, and sidePanelOrder is then not even read, so a malformed one does
    // no harm in that case.
    if (layout.isValid() && !layout.isNull())
        model.layoutOrder = layoutOrderFromStorage(ideConfigTextList(layout, "layoutOrder"));
    else
        model.layoutOrder = layoutOrderFromSidePanelOrder(sidePanelOrderFromStorage(
            ideConfigTextList(map.value(QStringLiteral("sidePanelOrder")), "sidePanelOrder")));
    const QVariant theme = map.value(QStringLiteral("codeEditorThemeId"));
    if (theme.isValid() && !theme.isNull() && theme.typeId() != QMetaType::QString)
        throw std::runtime_error("TypeError: \"codeEditorThemeId\" is not a string");
    // A missing key yields an invalid variant, which also counts as null, so it takes the default
    // theme.
    model.codeEditorThemeId =
        codeEditorThemeFromStorageId(theme.isNull() ? std::nullopt : std::optional<QString>(theme.toString()));
    const QVariant autoSave = map.value(QStringLiteral("cloudAutoSaveEnabled"));
    // Anything but a real boolean leaves the model's initial value in place; text such as "true"
    // is not converted.
    if (autoSave.typeId() == QMetaType::Bool)
        model.cloudAutoSaveEnabled = autoSave.toBool();
    model.bottomPanelHeight = ideConfigHeight(map.value(QStringLiteral("bottomPanelHeight")));
    model.previewConsoleHeight = ideConfigHeight(map.value(QStringLiteral("previewConsoleHeight")));
    model.workbenchSurface =
        workbenchSurfaceFromStorageId(map.value(QStringLiteral("workbenchSurface")).toString()).value_or(WorkbenchSurface::design);
    return model;
}

// Takes the panel before the editor as left and the one after it as right, so ai, editor, explorer
// gives ai, explorer. A side without a panel gets its default: explorer on the left, ai on the
// right.
QList<IdeSidePanelId> IdeUserConfigModel::sidePanelOrder() const
{
    const qsizetype editorAt = layoutOrder.indexOf(IdeLayoutZoneId::editor);
    std::optional<IdeSidePanelId> left;
    std::optional<IdeSidePanelId> right;
    for (qsizetype i = 0; i < layoutOrder.size(); ++i) {
        const IdeLayoutZoneId zone = layoutOrder.at(i);
        if (zone == IdeLayoutZoneId::editor)
            continue;
        const IdeSidePanelId panel = zone == IdeLayoutZoneId::explorer ? IdeSidePanelId::explorer : IdeSidePanelId::ai;
        if (editorAt >= 0 && i < editorAt)
            left = panel;
        else
            right = panel;
    }
    return {left.value_or(IdeSidePanelId::explorer), right.value_or(IdeSidePanelId::ai)};
}

QVariantMap IdeUserConfigModel::toMap() const
{
    QStringList zones;
    for (IdeLayoutZoneId zone : layoutOrder)
        zones.append(toStorageId(zone));
    QStringList panels;
    // Computed from layoutOrder rather than stored in the model, so the model has a single order
    // to keep up to date.
    for (IdeSidePanelId panel : sidePanelOrder())
        panels.append(toStorageId(panel));
    return {{QStringLiteral("codeEditorThemeId"), toStorageId(codeEditorThemeId)},
            {QStringLiteral("cloudAutoSaveEnabled"), cloudAutoSaveEnabled},
            {QStringLiteral("bottomPanelHeight"), bottomPanelHeight},
            {QStringLiteral("previewConsoleHeight"), previewConsoleHeight},
            {QStringLiteral("layoutOrder"), zones},
            {QStringLiteral("sidePanelOrder"), panels},
            {QStringLiteral("workbenchSurface"), toStorageId(workbenchSurface)}};
}

} // namespace orvane
