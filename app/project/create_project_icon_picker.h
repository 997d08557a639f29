#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class OrvaneAnimatedColor;
class OrvaneButton;
class OrvaneLogoPlaceholder;

// The project icon chooser: a 72 px tile with the picked image (decoded at
// 144 x 144, cropped to cover), the logo placeholder when the file cannot be
// read, or an add-photo glyph; under it "Upload icon" or "Change", and
// "Remove" once an icon is picked.
class CreateProjectIconPicker : public QWidget {
    Q_OBJECT
public:
    static constexpr int tileSide = 72;
    static constexpr int decodeSide = 144;
    static constexpr qint64 hoverFadeMs = 200;

    CreateProjectIconPicker(std::function<void()> onPick, std::function<void()> onRemove, QWidget *parent = nullptr);
    ~CreateProjectIconPicker() override;

    void setIconPath(const std::optional<QString> &path);
    const std::optional<QString> &iconPath() const { return m_path; }
    // The picked image as shown (null without one or when it failed).
    const QImage &image() const { return m_image; }
    bool showsPlaceholder() const;
    bool isHovered() const { return m_hovered; }
    OrvaneButton *pickButton() const { return m_pick; }
    OrvaneButton *removeButton() const { return m_remove; }
    QWidget *tile() const { return m_tile; }

    // Decodes at most side x side, scaled to cover; null when unreadable.
    static QImage decodeCovering(const QString &path, int side);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void paintTile();
    void setHovered(bool hovered);

    std::function<void()> m_onPick;
    std::function<void()> m_onRemove;
    std::optional<QString> m_path;
    QImage m_image;
    bool m_hovered = false;
    QWidget *m_tile;
    OrvaneLogoPlaceholder *m_placeholder;
    OrvaneButton *m_pick;
    OrvaneButton *m_remove;
    std::unique_ptr<OrvaneAnimatedColor> m_tint;
};

} // namespace orvane
