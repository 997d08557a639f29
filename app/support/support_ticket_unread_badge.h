#pragma once

#include <QWidget>

namespace orvane {

// A ticket's unread mark: nothing (and no space) for 0, the kit's dot when
// only a dot is wanted, else an accent pill with the count ("9+" above 9).
class SupportTicketUnreadBadge : public QWidget {
    Q_OBJECT
public:
    SupportTicketUnreadBadge(qint64 count, bool showDotOnly, QWidget *parent = nullptr);

    qint64 count() const { return m_count; }
    bool showDotOnly() const { return m_showDotOnly; }
    // What the pill reads; empty when no pill shows.
    QString text() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qint64 m_count;
    bool m_showDotOnly;
};

} // namespace orvane
