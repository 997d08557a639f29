#pragma once

#include "app/ide/session/ide_disk_change_target.h"

#include <functional>

namespace orvane {

class ControllerIdeSession;

// The disk watch's view of the IDE session.
class IdeSessionDiskChangeAdapter final : public IdeDiskChangeTarget {
public:
    // `markConflict` sets the session's conflict mark of a file (the mark
    // that holds automatic saves).
    IdeSessionDiskChangeAdapter(ControllerIdeSession &session, std::function<void(const QString &)> markConflict);

    std::optional<QString> projectRoot() const override;
    bool diskSourceOfTruth() const override;
    QStringList openFilePaths() const override;
    bool isPathDirty(const QString &path) const override;
    bool isDiskWatchMuted(const QString &path) const override;
    void dropEditedText(const QString &path) override;
    void markDiskConflict(const QString &path) override;
    void applyLocalDiskChange(const QString &path) override;
    void raiseDiskRevisionFromRefresh() override;

private:
    ControllerIdeSession &m_session;
    std::function<void(const QString &)> m_markConflict;
};

} // namespace orvane
