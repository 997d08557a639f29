/*
 * Tells the linked version history what became of a path's text after a local change, a dropped
 * save or a write. Comparing that text with the synced clean copy decides between noting edits,
 * scheduling a refresh and reporting a restored file. Without a linked history nothing is sent,
 * and exceptions from its calls are caught here instead of reaching the caller.
 */
#include "app/ide/session/controller_ide_session.h"

#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/ide/session/ide_version_history_link.h"

namespace orvane {

void ControllerIdeSession::notifyCloudSyncLocalPathChanged()
{
    if (!m_versionHistory)
        return;
    try {
        if (!m_versionHistory->hasSelectedProject())
            return;
        // While a git write is being applied only these two notes are skipped; the refresh below
        // can still be scheduled.
        if (!m_versionHistory->isApplyingGitWrite()) {
            m_versionHistory->noteLocalEdits();
            m_versionHistory->expectGitDirtyCatchUp();
        }
        bool turnWork = false;
        // Has its own try because the outer catch would also skip the refresh; here a throw leaves
        // turnWork false and the refresh is scheduled.
        try {
            turnWork = m_versionHistory->hasPendingVisibleProjectTurnWork();
        } catch (...) {
            // An assistant that cannot say has no work to wait for.
        }
        if (!turnWork)
            m_versionHistory->scheduleRefresh();
    } catch (...) {
        log(QStringLiteral("ControllerIdeSession.notifyCloudSyncLocalPathChanged: ") +
            errorText(std::current_exception()));
    }
}

void ControllerIdeSession::clearCloudPendingIfMatchesClean(const QString &key, const QString &text)
{
    if (!m_versionHistory || !matchesSyncedCleanContent(key, text))
        return;
    try {
        m_versionHistory->noteLocalEdits();
    } catch (...) {
        log(QStringLiteral("ControllerIdeSession.clearCloudPendingIfMatchesClean: ") +
            errorText(std::current_exception()));
    }
}

void ControllerIdeSession::noteCloudSyncAfterDroppedSave(const QString &key, const QString &text)
{
    const auto clean = m_syncedCleanContent.constFind(key);
    if (clean != m_syncedCleanContent.cend()) {
        if (*clean == text)
            clearCloudPendingIfMatchesClean(key, text);
        // A clean copy settles the matter: with "a" as the copy, a dropped "b" sends nothing and
        // the disk is not consulted.
        return;
    }
    if (!m_versionHistory)
        return;
    const bool matchesDisk = contentMatchesOnDisk(text, key);
    try {
        if (!m_versionHistory->hasSelectedProject())
            return;
        if (matchesDisk)
            m_versionHistory->noteLocalEdits();
        else
            m_versionHistory->scheduleRefresh();
    } catch (...) {
        log(QStringLiteral("ControllerIdeSession.clearPendingDiskSave: ") + errorText(std::current_exception()));
    }
}

void ControllerIdeSession::noteCloudSyncAfterWrite(const QString &key, const std::optional<QString> &writtenContent)
{
    // A write without known text counts as a change, since it cannot be compared.
    if (!writtenContent || !matchesSyncedCleanContent(key, *writtenContent)) {
        notifyCloudSyncLocalPathChanged();
        return;
    }
    // Back to the synced text: history hears the file is clean, not changed.
    clearCloudPendingIfMatchesClean(key, *writtenContent);
    if (!m_versionHistory)
        return;
    // Still reached when noteLocalEdits threw, as the helper above catches its own failure.
    try {
        m_versionHistory->noteRestoredClean();
    } catch (...) {
        log(QStringLiteral("ControllerIdeSession.noteRestoredClean: ") + errorText(std::current_exception()));
    }
}

} // namespace orvane
