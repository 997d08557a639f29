#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace orvane {

// Holds one subtree of a streaming reply and remakes it only when its
// fingerprint changes. Whatever else the maker reads is not compared: a
// change that leaves the fingerprint alone is not shown.
class AiStreamSubtreeCacheWidget : public QWidget {
    Q_OBJECT
public:
    using Rezerer = std::function<QWidget *(QWidget *parent)>;

    explicit AiStreamSubtreeCacheWidget(QWidget *parent = nullptr);

    // True when the subtree was made anew.
    bool refresh(const QString &fingerprint, const Rezerer &rezerer);
    // Whether refresh() with this fingerprint would remake the subtree.
    bool wouldRebuild(const QString &fingerprint) const { return !m_subtree || m_fingerprint != fingerprint; }
    // The subtree was brought up to date in place and now stands for
    // `fingerprint`.
    void keep(const QString &fingerprint);
    // Drops the subtree; the next refresh() makes it again.
    void clear();

    QWidget *subtree() const { return m_subtree; }
    const std::optional<QString> &fingerprint() const { return m_fingerprint; }

private:
    std::optional<QString> m_fingerprint;
    QWidget *m_subtree = nullptr;
};

} // namespace orvane
