/*
 * Checks three editor helpers as plain calls, without a window: the Dart widget snippets, the
 * syntax highlighter and the geometry of a selection's first-line band. The highlighter and the
 * band run through tables of cases, so a new rule is one more row, and a failure prints the path
 * or the numbers of its row. ruruvSpanText flattens the highlighter's span tree so that its text
 * can be compared with the input.
 */
#include "app/ide/editor/code_editor_themes.h"
#include "app/ide/editor/dart_syntax_highlighter.h"
#include "app/ide/editor/flutter_live_template_helper.h"
#include "app/ide/editor/ruruv_ide_selection_layout_helper.h"

#include <gtest/gtest.h>

using namespace orvane;

namespace {

TEST(FlutterLiveTemplateHelper, DartFilesGetTheFiveWidgetTemplates)
{
    // The upper-case extension shows that the path is matched without regard to case.
    EXPECT_EQ(FlutterLiveTemplateHelper::snippetsForPath(QStringLiteral("lib/A.DART")).size(), 5);
    EXPECT_TRUE(FlutterLiveTemplateHelper::snippetsForPath(QStringLiteral("web/index.html")).isEmpty());
    QStringList labels;
    for (const CustomCodeSnippet &s : FlutterLiveTemplateHelper::snippetsForPath(QStringLiteral("a.dart"))) {
        labels << s.label;
        EXPECT_TRUE(s.body.endsWith(QLatin1Char('}'))) << s.label.toStdString();
        EXPECT_FALSE(s.body.contains(QLatin1Char('$'))) << s.label.toStdString();
        // Every placeholder offset names a "Name", and every "Name" is one.
        std::set<qint64> names;
        // The offsets are worked out again from the body itself, so a template whose text is
        // edited without its offsets fails here. indexOf gives -1 after the last hit, which ends
        // the loop.
        for (qsizetype at = s.body.indexOf(QStringLiteral("Name")); at >= 0;
             at = s.body.indexOf(QStringLiteral("Name"), at + 1))
            names.insert(at);
        EXPECT_EQ(s.placeholderOffsets, names) << s.label.toStdString();
    }
    EXPECT_EQ(labels, (QStringList{"stl", "stless", "stf", "stful", "stanim"}));

    const CustomCodeSnippet stf = FlutterLiveTemplateHelper::snippetsForPath(QStringLiteral("a.dart"))[2];
    EXPECT_TRUE(stf.body.startsWith(QStringLiteral("class Name extends StatefulWidget {")));
    // Two in the state's class name (_NameState) among six in all.
    EXPECT_EQ(stf.placeholderOffsets.size(), 6u);
    // indexOf lands on the underscore, so + 1 is the N that the placeholder starts at; in the next
    // check "class _" is seven characters, hence + 7.
    EXPECT_TRUE(stf.placeholderOffsets.count(stf.body.indexOf(QStringLiteral("_NameState();")) + 1));
    EXPECT_TRUE(stf.placeholderOffsets.count(stf.body.indexOf(QStringLiteral("class _NameState")) + 7));
}

QString ruruvSpanText(const HighlightSpan &span)
{
    // A span's own text comes before that of its children, depth first; a span without text adds
    // nothing itself.
    QString out = span.text.value_or(QString());
    for (const HighlightSpan &child : span.children)
        out += ruruvSpanText(child);
    return out;
}

TEST(DartSyntaxHighlighter, KnownLanguagesAreColouredAndOthersShownPlain)
{
    const CodeEditorThemePalette &palette = CodeEditorThemes::byId(CodeEditorThemeId::orvane);
    struct Case {
        const char *path;
        const char *text;
        bool coloured;
    };
    const QList<Case> cases{
        {"lib/main.dart", "void main() { final x = 'hi'; }", true},
        {"src/App.tsx", "const a = 1; // note", true},
        {"styles/site.scss", "a { color: red; }", false},
        {"README.md", "# Title", false},
        {"data.json", "{\"a\": 1}", true},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const HighlightSpan span = DartSyntaxHighlighter::highlight(text, QString::fromUtf8(c.path), 13, palette);
        // Colouring may cut the text into pieces but must not lose, repeat or reorder a character.
        EXPECT_EQ(ruruvSpanText(span), text) << c.path;
        // Plain text comes back as at most one child; a coloured one is split into several.
        EXPECT_EQ(span.children.size() > 1, c.coloured) << c.path;
    }
    EXPECT_EQ(DartSyntaxHighlighter::languageForPath(QStringLiteral("a\\b\\C.JSX")), QStringLiteral("javascript"));
    const HighlightSpan empty = DartSyntaxHighlighter::highlight(QString(), QStringLiteral("a.dart"), {}, palette);
    EXPECT_EQ(empty.children.size(), 1u);
}

TEST(RuruvIdeSelectionLayoutHelper, TheFirstLineBandReachesPastTheTextEnd)
{
    struct Case {
        int length, startColumn;
        double startX, lineEndX, minWidth, lineLeftX;
        RuruvIdeSelectionBand band;
    };
    // In the first row the band ends at lineEndX + minWidth = 100 + 9 = 109. In the fourth the
    // start, 120, is already beyond 109, so the end becomes 120 + 9 = 129 and the band never has a
    // negative width.
    const QList<Case> cases{
        {10, 4, 40, 100, 9, 0, {40, 109}},  // from the start to past the end
        {10, 10, 100, 100, 9, 0, {100, 109}}, // starting at the end: only the break
        {10, 12, 130, 100, 9, 0, {100, 109}}, // a column past the end clamps to it
        {10, 3, 120, 100, 9, 0, {120, 129}}, // a start right of the band's end
        {0, 0, 0, 84, 9, 84, {84, 93}},      // an empty line: one minimum width
        {0, 0, 0, 84, 0, 84, {84, 84}},      // no positive width: nothing
    };
    for (const Case &c : cases)
        EXPECT_EQ(RuruvIdeSelectionLayoutHelper::firstLineBand(c.length, c.startColumn, c.startX, c.lineEndX,
                                                               c.minWidth, c.lineLeftX),
                  c.band)
            << c.length << " " << c.startColumn;
}

} // namespace
