#pragma once

#include "app/sales/sales_insight_model.h"

#include <QDateTime>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace orvane {

// The referral code with its expiry, the insight to act on and the share
// buttons.
class SalesReferralPanelWidget : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        QString code;
        std::optional<QDateTime> expiresAt;
        bool isRotating = false;
        std::function<void()> onCopy;   // none without a code
        std::function<void()> onRotate; // none while a rotation runs
        std::optional<SalesInsightModel> primaryInsight;
        std::optional<SalesInsightModel> secondaryInsight;
        std::function<void()> onViewReferrals; // none without a secondary insight
    };

    explicit SalesReferralPanelWidget(Inputs inputs, QWidget *parent = nullptr);

    bool _isExpired() const;
    QLabel *headline() const { return m_headline; }
    QLabel *codeBox() const { return m_code; }
    QPushButton *mainButton() const { return m_main; }

private:
    Inputs m_inputs;
    QLabel *m_headline = nullptr;
    QLabel *m_code = nullptr;
    QPushButton *m_main = nullptr;
};

} // namespace orvane
