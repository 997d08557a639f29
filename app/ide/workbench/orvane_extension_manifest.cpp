#include "app/ide/workbench/orvane_extension_manifest.h"

#include <QVariantList>

namespace orvane {
namespace {

// A value's text form: strings as they are, numbers and flags spelled out;
// none when absent or null.
std::optional<QString> extensionManifestText(const QVariantMap &json, const QString &key)
{
    const auto it = json.constFind(key);
    if (it == json.cend() || it->isNull() || !it->isValid())
        return std::nullopt;
    if (it->typeId() == QMetaType::Bool)
        return it->toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (it->typeId() == QMetaType::Double) {
        const double value = it->toDouble();
        if (value == double(qint64(value)))
            return QString::number(qint64(value));
        return QString::number(value);
    }
    return it->toString();
}

QList<QVariantMap> extensionManifestObjects(const QVariant &value)
{
    QList<QVariantMap> out;
    if (value.typeId() != QMetaType::QVariantList)
        return out;
    for (const QVariant &element : value.toList()) {
        if (element.typeId() == QMetaType::QVariantMap)
            out.append(element.toMap());
    }
    return out;
}

} // namespace

OrvaneExtensionCommandContribution OrvaneExtensionCommandContribution::fromJson(const QVariantMap &json)
{
    OrvaneExtensionCommandContribution command;
    command.id = extensionManifestText(json, QStringLiteral("id")).value_or(QString());
    command.title = extensionManifestText(json, QStringLiteral("title")).value_or(QString());
    command.category = extensionManifestText(json, QStringLiteral("category"));
    command.message = extensionManifestText(json, QStringLiteral("message"));
    command.script = extensionManifestText(json, QStringLiteral("script"));
    return command;
}

OrvaneExtensionThemeContribution OrvaneExtensionThemeContribution::fromJson(const QVariantMap &json)
{
    OrvaneExtensionThemeContribution theme;
    theme.id = extensionManifestText(json, QStringLiteral("id")).value_or(QString());
    theme.label = extensionManifestText(json, QStringLiteral("label")).value_or(theme.id);
    theme.path = extensionManifestText(json, QStringLiteral("path"));
    return theme;
}

OrvaneExtensionContributes OrvaneExtensionContributes::fromJson(const QVariantMap &json)
{
    OrvaneExtensionContributes contributes;
    for (const QVariantMap &object : extensionManifestObjects(json.value(QStringLiteral("commands")))) {
        OrvaneExtensionCommandContribution command = OrvaneExtensionCommandContribution::fromJson(object);
        if (!command.id.isEmpty())
            contributes.commands.append(command);
    }
    // Themes are read and discarded.
    for (const QVariantMap &object : extensionManifestObjects(json.value(QStringLiteral("themes"))))
        (void)OrvaneExtensionThemeContribution::fromJson(object);
    return contributes;
}

OrvaneExtensionManifest OrvaneExtensionManifest::fromJson(const QVariantMap &json, const QString &folderPath)
{
    OrvaneExtensionManifest manifest;
    manifest.id = extensionManifestText(json, QStringLiteral("id")).value_or(QString());
    manifest.name = extensionManifestText(json, QStringLiteral("name")).value_or(manifest.id);
    manifest.folderPath = folderPath;
    const QVariant events = json.value(QStringLiteral("activationEvents"));
    if (events.typeId() == QMetaType::QVariantList) {
        for (const QVariant &event : events.toList())
            manifest.activationEvents.append(event.toString());
    }
    const QVariant contributes = json.value(QStringLiteral("contributes"));
    if (contributes.typeId() == QMetaType::QVariantMap)
        manifest.contributes = OrvaneExtensionContributes::fromJson(contributes.toMap());
    return manifest;
}

} // namespace orvane
