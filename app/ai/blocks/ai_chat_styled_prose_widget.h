#pragma once

#include "app/ui/theme_values.h"

#include <QList>
#include <QString>
#include <QWidget>

namespace orvane {

// Cheap styled prose for text that is still streaming or not yet rendered
// as markdown: fenced blocks become code boxes and inline code spans are
// drawn in monospace on a dark background; nothing else is interpreted, so
// emphasis marks, headings and list markers appear as written. All text is
// plain.
class AiChatStyledProseWidget : public QWidget {
    Q_OBJECT
public:
    AiChatStyledProseWidget(const QString &text, const TextStyleSpec &style, QWidget *parent = nullptr);

    const QString &text() const { return m_text; }
    // In order: prose pieces (OrvaneRichTextView) and code pieces
    // (AiCodeBlockBox).
    const QList<QWidget *> &pieces() const { return m_pieces; }

private:
    QWidget *_codeBlock(const QString &body);
    QWidget *_proseRichText(const QString &prose);

    QString m_text;
    TextStyleSpec m_style;
    QList<QWidget *> m_pieces;
};

} // namespace orvane
