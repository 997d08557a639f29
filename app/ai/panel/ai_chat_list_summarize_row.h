#pragma once

#include <QWidget>

class QLabel;

namespace orvane {

// The chat's conversation summary after the message it runs through: a
// "Summarize Chat" header that a tap opens to show the summary.
class AiChatListSummarizeRow : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Summarize Chat");

    explicit AiChatListSummarizeRow(const QString &summary, QWidget *parent = nullptr);

    bool isExpanded() const { return m_expanded; }
    void setSummary(const QString &summary);
    QString summary() const;
    QString iconName() const;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void toggle();

    bool m_expanded = false;
    QWidget *m_icon;
    QLabel *m_summary;
};

} // namespace orvane
