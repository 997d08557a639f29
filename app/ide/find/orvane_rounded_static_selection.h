#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QTextLayout>
#include <QWidget>

namespace orvane {

// One line of text cut with "…", optionally drawn on the rounded selection
// shape the editors use, so a chosen hit reads like selected code.
class OrvaneRoundedStaticSelection : public QWidget {
    Q_OBJECT
public:
    static constexpr int highlightOutset = 7;

    explicit OrvaneRoundedStaticSelection(const QString &text, QWidget *parent = nullptr);

    void setText(const QString &text);
    void setHighlighted(bool highlighted, const QColor &color);
    void setTextColor(const QColor &color);
    // Colours over parts of the text (syntax); none draws it in one colour.
    void setFormats(const QList<QTextLayout::FormatRange> &formats);
    const QList<QTextLayout::FormatRange> &formats() const { return m_formats; }
    const QString &text() const { return m_text; }
    bool isHighlighted() const { return m_highlighted; }
    QString elidedText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    bool m_highlighted = false;
    QColor m_highlightColor;
    QColor m_textColor;
    QList<QTextLayout::FormatRange> m_formats;
};

} // namespace orvane
