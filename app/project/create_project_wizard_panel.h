#pragma once

#include <QMargins>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;

namespace orvane {

// The wizard's one-pixel hairline divider.
QWidget *createProjectWizardDivider(QWidget *parent);

// A titled panel of the create-project wizard (also used by the profile
// wizard): a rounded translucent panel with a faint border, its contents
// clipped to its shape; the title above the subtitle, a one-pixel divider,
// then the body filling the rest.
class CreateProjectWizardPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr double radius = 14;

    CreateProjectWizardPanel(const QString &title, const QString &subtitle, QWidget *body,
                             std::optional<QMargins> bodyPadding = std::nullopt, QWidget *parent = nullptr);

    QLabel *titleLabel() const { return m_title; }
    QLabel *subtitleLabel() const { return m_subtitle; }
    QWidget *body() const { return m_body; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void applyTextSizes();

    QLabel *m_title;
    QLabel *m_subtitle;
    QWidget *m_body;
};

// The full-width rounded frame around the setup step's content.
class CreateProjectSetupPanel : public QWidget {
    Q_OBJECT
public:
    explicit CreateProjectSetupPanel(QWidget *content, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace orvane
