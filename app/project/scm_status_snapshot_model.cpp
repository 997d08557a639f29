/*
 * Turns the text of git's short status into a branch name and a list of changed paths.
 * parseStatusOutput takes the branch from the "##" header and hands the other lines to
 * parsePorcelainLine, which reads the two status letters and cleans the path. Lines that give no
 * entry are dropped.
 */
#include "app/project/scm_status_snapshot_model.h"

#include <QStringList>

namespace orvane {

namespace {

// Only the end is trimmed because a leading space is a status column: in " M a.txt" it says that
// the index is unchanged.
QString scmTrimEnd(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    return text.left(end);
}

ScmFileStatus scmStatusFromLetter(QChar letter)
{
    switch (letter.unicode()) {
    case 'M':
        return ScmFileStatus::modified;
    case 'A':
        return ScmFileStatus::added;
    case 'D':
        return ScmFileStatus::deleted;
    case 'R':
        return ScmFileStatus::renamed;
    case 'C':
        return ScmFileStatus::copied;
    case '?':
        return ScmFileStatus::untracked;
    case '!':
        return ScmFileStatus::ignored;
    case 'U':
        return ScmFileStatus::conflict;
    default:
        return ScmFileStatus::unchanged;
    }
}

} // namespace

QString toString(ScmFileStatus status)
{
    // Indexed by the enum's value, so the names must keep the order of ScmFileStatus.
    static const char *const names[] = {"unchanged", "modified", "added", "deleted", "renamed",
                                        "copied", "untracked", "ignored", "conflict"};
    return QStringLiteral("ScmFileStatus.") + QLatin1String(names[int(status)]);
}

QString ScmStatusEntryModel::normalizePorcelainPath(const QString &path)
{
    QString text = path.trimmed();
    // In "old.txt -> new.txt" the arrow is at 7, so the new path starts at 11. This runs before
    // the quotes are dropped, since each side may have its own.
    const qsizetype arrow = text.lastIndexOf(QLatin1String(" -> "));
    if (arrow >= 0)
        text = text.mid(arrow + 4).trimmed();
    if (text.size() >= 2 && text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"')))
        text = text.mid(1, text.size() - 2);
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return text;
}

std::optional<ScmStatusEntryModel> ScmStatusEntryModel::parsePorcelainLine(const QString &rawLine)
{
    const QString line = scmTrimEnd(rawLine);
    if (line.isEmpty() || line.startsWith(QLatin1String("##")))
        return std::nullopt;
    if (line.startsWith(QLatin1String("?? "))) {
        return ScmStatusEntryModel{normalizePorcelainPath(line.mid(3)), ScmFileStatus::untracked,
                                   ScmFileStatus::untracked};
    }
    // Two status letters, a space and at least one character of path make four.
    if (line.size() < 4)
        return std::nullopt;
    const QString path = normalizePorcelainPath(line.mid(3));
    if (path.isEmpty())
        return std::nullopt;
    return ScmStatusEntryModel{path, scmStatusFromLetter(line.at(0)), scmStatusFromLetter(line.at(1))};
}

ScmStatusSnapshotModel ScmStatusSnapshotModel::parseStatusOutput(const QString &text)
{
    ScmStatusSnapshotModel snapshot;
    snapshot.isRepository = true;
    for (const QString &raw : text.split(QLatin1Char('\n'))) {
        const QString line = scmTrimEnd(raw);
        if (line.startsWith(QLatin1String("##"))) {
            const QString rest = line.mid(2).trimmed();
            // "## main...origin/main" gives "main"; a header without dots is taken whole.
            const qsizetype dots = rest.indexOf(QLatin1String("..."));
            snapshot.branch = dots >= 0 ? rest.left(dots).trimmed() : rest;
            continue;
        }
        if (auto entry = ScmStatusEntryModel::parsePorcelainLine(line))
            snapshot.entries.append(*entry);
    }
    return snapshot;
}

} // namespace orvane
