/*
 * Holds the colour table for the editor themes and turns a palette into a list of highlight class
 * names with their colours. A caller picks a palette by id or walks them all, then passes it to
 * syntaxColors. The table is filled by position: id, name, then 25 colours in the order the
 * palette struct declares them. As those colours share one type, swapping two fields in the struct
 * without swapping the values in each theme still compiles and shows wrong colours.
 */
#include "app/ide/editor/code_editor_themes.h"

namespace orvane {

namespace {

// One column per theme, in CodeEditorThemeId order; rows in the palette's
// field order.
constexpr std::array<CodeEditorThemePalette, CodeEditorThemes::count> kCodeEditorThemePalettes{{
    {CodeEditorThemeId::orvane,
     "Orvane",
     0xFF1A1A26, 0xFF242736, 0x99D5D2D0, 0xCCD5D2D0, 0x33A8C0D8, 0xFFF26623,
     0xFFF26623, 0xCCD5D2D0, 0xFFF26623, 0xFF7FD4E8, 0xFFA8D89A, 0xFFF7951F,
     0xFF7CB8F0, 0xFFC8E088, 0xFFB8BCC8, 0xFFFFD48A, 0xFFFFD48A, 0xFF7A8499,
     0xFF9DA3B4, 0xFFF2B8A0, 0xFFD8B4FE, 0x332EA043, 0xFF3FB950, 0x33F85149,
     0xFFFF7B72},
    {CodeEditorThemeId::oneDarkPro,
     "Slate",
     0xFF1E2128, 0xFF1E2128, 0xFF636D83, 0xFFABB2BF, 0x33455A88, 0xFF528BFF,
     0xFFE06C75, 0xFFABB2BF, 0xFFC678DD, 0xFF56B6C2, 0xFF98C379, 0xFFD19A66,
     0xFF61AFEF, 0xFFD19A66, 0xFF56B6C2, 0xFFE5C07B, 0xFFE5C07B, 0xFF5C6370,
     0xFFABB2BF, 0xFFE06C75, 0xFFE06C75, 0x332EA043, 0xFF3FB950, 0x33F85149,
     0xFFFF7B72},
    {CodeEditorThemeId::warmDark,
     "Ember",
     0xFF1A1B1E, 0xFF1A1B1E, 0xFF6B6E76, 0xFFD4D4D4, 0x334A5A66, 0xFFD4D4D4,
     0xFFE06B6B, 0xFFD4D4D4, 0xFFD97B6B, 0xFF6CB6FF, 0xFF9DB982, 0xFFD9A76A,
     0xFF6CB6FF, 0xFFBFD084, 0xFFD4D4D4, 0xFFDDBC9B, 0xFFDDBC9B, 0xFF6E7A6E,
     0xFFD4D4D4, 0xFFD7AEFB, 0xFFD7AEFB, 0x339DB982, 0xFF9DB982, 0x33D97B6B,
     0xFFD97B6B},
    {CodeEditorThemeId::dracula,
     "Orchid",
     0xFF282A36, 0xFF282A36, 0xFF6272A4, 0xFFF8F8F2, 0x33444475, 0xFFF8F8F0,
     0xFFFF5555, 0xFFF8F8F2, 0xFFFF79C6, 0xFF8BE9FD, 0xFFF1FA8C, 0xFFBD93F9,
     0xFF50FA7B, 0xFFBD93F9, 0xFFFF79C6, 0xFF8BE9FD, 0xFF8BE9FD, 0xFF6272A4,
     0xFFF8F8F2, 0xFFFFB86C, 0xFFF8F8F2, 0x3350FA7B, 0xFF50FA7B, 0x33FF5555,
     0xFFFF5555},
    {CodeEditorThemeId::monokai,
     "Arcade",
     0xFF272822, 0xFF272822, 0xFF75715E, 0xFFF8F8F2, 0x33494942, 0xFFF8F8F0,
     0xFFF92672, 0xFFF8F8F2, 0xFFF92672, 0xFFAE81FF, 0xFFE6DB74, 0xFFAE81FF,
     0xFFA6E22E, 0xFFAE81FF, 0xFFF92672, 0xFF66D9EF, 0xFF66D9EF, 0xFF75715E,
     0xFFF8F8F2, 0xFFFD971F, 0xFFF8F8F2, 0x33A6E22E, 0xFFA6E22E, 0x33F92672,
     0xFFF92672},
    {CodeEditorThemeId::githubDark,
     "Midnight",
     0xFF0D1117, 0xFF0D1117, 0xFF6E7681, 0xFFC9D1D9, 0x332F81F7, 0xFF58A6FF,
     0xFFFF7B72, 0xFFC9D1D9, 0xFFFF7B72, 0xFF79C0FF, 0xFFA5D6FF, 0xFFA5D6FF,
     0xFFD2A8FF, 0xFFFFA657, 0xFFFF7B72, 0xFFFFA657, 0xFFFFA657, 0xFF8B949E,
     0xFFC9D1D9, 0xFFFFE66D, 0xFFC9D1D9, 0x332EA043, 0xFF3FB950, 0x33F85149,
     0xFFFF7B72},
    {CodeEditorThemeId::tokyoNight,
     "Indigo",
     0xFF1A1B26, 0xFF1A1B26, 0xFF565F89, 0xFFA9B1D6, 0x333B4261, 0xFFC0CAF5,
     0xFFF7768E, 0xFFA9B1D6, 0xFFBB9AF7, 0xFF7DCFFF, 0xFF9ECE6A, 0xFFFF9E64,
     0xFF7AA2F7, 0xFFFF9E64, 0xFF89DDFF, 0xFF2AC3DE, 0xFF2AC3DE, 0xFF565F89,
     0xFFA9B1D6, 0xFFE0AF68, 0xFFC0CAF5, 0x339ECE6A, 0xFF9ECE6A, 0x33F7768E,
     0xFFF7768E},
    {CodeEditorThemeId::nord,
     "Frost",
     0xFF2E3440, 0xFF2E3440, 0xFF4C566A, 0xFFD8DEE9, 0x334C566A, 0xFFD8DEE9,
     0xFFBF616A, 0xFFD8DEE9, 0xFF81A1C1, 0xFF8FBCBB, 0xFFA3BE8C, 0xFFB48EAD,
     0xFF88C0D0, 0xFFD08770, 0xFF81A1C1, 0xFF8FBCBB, 0xFF8FBCBB, 0xFF616E88,
     0xFFECEFF4, 0xFFD8DEE9, 0xFFD8DEE9, 0x33A3BE8C, 0xFFA3BE8C, 0x33BF616A,
     0xFFBF616A},
    {CodeEditorThemeId::gruvboxDark,
     "Clay",
     0xFF282828, 0xFF282828, 0xFF928374, 0xFFEBDBB2, 0x33504C4A, 0xFFEBDBB2,
     0xFFFB4934, 0xFFEBDBB2, 0xFFFB4934, 0xFF8EC07C, 0xFFB8BB26, 0xFFD3869B,
     0xFF83A598, 0xFFFE8019, 0xFFFB4934, 0xFFFE8019, 0xFFFE8019, 0xFF928374,
     0xFFEBDBB2, 0xFFEBDBB2, 0xFFEBDBB2, 0x33B8BB26, 0xFFB8BB26, 0x33FB4934,
     0xFFFB4934},
    {CodeEditorThemeId::solarizedDark,
     "Lagoon",
     0xFF002B36, 0xFF002B36, 0xFF586E75, 0xFF839496, 0x332C5F6A, 0xFF839496,
     0xFFDC322F, 0xFF839496, 0xFF859900, 0xFF2AA198, 0xFF2AA198, 0xFFD33682,
     0xFF268BD2, 0xFFB58900, 0xFF859900, 0xFFB58900, 0xFFB58900, 0xFF586E75,
     0xFF93A1A1, 0xFF839496, 0xFF839496, 0x33859900, 0xFF859900, 0x33DC322F,
     0xFFDC322F},
    {CodeEditorThemeId::githubLight,
     "Dawn",
     0xFFFFFFFF, 0xFFF6F8FA, 0xFF8C959F, 0xFF24292F, 0x3396C2F8, 0xFF0969DA,
     0xFFCF222E, 0xFF24292F, 0xFFCF222E, 0xFF0550AE, 0xFF0A3069, 0xFF0550AE,
     0xFF8250DF, 0xFF953800, 0xFFCF222E, 0xFF953800, 0xFF953800, 0xFF6E7781,
     0xFF24292F, 0xFF24292F, 0xFF24292F, 0x332DA44E, 0xFF1A7F37, 0x33FF8182,
     0xFFCF222E},
}};

} // namespace

// The table has static storage, so references to it or to its palettes stay valid while the
// program runs. Its size is fixed by `count`: a twelfth theme fails to compile until that is
// raised, whereas raising it alone adds a zeroed entry with a null displayName.
const std::array<CodeEditorThemePalette, CodeEditorThemes::count> &CodeEditorThemes::all()
{
    return kCodeEditorThemePalettes;
}

const CodeEditorThemePalette &CodeEditorThemes::byId(CodeEditorThemeId id)
{
    // Compares the stored ids instead of using the id as an index, so a value outside the enum
    // cannot read past the table.
    for (const CodeEditorThemePalette &palette : kCodeEditorThemePalettes) {
        if (palette.id == id)
            return palette;
    }
    // The first entry is the fallback, so moving another theme to the front would change what an
    // unknown id gets.
    return kCodeEditorThemePalettes.front();
}

// Joins a fixed table of names to the colours of the given palette. The names and their order are
// the same for each theme; only the colours differ.
QList<std::pair<QString, QColor>> CodeEditorThemes::syntaxColors(const CodeEditorThemePalette &p)
{
    struct Row {
        const char *className;
        // A pointer to a member names which palette field to read without holding a colour, so one
        // constant table serves all palettes.
        QRgb CodeEditorThemePalette::*field;
    };
    using P = CodeEditorThemePalette;
    // Several names may share a field: "title.function", "name" and "bullet" all take the function
    // colour. Dotted names are entries of their own, which is how "title" gets the className
    // colour while "title.function" does not. Each name must appear once, since a caller that
    // loads the list into a hash keeps only the last of two equal names.
    static constexpr Row rows[] = {
        {"root", &P::text},
        {"subst", &P::text},
        {"keyword", &P::keyword},
        {"meta-keyword", &P::keyword},
        {"variable.language", &P::keyword},
        {"tag", &P::keyword},
        {"built_in", &P::type},
        {"type", &P::type},
        {"selector-tag", &P::type},
        {"literal", &P::literal},
        {"title", &P::className},
        {"title.class", &P::className},
        {"title.class.inherited", &P::className},
        {"class", &P::className},
        {"title.function", &P::function},
        {"function", &P::function},
        {"name", &P::function},
        {"section", &P::function},
        {"bullet", &P::function},
        {"selector-id", &P::function},
        {"string", &P::string},
        {"regexp", &P::string},
        {"number", &P::number},
        {"comment", &P::comment},
        {"doctag", &P::comment},
        {"meta", &P::meta},
        {"annotation", &P::meta},
        {"params", &P::parameter},
        {"parameter", &P::parameter},
        {"attr", &P::attribute},
        {"attribute", &P::attribute},
        {"variable", &P::attribute},
        {"property", &P::attribute},
        {"symbol", &P::punctuation},
        {"punctuation", &P::punctuation},
        {"operator", &P::operator_},
    };
    QList<std::pair<QString, QColor>> result;
    result.reserve(std::size(rows));
    // `p.*row.field` reads the field the row points at. With the orvane palette, "keyword" gives
    // 0xFFF26623 and "root" gives 0xCCD5D2D0. The conversion keeps the alpha byte, so that root
    // text has alpha 0xCC, 204 of 255, and lets some background through.
    for (const Row &row : rows)
        result.append({QString::fromLatin1(row.className), CodeEditorThemePalette::color(p.*row.field)});
    return result;
}

} // namespace orvane
