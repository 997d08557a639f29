#pragma once

#include <QPixmap>
#include <QWidget>

#include <optional>

namespace orvane {

// The product logo in a rounded square, or the orange architecture glyph
// at 72 % of the box when the logo image cannot be loaded.
class OrvaneLogoPlaceholder : public QWidget {
    Q_OBJECT
public:
    static QString defaultAssetPath() { return QStringLiteral(":/assets/logo/app_icon.png"); }

    explicit OrvaneLogoPlaceholder(double size, std::optional<double> borderRadius = std::nullopt,
                                   const QString &assetPath = defaultAssetPath(), QWidget *parent = nullptr);

    bool showsFallback() const { return m_logo.isNull(); }
    double borderRadius() const { return m_radius; }
    double fallbackIconSize() const { return 0.72 * m_size; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_size;
    double m_radius;
    QPixmap m_logo;
};

} // namespace orvane
