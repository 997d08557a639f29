#pragma once

#include <QWidget>

class QLabel;

namespace orvane {

// The selected file exists nowhere: the notice and the path as the session
// holds it.
class MissingFileEditorPlaceholder : public QWidget {
    Q_OBJECT
public:
    explicit MissingFileEditorPlaceholder(const QString &path, QWidget *parent = nullptr);

    QLabel *titleLabel() const { return m_title; }
    QLabel *pathLabel() const { return m_path; }

private:
    QLabel *m_title = nullptr;
    QLabel *m_path = nullptr;
};

} // namespace orvane
