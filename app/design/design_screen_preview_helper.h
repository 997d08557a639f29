#pragma once

#include "app/design/design_screen_palette.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <tsl/ordered_map.h>

#include <functional>
#include <optional>

namespace orvane {

// Token name to ARGB colour, in first-declared order.
using DesignColorTokens = tsl::ordered_map<QString, quint32>;

// The brand colour sources of a project and the palette read from them.
class DesignScreenPreviewHelper {
public:
    struct BrandSources {
        QString css;
        QString dart;
        friend bool operator==(const BrandSources &, const BrandSources &) = default;
    };

    // The CSS tokens of a file's text; a caller may keep them between reads.
    using CssTokensOf = std::function<DesignColorTokens(const QString &path, const QString &css)>;

    // `reader` gives the text of a project-relative path, "" when none;
    // without `tokensOf` every style sheet read is parsed.
    static BrandSources readBrandColorSources(const QStringList &candidatePaths,
                                              const std::function<QString(const QString &)> &reader,
                                              const CssTokensOf &tokensOf = {});
    static DesignColorTokens cssColorTokensFromSource(const QString &css);
    static DesignColorTokens colorTokensFromSource(const QString &dart);
    static std::optional<quint32> parseCssColor(const QString &text);
    static std::optional<quint32> parseHex(const QString &text, bool cssAlphaSuffix = false);
    static DesignScreenPalette paletteFromSources(const QString &css, const QString &dart);
    static bool brandColorsReady(const QString &css, const QString &dart);
    // Background, surface, accent and text, with their names.
    static QList<QPair<quint32, QString>> brandRoleSwatches(const QString &css, const QString &dart);
    static QString formatHex(quint32 argb);

private:
    static std::optional<quint32> parseColorRhs(const QString &rhs, const DesignColorTokens &resolved);
    static QString kebabToCamel(const QString &name);
};

} // namespace orvane
