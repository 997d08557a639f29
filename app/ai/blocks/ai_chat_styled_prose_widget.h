#pragma once

#include "app/ui/theme_values.h"

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QWidget>

#include <optional>

class QTextCharFormat;
class QTextCursor;
class QVBoxLayout;

namespace orvane {

class OrvaneRichTextView;

// Cheap styled prose for text that is still streaming or not yet rendered
// as markdown: fenced blocks become code boxes and inline code spans are
// drawn in monospace on a dark background; nothing else is interpreted, so
// emphasis marks, headings and list markers appear as written. All text is
// plain.
//
// The first step of the text is drawn at once; a text too long for one step
// goes on one step a frame, a long prose stretch in views of a step each,
// so that no single frame lays out more than a step, however long the text.
class AiChatStyledProseWidget : public QWidget {
    Q_OBJECT
public:
    // UTF-16 units one step draws (a code block, which is never cut, may
    // take more).
    static constexpr qsizetype kStepUnits = 4096;

    AiChatStyledProseWidget(const QString &text, const TextStyleSpec &style, QWidget *parent = nullptr);

    const QString &text() const { return m_text; }
    // In order: prose pieces (OrvaneRichTextView) and code pieces
    // (AiCodeBlockBox); a prose stretch longer than a step is in several.
    const QList<QWidget *> &pieces() const { return m_pieces; }
    // Whether every step is drawn.
    bool isComplete() const { return m_next >= m_items.size(); }

private:
    struct Item {
        bool code = false;
        QString text;
    };

    QWidget *_codeBlock(const QString &body);
    OrvaneRichTextView *_proseRichText();
    void _buildStep();
    qsizetype _proseStep(qsizetype room);
    qsizetype _insertPlain(QTextCursor &cursor, const QTextCharFormat &base, qsizetype end, qsizetype room);
    void _addPiece(QWidget *piece, bool continuesBlock);

    QString m_text;
    TextStyleSpec m_style;
    QList<QWidget *> m_pieces;
    QVBoxLayout *m_layout;
    // What is left to draw, and where the prose stretch being drawn stands.
    QList<Item> m_items;
    qsizetype m_next = 0;
    QString m_prose;
    std::optional<QRegularExpressionMatchIterator> m_spans;
    std::optional<QRegularExpressionMatch> m_span;
    qsizetype m_proseFrom = 0;
    bool m_proseContinues = false;
};

} // namespace orvane
