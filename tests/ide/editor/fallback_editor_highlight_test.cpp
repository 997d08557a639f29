#include "app/ide/editor/code_editor_themes.h"
#include "app/ide/editor/dart_syntax_highlighter.h"
#include "app/ide/editor/orvane_web_code_fallback_widget.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QSet>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

#include <gtest/gtest.h>

using namespace orvane;

namespace {

// The colour each character of the document is drawn in, as its block's
// layout holds it; invalid where nothing colours it.
QList<QColor> fallbackHighlightShownColours(const QTextDocument &document)
{
    QList<QColor> colours(document.characterCount());
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (const QTextLayout::FormatRange &range : block.layout()->formats()) {
            for (int i = range.start; i < range.start + range.length; ++i)
                colours[block.position() + i] = range.format.foreground().color();
        }
    }
    return colours;
}

// The colour of each character of a text as DartSyntaxHighlighter gives it.
QList<QColor> fallbackHighlightSpanColours(const QString &text, const QString &path)
{
    const HighlightSpan span =
        DartSyntaxHighlighter::highlight(text, path, std::nullopt, CodeEditorThemes::byId(CodeEditorThemeId::orvane));
    QList<QColor> colours;
    for (const HighlightSpan &child : span.children) {
        const QColor colour = child.style && child.style->color ? *child.style->color : QColor();
        for (qsizetype i = 0; i < child.text.value_or(QString()).size(); ++i)
            colours.append(colour);
    }
    return colours;
}

// The colours of every line highlighted alone, joined as the text joins
// them; a newline takes no colour of its own, as in a document's block.
QList<QColor> fallbackHighlightLineByLineColours(const QString &text, const QString &path)
{
    QList<QColor> colours;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        colours += fallbackHighlightSpanColours(lines[i], path).mid(0, lines[i].size());
        if (i + 1 < lines.size())
            colours.append(QColor());
    }
    return colours;
}

struct FallbackHighlightCase {
    const char *name;
    const char *path;
    QString text;
};

// Each text has a construct that, read across lines, would colour the lines
// after it differently from the same lines read alone.
const QList<FallbackHighlightCase> &fallbackHighlightCases()
{
    static const QList<FallbackHighlightCase> cases{
        {"dart line comment", "lib/main.dart", QStringLiteral("// note\nvoid main() {\n  final x = 'hi';\n}\n")},
        {"dart block comment opened", "lib/main.dart", QStringLiteral("/* open\nint a = 1;\nint b = 2;\n")},
        {"javascript open string", "web/app.js", QStringLiteral("const s = 'open\nlet x = 1;\nfunction f() {}\n")},
        {"yaml keys", "pubspec.yaml", QStringLiteral("name: demo\nversion: 1.0.0\nflutter:\n  uses: true\n")},
        {"json members", "data.json", QStringLiteral("{\n  \"a\": 1,\n  \"b\": \"two\",\n  \"c\": true\n}\n")},
    };
    return cases;
}

TEST(FallbackEditorHighlight, ALineIsColouredTheSameInTheWholeFileAndAlone)
{
    for (const FallbackHighlightCase &c : fallbackHighlightCases()) {
        SCOPED_TRACE(c.name);
        const QString path = QString::fromUtf8(c.path);
        QList<QColor> whole = fallbackHighlightSpanColours(c.text, path);
        ASSERT_EQ(whole.size(), c.text.size());
        for (qsizetype i = 0; i < c.text.size(); ++i) {
            if (c.text[i] == QLatin1Char('\n'))
                whole[i] = QColor();
        }
        const QList<QColor> alone = fallbackHighlightLineByLineColours(c.text, path);
        EXPECT_EQ(whole, alone);
        // More than one colour, so the comparison says something.
        QSet<QRgb> seen;
        for (const QColor &colour : alone) {
            if (colour.isValid())
                seen.insert(colour.rgba());
        }
        EXPECT_GT(seen.size(), 1);
    }
}

TEST(FallbackEditorHighlight, TheEditorShowsEveryLineAsItIsColouredAloneAfterEdits)
{
    struct Edit {
        int line;
        QString typed;
    };
    const QList<Edit> edits{{0, QStringLiteral("/*")}, {1, QStringLiteral("'")}, {0, QStringLiteral("// x ")}};
    for (const FallbackHighlightCase &c : fallbackHighlightCases()) {
        SCOPED_TRACE(c.name);
        const QString path = QString::fromUtf8(c.path);
        OrvaneWebCodeFallbackWidget editor(path, c.text, [](const QString &) {}, false, CodeEditorThemeId::orvane);
        // The first colouring waits for the event loop.
        QCoreApplication::processEvents();
        QPlainTextEdit *field = editor.field();
        QTextDocument &document = *field->document();
        auto expectShownLineByLine = [&] {
            // The document ends in a paragraph separator that no text has.
            const QList<QColor> shown = fallbackHighlightShownColours(document).mid(0, document.characterCount() - 1);
            EXPECT_EQ(shown, fallbackHighlightLineByLineColours(field->toPlainText(), path));
        };
        expectShownLineByLine();
        for (const Edit &edit : edits) {
            SCOPED_TRACE(edit.typed.toStdString());
            QTextCursor cursor(document.findBlockByNumber(edit.line));
            field->setTextCursor(cursor);
            field->setFocus();
            QTest::keyClicks(field, edit.typed);
            ASSERT_TRUE(document.findBlockByNumber(edit.line).text().startsWith(edit.typed));
            expectShownLineByLine();
        }
    }
}

} // namespace
