/*
 * Pins how colours are read from CSS and Dart source and turned into the palette, swatches and
 * readiness of a design preview. Source text is parsed into named tokens, and the tokens fill
 * roles such as background and accent. Colours are 32-bit numbers with alpha in the top byte,
 * whichever notation they came from. The last test covers the step before that: choosing which
 * files supply the source.
 */
#include "app/design/design_screen_preview_helper.h"

#include <gtest/gtest.h>

using namespace orvane;

namespace {

// Turns a missing name into nullopt, so a test can tell an absent token from one whose colour is
// 0.
std::optional<quint32> cssToken(const QString &css, const char *name)
{
    const DesignColorTokens tokens = DesignScreenPreviewHelper::cssColorTokensFromSource(css);
    const auto it = tokens.find(QLatin1String(name));
    return it == tokens.end() ? std::nullopt : std::optional<quint32>(it->second);
}

} // namespace

TEST(DesignScreenPreviewHelperTest, ParsesCssColours)
{
    // CSS writes alpha last, so #aabbccdd becomes 0xDDAABBCC. Half of 255 is 127.5 and rounds up
    // to 128, 0x80, for channels and alpha alike. An alpha of 128 is taken on the 0 to 255 scale
    // and gives 0x80 too. A channel of 300 is held at FF, while a negative one rejects the colour.
    const QList<QPair<const char *, std::optional<quint32>>> colours = {
        {"#ff6600", 0xFFFF6600},
        {" #abc ", 0xFFAABBCC},
        {"#aabbccdd", 0xDDAABBCC},
        {"#abcd", std::nullopt},
        {"#ggg", std::nullopt},
        {"rgb(50%, 0, 100%)", 0xFF8000FF},
        {"rgba(255, 255, 255, 0.5)", 0x80FFFFFF},
        {"RGB(10 20 30 / 50%)", 0x800A141E},
        {"rgba(0, 0, 0, 128)", 0x80000000},
        {"rgb(300, -1, 2)", std::nullopt},
        {"rgb(300, 1, 2)", 0xFFFF0102},
        {"hsl(1, 2%, 3%)", std::nullopt},
    };
    for (const auto &[text, expected] : colours)
        EXPECT_EQ(DesignScreenPreviewHelper::parseCssColor(QLatin1String(text)), expected) << text;
    EXPECT_EQ(DesignScreenPreviewHelper::parseHex(QStringLiteral("0x80FF0000")), 0x80FF0000u);
    // Unlike parseCssColor, this keeps the digits in order, so the first pair is the alpha: AA
    // here, where CSS would take DD.
    EXPECT_EQ(DesignScreenPreviewHelper::parseHex(QStringLiteral("#aabbccdd")), 0xAABBCCDDu);
}

TEST(DesignScreenPreviewHelperTest, CssTokens)
{
    const QString css = QStringLiteral(":root{--color-accent: #ff6600; --text-muted: rgba(255, 255, 255, 0.5);"
                                       "--Accent: #000000; --broken: #12; --color-: #fff; --surface-elevated:#222}");
    // The color- prefix is dropped, so --color-accent is found as accent, and the later --Accent
    // does not replace it.
    EXPECT_EQ(cssToken(css, "accent"), 0xFFFF6600u);
    EXPECT_EQ(cssToken(css, "text-muted"), 0x80FFFFFFu);
    // A hyphenated name can also be looked up in camel case.
    EXPECT_EQ(cssToken(css, "textMuted"), 0x80FFFFFFu);
    EXPECT_EQ(cssToken(css, "surfaceElevated"), 0xFF222222u);
    EXPECT_EQ(cssToken(css, "broken"), std::nullopt);
    const DesignScreenPalette palette = DesignScreenPreviewHelper::paletteFromSources(css, QString());
    EXPECT_EQ(palette.accent, 0xFFFF6600u);
    // The source names no secondary text colour, so this role takes the muted one. With no
    // background token either, that role falls back to 0xFF111318.
    EXPECT_EQ(palette.textSecondary, 0x80FFFFFFu);
    EXPECT_EQ(palette.textMuted, 0x80FFFFFFu);
    EXPECT_EQ(palette.background, 0xFF111318u);
    EXPECT_TRUE(DesignScreenPreviewHelper::cssColorTokensFromSource(QStringLiteral("  ")).empty());
}

TEST(DesignScreenPreviewHelperTest, DartTokens)
{
    // The first line names ink before it is declared, so references are resolved after the whole
    // text is read. The second ink wins with black, which also reaches textPrimary and glass. In
    // fromARGB, 300 keeps its low byte, 300 - 256 = 44 = 2C, whereas an opacity of 2.5 is held at
    // opaque. The names faded and lost give no token.
    const QString dart = QStringLiteral(
        "class CustomColors {\n"
        "  static const Color textPrimary = ink;\n"
        "  static const Color ink = Color(0xFF101820);\n"
        "  static final Color glass = CustomColors.ink.withValues(alpha: 0.5);\n"
        "  static Color hex = HexColor('#3366cc');\n"
        "  static const Color argb = Color.fromARGB(255, 300, 2, 3);\n"
        "  static const Color rgbo = Color.fromRGBO(1, 2, 3, 2.5);\n"
        "  static const Color white = Colors.white;\n"
        "  static const Color faded = Colors.white.withOpacity(0.5);\n"
        "  static const Color lost = missing;\n"
        "  static const Color ink = Color(0xFF000000);\n"
        "}\n");
    const DesignColorTokens tokens = DesignScreenPreviewHelper::colorTokensFromSource(dart);
    QStringList described;
    for (const auto &[name, colour] : tokens)
        described.append(name + QLatin1Char('=') + DesignScreenPreviewHelper::formatHex(colour));
    // The order is that of first declaration, so ink stays second although its value comes from
    // its last line. An alpha of FF is left out of the text.
    EXPECT_EQ(described, (QStringList{QStringLiteral("textPrimary=#000000"), QStringLiteral("ink=#000000"),
                                      QStringLiteral("glass=#80000000"), QStringLiteral("hex=#3366CC"),
                                      QStringLiteral("argb=#2C0203"), QStringLiteral("rgbo=#010203"),
                                      QStringLiteral("white=#FFFFFF")}));
}

TEST(DesignScreenPreviewHelperTest, ReadinessAndSwatches)
{
    const QString defaults = QStringLiteral(
        "static const Color background = Color(0xFF111318); static const Color surface = Color(0xFF1A1D24);"
        "static const Color accent = Color(0xFF4A90A4); static const Color textPrimary = Color(0xFFF2F2F2);");
    // Four roles are set here, yet the answer is no: the background equals the value the palette
    // falls back to, so having tokens is not enough to count as a brand.
    EXPECT_FALSE(DesignScreenPreviewHelper::brandColorsReady(QString(), defaults));
    EXPECT_FALSE(DesignScreenPreviewHelper::brandColorsReady(QString(), QString()));
    const QString css = QStringLiteral("--bg:#0a0a0a;--surface:#141414;--primary:#ff6600;--text:rgba(250,250,250,0.9)");
    EXPECT_TRUE(DesignScreenPreviewHelper::brandColorsReady(css, QString()));
    // The same CSS without --text: three roles out of four are not enough.
    EXPECT_FALSE(DesignScreenPreviewHelper::brandColorsReady(QStringLiteral("--bg:#0a0a0a;--surface:#141414;--primary:#ff6600"),
                                                             QString()));
    QStringList swatches;
    for (const auto &[colour, name] : DesignScreenPreviewHelper::brandRoleSwatches(css, QString()))
        swatches.append(name + QLatin1Char(' ') + DesignScreenPreviewHelper::formatHex(colour));
    // For the text colour, 0.9 of 255 is 229.5, rounded to 230, which is E6, and 250 is FA. Since
    // that alpha is not FF, it is written out, and it comes first.
    EXPECT_EQ(swatches, (QStringList{QStringLiteral("background #0A0A0A"), QStringLiteral("surface #141414"),
                                     QStringLiteral("accent #FF6600"), QStringLiteral("text #E6FAFAFA")}));
}

TEST(DesignScreenPreviewHelperTest, BrandSourcesFromCandidates)
{
    const QMap<QString, QString> files = {
        {QStringLiteral("lib/utils/custom_colors.dart"), QStringLiteral("  ")},
        {QStringLiteral("lib/brand/custom_colors.dart"), QStringLiteral("static const Color bg = Colors.black;")},
        {QStringLiteral("styles.css"), QStringLiteral("body{color:red}")},
        {QStringLiteral("web/node_modules/x/tokens.css"), QStringLiteral("--bg:#000")},
        {QStringLiteral("web/site.css"), QStringLiteral("--card:#111")},
        {QStringLiteral("web/brand.css"), QStringLiteral("--accent:#222")},
        {QStringLiteral("web/later.css"), QStringLiteral("--accent:#333")},
    };
    // QMap::value gives an empty string for an unknown path, so an absent file and an empty one
    // look alike to the helper.
    const auto reader = [&](const QString &path) { return files.value(path); };
    // The first candidate starts with a slash and its key in the map does not, so the slash has to
    // go before the file is read.
    const QStringList candidates = {QStringLiteral("/lib/brand/custom_colors.dart"), QStringLiteral("web/site.css"),
                                    QStringLiteral("web/node_modules/x/tokens.css"), QStringLiteral("web/brand.css"),
                                    QStringLiteral("web/later.css")};
    const DesignScreenPreviewHelper::BrandSources sources = DesignScreenPreviewHelper::readBrandColorSources(candidates, reader);
    EXPECT_EQ(sources.dart, QStringLiteral("static const Color bg = Colors.black;"));
    // The node_modules file is skipped and web/site.css, though earlier, has just --card, so
    // web/brand.css is the one chosen; web/later.css also has an accent but comes after it.
    EXPECT_EQ(sources.css, QStringLiteral("--accent:#222"));
}
