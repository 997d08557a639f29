#pragma once

#include "app/ide/find/find_file_group.h"

#include <QColor>
#include <QList>
#include <QWidget>

#include <optional>

class QLabel;

namespace orvane {

class FindMatchRow;

// A file's hits under a clickable header (icon, name, folder, count).
class FindFileGroupCard : public QWidget {
    Q_OBJECT
public:
    FindFileGroupCard(const FindFileGroup &group, std::optional<int> selectedIndex, const QColor &selectionColor,
                      QWidget *parent = nullptr);

    // None at the project root; the folder one level deep; else every
    // folder of the path joined by "/".
    static std::optional<QString> parentLabel(const QString &path);
    static QString countLabel(int count);

    const FindFileGroup &group() const { return m_group; }
    void setSelectedIndex(std::optional<int> selectedIndex);
    const QList<FindMatchRow *> &rows() const { return m_rows; }
    QWidget *header() const { return m_header; }
    QLabel *nameLabel() const { return m_name; }
    QLabel *countLabelView() const { return m_count; }

Q_SIGNALS:
    void hoverSelected(int flatIndex);
    void openRequested(int flatIndex);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    FindFileGroup m_group;
    QWidget *m_header = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_count = nullptr;
    QList<FindMatchRow *> m_rows;
};

} // namespace orvane
