#include "app/ide/session/controller_ide_session.h"

#include "app/core/spawn.h"


#include <algorithm>

namespace orvane {
namespace {

const QString kIdeExternalPrefix = QStringLiteral("@external:");

} // namespace

QString ControllerIdeSession::resolveEditorRelativePath(const QString &path) const
{
    const QString trimmed = path.trimmed();
    if (trimmed.startsWith(kIdeExternalPrefix))
        return trimmed;
    QString slashed = QString(trimmed).replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (m_projectRoot && !m_projectRoot->isEmpty()) {
        QString root = *m_projectRoot;
        while (root.endsWith(QLatin1Char('/')))
            root.chop(1);
        if (slashed.startsWith(root + QLatin1Char('/')))
            slashed = slashed.mid(root.size() + 1);
    }
    const QString normalized = normalizePath(slashed);
    // A bare file name that names exactly one open tab is that tab.
    if (!normalized.contains(QLatin1Char('/'))) {
        QStringList matches;
        for (const QString &open : m_openFilePaths) {
            if (open.section(QLatin1Char('/'), -1) == normalized)
                matches << open;
        }
        if (matches.size() == 1)
            return matches.first();
    }
    return normalized;
}

void ControllerIdeSession::openFile(const QString &path)
{
    const QString key = normalizePath(path);
    if (key.isEmpty())
        return;
    if (m_assistant)
        spawn(prepareFileForEditor(key), QStringLiteral("ControllerIdeSession.openFile"));
    m_openRequests.append(OpenRequest{key, std::nullopt, std::nullopt});
    if (!m_openFilePaths.contains(key))
        m_openFilePaths.append(key);
    m_activeFilePath = key;
    notifyListeners();
}

void ControllerIdeSession::openFileAtLine(const QString &path, int line, int column)
{
    const QString key = normalizePath(path);
    if (key.isEmpty())
        return;
    m_openRequests.append(OpenRequest{key, std::clamp(line, 1, kMaxRevealPosition),
                                      std::clamp(column, 1, kMaxRevealPosition)});
    if (!m_openFilePaths.contains(key))
        m_openFilePaths.append(key);
    m_activeFilePath = key;
    notifyListeners();
}

void ControllerIdeSession::openDiffReview(const QString &path)
{
    const QString key = normalizePath(path);
    if (key.isEmpty())
        return;
    m_openDiffReviews.insert(key);
    openFile(key);
}

bool ControllerIdeSession::isDiffReviewOpen(const QString &path) const
{
    return m_openDiffReviews.contains(normalizePath(path));
}

void ControllerIdeSession::clearDiffReview(const QString &path)
{
    if (m_openDiffReviews.remove(normalizePath(path)))
        notifyListeners();
}

void ControllerIdeSession::seedOpenFileContent(const QString &text, const QString &path)
{
    const QString key = normalizePath(path);
    if (text.isEmpty() || key.isEmpty())
        return;
    m_openFileSeeds.insert(key, text);
    ++m_seedRevision;
    notifyListeners();
}

std::optional<QString> ControllerIdeSession::openFileContentSeedForPath(const QString &path) const
{
    const auto it = m_openFileSeeds.constFind(normalizePath(path));
    return it == m_openFileSeeds.cend() ? std::nullopt : std::optional<QString>(*it);
}

void ControllerIdeSession::clearOpenFileContentSeed(const QString &path)
{
    if (m_openFileSeeds.remove(normalizePath(path)) > 0)
        notifyListeners();
}

std::optional<QString> ControllerIdeSession::syncedCleanContentForPath(const QString &path) const
{
    const auto it = m_syncedCleanContent.constFind(normalizePath(path));
    return it == m_syncedCleanContent.cend() ? std::nullopt : std::optional<QString>(*it);
}

void ControllerIdeSession::setSyncedCleanContent(const QString &path, const QString &text)
{
    const QString key = normalizePath(path);
    if (!key.isEmpty())
        m_syncedCleanContent.insert(key, text);
}

std::optional<QString> ControllerIdeSession::editedContentForPath(const QString &path) const
{
    const auto it = m_editedContent.constFind(normalizePath(path));
    return it == m_editedContent.cend() ? std::nullopt : std::optional<QString>(*it);
}

void ControllerIdeSession::setEditedContent(const QString &path, const QString &text)
{
    const QString key = normalizePath(path);
    if (key.isEmpty())
        return;
    m_editedContent.insert(key, text);
    notifyListeners();
}

void ControllerIdeSession::clearPendingDiskSave(const QString &path)
{
    if (m_editedContent.remove(normalizePath(path)) > 0)
        notifyListeners();
}

void ControllerIdeSession::revealPathInExplorer(const QString &path)
{
    const QString key = normalizePath(resolveEditorRelativePath(path));
    bool changed = false;
    qsizetype slash = key.indexOf(QLatin1Char('/'));
    while (slash > 0) {
        if (!m_expandedExplorerFolders.contains(key.left(slash))) {
            m_expandedExplorerFolders.insert(key.left(slash));
            changed = true;
        }
        slash = key.indexOf(QLatin1Char('/'), slash + 1);
    }
    if (changed)
        notifyListeners();
}

} // namespace orvane
