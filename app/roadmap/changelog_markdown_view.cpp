#include "app/roadmap/changelog_markdown_view.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>

#include <cmath>

namespace orvane {

ChangelogMarkdownView::ChangelogMarkdownView(const QString &markdown, QWidget *parent) : QWidget(parent)
{
    const ChangelogMarkdownStyle style = ChangelogMarkdownStyleHelper::styleSheet(this);
    m_document.setDocumentMargin(0);
    ChangelogMarkdownStyleHelper::render(m_document, markdown, style);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int ChangelogMarkdownView::heightForWidth(int width) const
{
    m_document.setTextWidth(width);
    return int(std::ceil(m_document.size().height()));
}

QSize ChangelogMarkdownView::sizeHint() const
{
    const int width = this->width() > 0 ? this->width() : 520;
    return QSize(width, heightForWidth(width));
}

void ChangelogMarkdownView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_document.setTextWidth(width());
    updateGeometry();
}

void ChangelogMarkdownView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    m_document.setTextWidth(width());
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, ChangelogMarkdownStyleHelper::styleSheet(this).textColor);
    m_document.documentLayout()->draw(&painter, context);
}

} // namespace orvane
