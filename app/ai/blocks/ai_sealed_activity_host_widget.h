#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace orvane {

// Freezes the view of a finished activity: while live every update remakes
// it; once sealed the view made for a seal key is kept until the key changes
// or the activity goes live again.
class AiSealedActivityHostWidget : public QWidget {
    Q_OBJECT
public:
    using Rezerer = std::function<QWidget *(QWidget *parent)>;

    AiSealedActivityHostWidget(const QString &sealKey, bool live, const Rezerer &rezerer, QWidget *parent = nullptr);

    void refresh(const QString &sealKey, bool live, const Rezerer &rezerer);

    QWidget *subtree() const { return m_subtree; }
    bool isSealed() const { return m_sealedKey.has_value(); }

private:
    void _build(const Rezerer &rezerer);
    void _replace(QWidget *subtree);

    QString m_sealKey;
    bool m_live;
    QWidget *m_subtree = nullptr;
    // Set while m_subtree is the sealed view made for that key.
    std::optional<QString> m_sealedKey;
};

} // namespace orvane
