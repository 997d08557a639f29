#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace orvane {

// One command an extension contributes to the palette.
struct OrvaneExtensionCommandContribution {
    QString id;
    QString title;
    std::optional<QString> category;
    std::optional<QString> message;
    // Relative to the extension folder.
    std::optional<QString> script;

    static OrvaneExtensionCommandContribution fromJson(const QVariantMap &json);
};

// A contributed theme: read so that a manifest carrying one is valid, then
// discarded (extensions change nothing but the palette).
struct OrvaneExtensionThemeContribution {
    QString id;
    QString label;
    std::optional<QString> path;

    static OrvaneExtensionThemeContribution fromJson(const QVariantMap &json);
};

struct OrvaneExtensionContributes {
    QList<OrvaneExtensionCommandContribution> commands;

    static OrvaneExtensionContributes fromJson(const QVariantMap &json);
};

// The manifest "orvane.extension.json" of one extension folder.
struct OrvaneExtensionManifest {
    static inline const QString fileName = QStringLiteral("orvane.extension.json");

    QString id;
    QString name;
    QString folderPath;
    QStringList activationEvents;
    OrvaneExtensionContributes contributes;

    static OrvaneExtensionManifest fromJson(const QVariantMap &json, const QString &folderPath);
};

} // namespace orvane
