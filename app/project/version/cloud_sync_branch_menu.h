#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

namespace orvane {

enum class SaveBranchMenuKind { switchTo, combine, create, remove };

struct SaveBranchMenuResult {
    SaveBranchMenuKind kind = SaveBranchMenuKind::switchTo;
    // Empty for create.
    QString branch;
};

// A 16 px glyph in a 28 x 28 target on a branch row; a destructive one
// turns red while hovered.
class CloudSyncBranchIconButton : public QWidget {
    Q_OBJECT
public:
    CloudSyncBranchIconButton(const QString &glyph, const QString &tooltip, bool destructive,
                              std::function<void()> onTap, QWidget *parent = nullptr);
    bool isDestructive() const { return m_destructive; }
    bool isHovered() const { return m_hovered; }
    QColor glyphColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString m_glyph;
    bool m_destructive;
    std::function<void()> m_onTap;
    bool m_hovered = false;
};

// The content of the branch menu: a row per branch ("main" first), the
// combine and delete actions of the other rows, and "New branch…".
QWidget *buildCloudSyncBranchMenu(const QStringList &branchNames, const QString &currentBranch,
                                  std::function<void(SaveBranchMenuResult)> answer);

// The branch button of the save dialog's header; a tap while enabled opens
// the branch menu and hands its answer on.
class CloudSyncBranchButton : public QWidget {
    Q_OBJECT
public:
    CloudSyncBranchButton(const QString &currentBranch, const QStringList &branchNames, bool enabled,
                          std::function<void(SaveBranchMenuResult)> onResult, QWidget *parent = nullptr);

    void setBranchState(const QString &currentBranch, const QStringList &branchNames, bool enabled);
    QString currentBranch() const { return m_current; }
    bool isBranchEnabled() const { return m_enabled; }
    QString glyph() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void _openMenu();

    QString m_current;
    QStringList m_branches;
    bool m_enabled;
    std::function<void(SaveBranchMenuResult)> m_onResult;
};

} // namespace orvane
