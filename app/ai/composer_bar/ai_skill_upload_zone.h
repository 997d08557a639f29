#pragma once

#include "app/ui/orvane_animated_color.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace orvane {

// One item dropped from the desktop: its local path and whether it is a folder.
struct AiSkillDroppedItem {
    QString path;
    bool isFolder = false;
};

// Where the skill settings panel takes a pack from: a tap opens the upload
// dialog, a drop of a folder or a markdown file imports it. It keeps only
// its hover and drag looks.
class AiSkillUploadZone : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 lookChangeMs = 140;

    AiSkillUploadZone(bool compact, std::function<void()> onTap, std::function<void(QString)> onDropPath,
                      QWidget *parent = nullptr);

    // The first folder, or file ending in ".md" in any case, in drop order.
    static std::optional<QString> pickDroppedPath(const QList<AiSkillDroppedItem> &items);

    bool isCompact() const { return m_compact; }
    bool isHovered() const { return m_hovered; }
    bool isDragging() const { return m_dragging; }
    QString titleText() const;
    // None in the compact form.
    QLabel *secondLine() const { return m_second; }
    QString iconName() const;

    // What a drop of these items does: clears the drag look, then hands the
    // chosen path on (nothing when no item qualifies).
    void _handleDrop(const QList<AiSkillDroppedItem> &items);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void setLook(bool hovered, bool dragging);
    void applyLook(bool animate);

    bool m_compact;
    std::function<void()> m_onTap;
    std::function<void(QString)> m_onDropPath;
    bool m_hovered = false;
    bool m_dragging = false;
    OrvaneAnimatedColor m_border;
    OrvaneAnimatedColor m_fill;
    QLabel *m_icon = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_second = nullptr;
};

} // namespace orvane
