#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace orvane {

// A provider's icon on a tinted rounded square of `size` logical pixels.
class IntegrationProviderIconWidget : public QWidget {
public:
    struct Look {
        QString icon;
        QColor color;
        double backgroundOpacity = 0.12;
    };

    IntegrationProviderIconWidget(const QString &providerId, double size, QWidget *parent = nullptr);

    // By the provider id, trimmed and lower-cased.
    static Look lookFor(const QString &providerId);
    const Look &look() const { return m_look; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Look m_look;
    double m_size;
};

} // namespace orvane
