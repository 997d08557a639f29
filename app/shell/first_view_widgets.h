#pragma once

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace orvane {

// Diagonal background gradient with a soft glow behind the brand; the first
// view lays its content on top of it.
class FirstViewBackgroundWidget : public QWidget {
    Q_OBJECT
public:
    explicit FirstViewBackgroundWidget(QWidget *parent = nullptr);

    // Diameter of the glow relative to the brand size and its top in
    // fractions of the height; the gate screens reuse the glow with their own.
    void setGlow(double brandSizeFraction, double diameterFactor, double topFraction, QColor inner, QColor middle,
                 double middleStop);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_brandSizeFraction = 0.18;
    double m_diameterFactor = 1.9;
    double m_topFraction = 0.14;
    QColor m_inner;
    QColor m_middle;
    double m_middleStop = 0.42;
};

// The product logo, or a compass icon when the image cannot be loaded.
class BrandLogoWidget : public QWidget {
    Q_OBJECT
public:
    explicit BrandLogoWidget(QWidget *parent = nullptr);
    void setLogoSize(int size);
    bool hasImage() const { return !m_logo.isNull(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_logo;
    int m_size = 0;
};

// Logo, wordmark with the beta badge, and tagline; sized from the window width.
class FirstViewBrandWidget : public QWidget {
    Q_OBJECT
public:
    explicit FirstViewBrandWidget(QWidget *parent = nullptr);

    // The brand size is 18 % of the window width; the first view passes it
    // on every resize.
    void setBrandSize(int size);

protected:
    bool event(QEvent *event) override;

private:
    void relayout();

    int m_brandSize = 230;

    BrandLogoWidget *m_logo;
    QLabel *m_orvane;
    QLabel *m_vivodur;
    QLabel *m_beta;
    QLabel *m_tagline;
    QWidget *m_gapLogo;
    QWidget *m_gapTagline;
};

// Progress label, percentage and bar; or the start-up error with "Retry".
class FirstViewProgressPanelWidget : public QWidget {
    Q_OBJECT
public:
    explicit FirstViewProgressPanelWidget(QWidget *parent = nullptr);

    void setState(double loadingValue, const QColor &barColor, bool isSlowConnection,
                  const std::optional<QString> &initError, const QString &label, const QString &percent);

    QString labelText() const;
    QString percentText() const;
    QString errorText() const;
    bool isShowingError() const;
    bool isIndeterminate() const { return m_value <= 0; }
    QPushButton *retryButton() const { return m_retry; }

Q_SIGNALS:
    void retryRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    void applyFonts();

    QLabel *m_label;
    QLabel *m_percent;
    QLabel *m_error;
    QPushButton *m_retry;
    double m_value = 0;
    QColor m_barColor;
    bool m_slow = false;
    double m_indeterminatePhase = 0;
};

} // namespace orvane
