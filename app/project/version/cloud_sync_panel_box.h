#pragma once

#include <QWidget>

#include <optional>

class QLabel;

namespace orvane {

class CloudSyncElidedLabel;

// A rounded panel with a bold title, an optional one-line subtitle, a thin
// divider and the content filling the rest.
class CloudSyncPanelBox : public QWidget {
    Q_OBJECT
public:
    CloudSyncPanelBox(const QString &title, const std::optional<QString> &subtitle, QWidget *child,
                      QWidget *parent = nullptr);

    QString title() const;
    std::optional<QString> subtitle() const;
    void setTitle(const QString &title);
    void setSubtitle(const std::optional<QString> &subtitle);
    // Puts `child` in place of the content; the old one goes after the event.
    void setChild(QWidget *child);
    QWidget *child() const { return m_child; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_title;
    std::optional<QString> m_subtitle;
    CloudSyncElidedLabel *m_subtitleLabel;
    QWidget *m_child;
};

// A label that shows outside text as plain text on one line, cut with an
// ellipsis when it does not fit.
class CloudSyncElidedLabel : public QWidget {
    Q_OBJECT
public:
    explicit CloudSyncElidedLabel(const QString &text, QWidget *parent = nullptr);
    QString text() const { return m_text; }
    void setText(const QString &text);
    void setColor(const QColor &color);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QColor m_color;
};

// The centred busy mark and the centred grey text the panes show in place of
// a list; `name` names the widget.
QWidget *cloudSyncCentredBusy(const char *name);
QLabel *cloudSyncCentredText(const QString &text, const char *name);

} // namespace orvane
