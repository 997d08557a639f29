#pragma once

#include <QList>
#include <QWidget>

class QTextDocument;

namespace orvane {

class AiMarkdownView;

// A changelog note drawn from its markdown through the chat's renderer:
// raw HTML shows as the text it is, an image as its alt text (nothing is
// loaded), links are not followed and the text is not selectable.
class ChangelogMarkdownView : public QWidget {
    Q_OBJECT
public:
    explicit ChangelogMarkdownView(const QString &markdown, QWidget *parent = nullptr);

    AiMarkdownView *markdownView() const { return m_view; }
    // The documents of the note's text runs, in order.
    QList<const QTextDocument *> documents() const;
    QString plainText() const;

private:
    AiMarkdownView *m_view;
};

} // namespace orvane
