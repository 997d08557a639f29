#pragma once

#include "app/roadmap/changelog_markdown_style_helper.h"

#include <QTextDocument>
#include <QWidget>

namespace orvane {

// A changelog note drawn from its markdown: not selectable, links not
// followed, as tall as its text at the width it is given.
class ChangelogMarkdownView : public QWidget {
    Q_OBJECT
public:
    explicit ChangelogMarkdownView(const QString &markdown, QWidget *parent = nullptr);

    const QTextDocument &document() const { return m_document; }
    QString plainText() const { return m_document.toPlainText(); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    mutable QTextDocument m_document;
};

} // namespace orvane
