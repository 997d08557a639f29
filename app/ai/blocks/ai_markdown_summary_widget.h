#pragma once

#include <QString>
#include <QWidget>

class QLabel;

namespace orvane {

// The reply's summary. Shown as plain text until the markdown renderer takes
// its place; never as rich text, since the agent writes it.
class AiMarkdownSummaryWidget : public QWidget {
    Q_OBJECT
public:
    AiMarkdownSummaryWidget(const QString &markdown, bool isStreaming, QWidget *parent = nullptr);

    void setMarkdown(const QString &markdown, bool isStreaming);
    const QString &markdown() const { return m_markdown; }
    bool isStreaming() const { return m_isStreaming; }

private:
    QString m_markdown;
    bool m_isStreaming;
    QLabel *m_label;
};

} // namespace orvane
