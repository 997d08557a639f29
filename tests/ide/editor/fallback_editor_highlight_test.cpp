#include "app/ide/editor/code_editor_themes.h"
#include "app/ide/editor/orvane_web_code_fallback_widget.h"
#include "app/ide/editor/syntax_highlighting_text_editing_controller.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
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

// The colour each character should have after the last highlighting pass.
QList<QColor> fallbackHighlightRunColours(const QTextDocument &document,
                                          const SyntaxHighlightingTextEditingController &highlighter)
{
    QList<QColor> colours(document.characterCount());
    for (const auto &run : highlighter.runs()) {
        for (int i = run.start; i < run.start + run.length; ++i) {
            // Newlines take no format in a block.
            if (document.characterAt(i) != QChar::ParagraphSeparator)
                colours[i] = run.color;
        }
    }
    return colours;
}

TEST(FallbackEditorHighlight, AnEditThatRecoloursLaterLinesReachesThem)
{
    struct Case {
        const char *name;
        QString text;
        QString typed;
    };
    const QList<Case> cases{
        {"comment opened", QStringLiteral("int a = 1;\nint b = 2;\nint c = 3;\n"), QStringLiteral("/*")},
        // Line 2 has no colour of its own; the comment still reaches line 3.
        {"across a blank line", QStringLiteral("int a = 1;\n\nint c = 3;\n"), QStringLiteral("/*")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OrvaneWebCodeFallbackWidget editor(QStringLiteral("lib/main.dart"), c.text, [](const QString &) {}, false,
                                           CodeEditorThemeId::orvane);
        // The first colouring waits for the event loop.
        QCoreApplication::processEvents();
        QPlainTextEdit *field = editor.field();
        QTextDocument &document = *field->document();
        const QColor before = fallbackHighlightShownColours(document).value(int(c.text.lastIndexOf(u'3')));

        QTextCursor cursor(&document);
        cursor.movePosition(QTextCursor::Start);
        field->setTextCursor(cursor);
        field->setFocus();
        QTest::keyClicks(field, c.typed);
        ASSERT_TRUE(field->toPlainText().startsWith(c.typed));

        const QList<QColor> shown = fallbackHighlightShownColours(document);
        EXPECT_EQ(shown, fallbackHighlightRunColours(document, *editor.highlighter()));
        // The last line's number is now part of the comment.
        const int lastDigit = int(field->toPlainText().lastIndexOf(u'3'));
        EXPECT_EQ(shown.value(lastDigit), shown.value(0));
        EXPECT_NE(shown.value(lastDigit), before);

    }
}

} // namespace
