/*
 * Finds the Dart and CSS text that carries a project's brand colours and turns it into a palette.
 * readBrandColorSources picks the two texts; one regex parser per language reduces each to a token
 * map, and paletteFromSources fills the palette slots from those maps, Dart before CSS, keeping a
 * default where neither names a colour. The parsers answer unreadable input with an empty optional
 * or map, so a bad declaration is skipped and the rest still counts. Nothing is kept between calls
 * except constant tables and compiled patterns.
 */
#include "app/design/design_screen_preview_helper.h"

#include "app/design/design_screen_inventory_helper.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace orvane {
namespace {

quint32 argbOf(int a, int r, int g, int b)
{
    return (quint32(a & 0xFF) << 24) | (quint32(r & 0xFF) << 16) | (quint32(g & 0xFF) << 8) | quint32(b & 0xFF);
}

int unitByte(double unit)
{
    return std::clamp(int(std::lround(std::clamp(unit, 0.0, 1.0) * 255)), 0, 255);
}

double numberOr(const QString &text, double fallback)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && std::isfinite(value) ? value : fallback;
}

// A percentage is scaled to 255 first, so "50%" is 127.5 and becomes 128; "300" is clamped to 255,
// and text that is no number counts as 0.
int cssChannel(const QString &value)
{
    const double raw = value.endsWith(QLatin1Char('%')) ? numberOr(value.chopped(1), 0) / 100 * 255 : numberOr(value, 0);
    // lround rounds half away from zero.
    return int(std::clamp<long>(std::lround(raw), 0, 255));
}

// Gives the alpha as a fraction. An absent value means opaque, and a bare number above 1 is taken
// on the byte scale: "128" gives about 0.502, which unitByte turns back into 128.
double cssAlpha(const QString &value)
{
    if (value.isEmpty())
        return 1;
    if (value.endsWith(QLatin1Char('%')))
        return numberOr(value.chopped(1), 100) / 100;
    const double alpha = numberOr(value, 1);
    return alpha > 1 ? alpha / 255 : alpha;
}

// Replaces the alpha byte and does not multiply it with the old one: 0xFF4A90A4 at 0.5 becomes
// 0x804A90A4, and applying 0.5 again changes nothing.
quint32 withAlpha(quint32 argb, double alpha)
{
    return (argb & 0x00FFFFFF) | (quint32(unitByte(alpha)) << 24);
}

std::optional<quint32> firstToken(const DesignColorTokens &tokens, const QList<const char *> &names)
{
    for (const char *name : names) {
        const auto it = tokens.find(QLatin1String(name));
        if (it != tokens.end())
            return it->second;
    }
    return std::nullopt;
}

// Ties a palette member, held as a pointer to member so that loops can assign it, to the token
// names that may fill it, strongest first.
struct PaletteSlot {
    quint32 DesignScreenPalette::*field;
    QList<const char *> names;
};

// One name may serve two slots: "text-muted" is the last resort of both textSecondary and
// textMuted. brandColorsReady walks this table too and excludes slots by member, so a slot added
// here becomes a required one unless it is excluded there.
const QList<PaletteSlot> &paletteSlots()
{
    static const QList<PaletteSlot> table = {
        {&DesignScreenPalette::background, {"background", "bg"}},
        {&DesignScreenPalette::surface, {"surface"}},
        {&DesignScreenPalette::surfaceElevated, {"surfaceElevated", "surface-elevated"}},
        {&DesignScreenPalette::accent, {"accent", "navyBlue", "primary", "brand"}},
        {&DesignScreenPalette::textPrimary, {"textPrimary", "text", "foreground"}},
        {&DesignScreenPalette::textSecondary, {"textSecondary", "text-secondary", "text-muted"}},
        {&DesignScreenPalette::textMuted, {"textMuted", "muted", "text-muted"}},
    };
    return table;
}

} // namespace

// Reads three, six or eight digits after dropping '#' and "0x". Three are doubled ("4AF" becomes
// "44AAFF"), six get an opaque alpha in front, and eight are taken as AARRGGBB unless
// cssAlphaSuffix is set. Other lengths, four included, give nothing.
std::optional<quint32> DesignScreenPreviewHelper::parseHex(const QString &text, bool cssAlphaSuffix)
{
    QString digits = text.trimmed();
    digits.remove(QLatin1Char('#'));
    digits.remove(QLatin1String("0x"));
    digits.remove(QLatin1String("0X"));
    const bool eightGiven = digits.size() == 8;
    if (digits.size() == 3) {
        QString doubled;
        for (QChar c : digits)
            doubled += QString(2, c);
        digits = doubled;
    }
    if (digits.size() == 6)
        digits.prepend(QLatin1String("FF"));
    if (digits.size() != 8)
        return std::nullopt;
    // CSS writes the alpha last, so "4A90A480" is turned into "804A90A4". The test uses the length
    // as given, because a six-digit colour also has eight digits by now, with its alpha already in
    // front.
    if (cssAlphaSuffix && eightGiven)
        digits = digits.right(2) + digits.left(6);
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{8}$"));
    // toUInt returns 0 for text it cannot read, which would pass for transparent black; the
    // pattern rejects such text first.
    if (!hex.match(digits).hasMatch())
        return std::nullopt;
    return quint32(digits.toUInt(nullptr, 16));
}

// Handles hex and rgb()/rgba() with comma or space separators; named colours and hsl() give
// nothing. In "rgb(10 20 30 / 50%)" the alpha is 0.5, so the result is 0x800A141E.
std::optional<quint32> DesignScreenPreviewHelper::parseCssColor(const QString &raw)
{
    static const QRegularExpression rgb(
        QStringLiteral(R"(rgba?\(\s*([\d.]+%?)\s*[, ]\s*([\d.]+%?)\s*[, ]\s*([\d.]+%?)(?:\s*[,/]\s*([\d.]+%?))?\s*\))"),
        QRegularExpression::CaseInsensitiveOption);
    const QString text = raw.trimmed();
    if (text.startsWith(QLatin1Char('#')))
        return parseHex(text, true);
    const QRegularExpressionMatch m = rgb.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    return argbOf(unitByte(cssAlpha(m.captured(4))), cssChannel(m.captured(1)), cssChannel(m.captured(2)),
                  cssChannel(m.captured(3)));
}

QString DesignScreenPreviewHelper::kebabToCamel(const QString &name)
{
    const QStringList parts = name.split(QLatin1Char('-'));
    if (parts.size() == 1)
        return name;
    QString out = parts.first();
    for (qsizetype i = 1; i < parts.size(); ++i) {
        if (!parts[i].isEmpty())
            out += parts[i].left(1).toUpper() + parts[i].mid(1);
    }
    return out;
}

// Stores each colour under its lowercased name and the camel-case form of it, so that paletteSlots
// can match either spelling: "--color-surface-elevated" yields "surface-elevated" and
// "surfaceElevated".
DesignColorTokens DesignScreenPreviewHelper::cssColorTokensFromSource(const QString &css)
{
    static const QRegularExpression declaration(QStringLiteral(R"(--([A-Za-z0-9-]+)\s*:\s*(#[0-9A-Fa-f]{3,8}|rgba?\([^)]+\)))"),
                                                QRegularExpression::CaseInsensitiveOption);
    DesignColorTokens tokens;
    if (css.trimmed().isEmpty())
        return tokens;
    QRegularExpressionMatchIterator it = declaration.globalMatch(css);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const std::optional<quint32> colour = parseCssColor(m.captured(2));
        if (!colour)
            continue;
        QString name = m.captured(1).toLower();
        if (name.startsWith(QLatin1String("color-")))
            name.remove(0, 6);
        if (name.isEmpty())
            continue;
        // emplace leaves an existing entry alone, so the first readable declaration of a name wins
        // and a later one, as in a dark theme block, does not replace it.
        tokens.emplace(name, *colour);
        tokens.emplace(kebabToCamel(name), *colour);
    }
    return tokens;
}

// Evaluates the right-hand side of one Dart colour field. References and withValues/withOpacity
// look their base name up in `resolved`; when it is not there yet the result is empty, and
// colorTokensFromSource may ask again in its next pass.
std::optional<quint32> DesignScreenPreviewHelper::parseColorRhs(const QString &raw, const DesignColorTokens &resolved)
{
    static const QRegularExpression hexColor(QStringLiteral(R"(HexColor\((['"])#?([0-9A-Fa-f]{3,8})\1)"));
    static const QRegularExpression colorLiteral(QStringLiteral(R"(Color\s*\(\s*0x([0-9A-Fa-f]{6,8})\s*\))"));
    static const QRegularExpression fromArgb(
        QStringLiteral(R"(Color\.fromARGB\(\s*(\d+)\s*,\s*(\d+)\s*,\s*(\d+)\s*,\s*(\d+)\s*\))"));
    static const QRegularExpression fromRgbo(
        QStringLiteral(R"(Color\.fromRGBO\(\s*(\d+)\s*,\s*(\d+)\s*,\s*(\d+)\s*,\s*([0-9.]+)\s*\))"));
    static const QRegularExpression withValues(
        QStringLiteral(R"(^(?:CustomColors\.)?([A-Za-z_]\w+)\.withValues\(\s*alpha:\s*([0-9.]+)\s*\)\z)"));
    static const QRegularExpression withOpacity(
        QStringLiteral(R"(^(?:CustomColors\.)?([A-Za-z_]\w+)\.withOpacity\(\s*([0-9.]+)\s*\)\z)"));
    static const QRegularExpression reference(QStringLiteral(R"(^(?:CustomColors\.)?([A-Za-z_]\w+)\z)"));
    const QString rhs = raw.trimmed();
    if (const QRegularExpressionMatch m = hexColor.match(rhs); m.hasMatch())
        return parseHex(m.captured(2));
    if (const QRegularExpressionMatch m = colorLiteral.match(rhs); m.hasMatch())
        return parseHex(m.captured(1));
    // An integer channel keeps only its low byte, so 300 becomes 44.
    const auto byte = [](const QString &digits) { return int(digits.toULongLong() % 256); };
    if (const QRegularExpressionMatch m = fromArgb.match(rhs); m.hasMatch())
        return argbOf(byte(m.captured(1)), byte(m.captured(2)), byte(m.captured(3)), byte(m.captured(4)));
    if (const QRegularExpressionMatch m = fromRgbo.match(rhs); m.hasMatch())
        return argbOf(unitByte(numberOr(m.captured(4), 1)), byte(m.captured(1)), byte(m.captured(2)), byte(m.captured(3)));
    if (rhs == QLatin1String("Colors.white"))
        return 0xFFFFFFFF;
    if (rhs == QLatin1String("Colors.black"))
        return 0xFF000000;
    for (const QRegularExpression *pattern : {&withValues, &withOpacity}) {
        if (const QRegularExpressionMatch m = pattern->match(rhs); m.hasMatch()) {
            const auto it = resolved.find(m.captured(1));
            if (it == resolved.end())
                return std::nullopt;
            return withAlpha(it->second, numberOr(m.captured(2), 1));
        }
    }
    if (const QRegularExpressionMatch m = reference.match(rhs); m.hasMatch()) {
        const auto it = resolved.find(m.captured(1));
        if (it != resolved.end())
            return it->second;
    }
    return std::nullopt;
}

// Collects the static Color fields first and resolves them in repeated passes, because a field may
// refer to one declared further down. With muted = accent above accent = Color(0xFF4A90A4), pass
// one resolves accent, pass two muted, and pass three finds nothing new and stops.
DesignColorTokens DesignScreenPreviewHelper::colorTokensFromSource(const QString &dart)
{
    static const QRegularExpression field(QStringLiteral(R"(static(?:\s+(?:const|final))?\s+Color\s+(\w+)\s*=\s*([^;]{1,800});)"));
    DesignColorTokens resolved;
    if (dart.trimmed().isEmpty())
        return resolved;
    tsl::ordered_map<QString, QString> assignments;
    QRegularExpressionMatchIterator it = field.globalMatch(dart);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // A repeated name keeps its first position but takes the last value.
        assignments[m.captured(1)] = m.captured(2).trimmed();
    }
    for (int pass = 0; pass < 8; ++pass) {
        bool progressed = false;
        for (const auto &[name, rhs] : assignments) {
            if (resolved.contains(name))
                continue;
            if (const std::optional<quint32> colour = parseColorRhs(rhs, resolved)) {
                resolved.emplace(name, *colour);
                progressed = true;
            }
        }
        // Fields that refer to each other in a circle, or to an unknown name, never resolve; this
        // ends the loop once only such fields remain, and they are left out of the result.
        if (!progressed)
            break;
    }
    // First-declared order, not the order of resolution.
    DesignColorTokens ordered;
    for (const auto &entry : assignments) {
        const auto found = resolved.find(entry.first);
        if (found != resolved.end())
            ordered.emplace(entry.first, found->second);
    }
    return ordered;
}

// Searches Dart and CSS separately, fixed paths before the candidates. A Dart file is taken once
// it has any text, a style sheet only if it yields at least one colour token; a kind that is not
// found stays empty.
DesignScreenPreviewHelper::BrandSources DesignScreenPreviewHelper::readBrandColorSources(
    const QStringList &candidatePaths, const std::function<QString(const QString &)> &reader,
    const CssTokensOf &tokensOf)
{
    const auto cssTokens = [&](const QString &path, const QString &css) {
        return tokensOf ? tokensOf(path, css) : cssColorTokensFromSource(css);
    };
    QStringList candidates;
    for (const QString &path : candidatePaths) {
        const QString relative = DesignScreenInventoryHelper::projectRelativePath(path);
        if (!relative.isEmpty())
            candidates.append(relative);
    }
    BrandSources out;
    for (const char *path : {"lib/utils/custom_colors.dart", "utils/custom_colors.dart"}) {
        const QString text = reader(QLatin1String(path));
        if (!text.trimmed().isEmpty()) {
            out.dart = text;
            break;
        }
    }
    if (out.dart.isEmpty()) {
        for (const QString &path : candidates) {
            if (path.section(QLatin1Char('/'), -1).toLower() != QLatin1String("custom_colors.dart"))
                continue;
            const QString text = reader(path);
            if (!text.trimmed().isEmpty()) {
                out.dart = text;
                break;
            }
        }
    }
    static const char *const fixedCss[] = {"src/styles/tokens.css", "styles/tokens.css", "tokens.css",
                                           "css/tokens.css",        "app/globals.css",   "src/styles/base.css",
                                           "css/styles.css",        "styles.css",        "web/styles.css",
                                           "src/styles.css",        "src/styles/main.css"};
    for (const char *path : fixedCss) {
        const QString text = reader(QLatin1String(path));
        if (!cssTokens(QLatin1String(path), text).empty()) {
            out.css = text;
            return out;
        }
    }
    // Ranks the candidate sheets: a file named tokens.css or globals.css returns at once, else the
    // first with a bg, accent, primary or text token wins, else the first with any colour. A sheet
    // with only "border" thus loses to a later one with "accent".
    std::optional<QString> preferred;
    std::optional<QString> fallback;
    for (const QString &path : candidates) {
        const QString lower = path.toLower();
        if (!lower.endsWith(QLatin1String(".css")) || lower.contains(QLatin1String("/node_modules/")) ||
            lower.contains(QLatin1String("/.next/")) || lower.contains(QLatin1String("generated")))
            continue;
        const QString text = reader(path);
        const DesignColorTokens tokens = cssTokens(path, text);
        if (tokens.empty())
            continue;
        const QString name = lower.section(QLatin1Char('/'), -1);
        if (name == QLatin1String("tokens.css") || name == QLatin1String("globals.css")) {
            out.css = text;
            return out;
        }
        const bool brand = tokens.contains(QStringLiteral("bg")) || tokens.contains(QStringLiteral("accent")) ||
                           tokens.contains(QStringLiteral("primary")) || tokens.contains(QStringLiteral("text"));
        if (brand && !preferred)
            preferred = text;
        if (!fallback)
            fallback = text;
    }
    out.css = preferred.value_or(fallback.value_or(QString()));
    return out;
}

// Each slot is decided by itself: with accent in both sources and bg only in the CSS, accent comes
// from Dart and background from the CSS.
DesignScreenPalette DesignScreenPreviewHelper::paletteFromSources(const QString &css, const QString &dart)
{
    const DesignColorTokens dartTokens = colorTokensFromSource(dart);
    const DesignColorTokens cssTokens = cssColorTokensFromSource(css);
    DesignScreenPalette palette;
    for (const PaletteSlot &slot : paletteSlots()) {
        if (const std::optional<quint32> colour = firstToken(dartTokens, slot.names))
            palette.*slot.field = *colour;
        else if (const std::optional<quint32> cssColour = firstToken(cssTokens, slot.names))
            palette.*slot.field = *cssColour;
    }
    return palette;
}

// Demands a token for each of the four main slots in either source, and at least one of those
// colours must differ from the built-in default. A project that spells out exactly the four
// defaults is therefore not ready.
bool DesignScreenPreviewHelper::brandColorsReady(const QString &css, const QString &dart)
{
    const DesignColorTokens dartTokens = colorTokensFromSource(dart);
    const DesignColorTokens cssTokens = cssColorTokensFromSource(css);
    if (dartTokens.empty() && cssTokens.empty())
        return false;
    // Background, surface, accent and text primary: the first four slots but one.
    for (const PaletteSlot &slot : paletteSlots()) {
        if (slot.field == &DesignScreenPalette::surfaceElevated || slot.field == &DesignScreenPalette::textSecondary ||
            slot.field == &DesignScreenPalette::textMuted)
            continue;
        if (!firstToken(dartTokens, slot.names) && !firstToken(cssTokens, slot.names))
            return false;
    }
    const DesignScreenPalette palette = paletteFromSources(css, dart);
    const DesignScreenPalette defaults;
    return !(palette.background == defaults.background && palette.surface == defaults.surface &&
             palette.accent == defaults.accent && palette.textPrimary == defaults.textPrimary);
}

// Slots without a token show their default, so the list has four entries even for empty sources.
QList<QPair<quint32, QString>> DesignScreenPreviewHelper::brandRoleSwatches(const QString &css, const QString &dart)
{
    const DesignScreenPalette palette = paletteFromSources(css, dart);
    return {{palette.background, QStringLiteral("background")},
            {palette.surface, QStringLiteral("surface")},
            {palette.accent, QStringLiteral("accent")},
            {palette.textPrimary, QStringLiteral("text")}};
}

// Writes the alpha only when the colour is not opaque, and then in front: 0xFF4A90A4 gives
// "#4A90A4", 0x804A90A4 gives "#804A90A4". parseHex reads that back by default, but parseCssColor
// would take the last two digits as the alpha.
QString DesignScreenPreviewHelper::formatHex(quint32 argb)
{
    const bool opaque = (argb >> 24) == 0xFF;
    return QLatin1Char('#') + QString::number(opaque ? (argb & 0xFFFFFF) : argb, 16).rightJustified(opaque ? 6 : 8, QLatin1Char('0')).toUpper();
}

} // namespace orvane
