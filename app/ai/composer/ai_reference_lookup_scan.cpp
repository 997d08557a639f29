// The disk scans of the reference lookup: candidate files, declared
// dependencies and the lines that show what a repository really contains.
#include "app/ai/composer/ai_reference_lookup_helper.h"

#include "app/ai/markup/ai_protected_paths_helper.h"
#include "app/ai/markup/ai_security_rules.h"
#include "app/ai/model/ai_text_pattern.h"
#include "app/core/utf8_text_file.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace orvane {

namespace {

QString referenceRelativePath(const QString &path, const QString &root)
{
    QString p = path;
    QString r = root;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    r.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString prefix = r + QLatin1Char('/');
    return p.startsWith(prefix) ? p.mid(prefix.size()) : p;
}

QString referenceHit(const QString &relativePath, const std::optional<QString> &line)
{
    return line ? relativePath + QStringLiteral(" — ") + *line : relativePath;
}

const AiTextPattern &referenceIntegrationDepHint()
{
    static const AiTextPattern pattern(
        QStringLiteral("facebook|meta|analytics|events|tracking|ads|amplitude|mixpanel|sentry|stripe|telnyx|whatsapp|"
                       "onesignal|revenuecat|purchases"),
        AiTextPattern::CaseInsensitive);
    return pattern;
}

bool referenceSkipsWalkPath(const QString &lowerRelativeWithSlashes)
{
    static const char *const skipped[] = {"/.git/", "/build/", "/.dart_tool/", "/node_modules/"};
    for (const char *segment : skipped) {
        if (lowerRelativeWithSlashes.contains(QLatin1String(segment)))
            return true;
    }
    return false;
}

// Depth-first, entries of each folder by name, links counted but never
// followed; returns false once the budget is used up.
bool referenceWalkFolder(const QString &walkRoot, const QString &folder, int &budget,
                         const std::function<void(const QString &)> &offer)
{
    const QDir dir(folder);
    const auto entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        if (budget <= 0)
            return false;
        const QString relative = QLatin1Char('/') + referenceRelativePath(entry.filePath(), walkRoot).toLower();
        if (referenceSkipsWalkPath(relative))
            continue;
        --budget;
        if (entry.isSymLink())
            continue;
        if (entry.isFile()) {
            offer(entry.filePath());
        } else if (entry.isDir()) {
            if (referenceSkipsWalkPath(relative + QLatin1Char('/')))
                continue;
            if (!referenceWalkFolder(walkRoot, entry.filePath(), budget, offer))
                return false;
        }
    }
    return budget > 0;
}

} // namespace

void AiReferenceLookupHelper::_walkLimited(const QString &folder, int budget,
                                           const std::function<void(const QString &)> &offer)
{
    int left = budget;
    referenceWalkFolder(folder, folder, left, offer);
}

QStringList AiReferenceLookupHelper::_candidateFiles(int maxFiles, int budget, const QString &root)
{
    static const QStringList extensions{".dart", ".yaml", ".yml", ".xml", ".plist", ".json",
                                        ".kt",   ".swift", ".gradle", ".md"};
    QStringList files;
    const auto filter = [&](const QString &path) {
        if (files.size() >= maxFiles)
            return;
        // Credential files and skill material never reach the prompt or the
        // chat, whichever repository they sit in.
        if (AiProtectedPathsHelper::isSkillMaterialOrCredential(referenceRelativePath(path, root)))
            return;
        const QString lower = path.toLower();
        for (const QString &extension : extensions) {
            if (lower.endsWith(extension)) {
                files << path;
                return;
            }
        }
    };
    static const QStringList topLevel{"pubspec.yaml", "package.json", "lib", "android", "ios", "macos", "functions"};
    for (const QString &name : topLevel) {
        if (files.size() >= maxFiles)
            return files;
        const QString path = root + QLatin1Char('/') + name;
        const QFileInfo info(path);
        if (info.isFile())
            filter(path);
        else if (info.isDir() && !info.isSymLink())
            _walkLimited(path, budget, filter);
    }
    for (const QString &name : {QStringLiteral("lib/utils/helper"), QStringLiteral("lib/widgets")}) {
        if (files.size() >= maxFiles)
            return files;
        const QString path = root + QLatin1Char('/') + name;
        const QFileInfo info(path);
        if (info.isDir() && !info.isSymLink())
            _walkLimited(path, budget / 2, filter);
    }
    return files;
}

QStringList AiReferenceLookupHelper::_readDependencyNames(const QString &root)
{
    QStringList names;
    const QString pubspecPath = root + QStringLiteral("/pubspec.yaml");
    if (QFileInfo(pubspecPath).isFile()) {
        if (const auto text = readUtf8TextFile(pubspecPath)) {
            static const QRegularExpression opener(QStringLiteral("^(dependencies|dev_dependencies)\\s*:"));
            static const QRegularExpression entry(QStringLiteral("^\\s{2}([a-zA-Z0-9_]+)\\s*:"));
            bool inSection = false;
            for (QString line : text->split(QLatin1Char('\n'))) {
                const qsizetype hash = line.indexOf(QLatin1Char('#'));
                if (hash >= 0)
                    line.truncate(hash);
                if (opener.match(line).hasMatch()) {
                    inSection = true;
                    continue;
                }
                if (!inSection)
                    continue;
                if (!line.isEmpty() && (line.front().isLetter() || line.front() == QLatin1Char('_'))) {
                    inSection = false;
                    continue;
                }
                const auto m = entry.match(line);
                if (m.hasMatch())
                    names << m.captured(1);
            }
        }
    }
    const QString packagePath = root + QStringLiteral("/package.json");
    if (QFileInfo(packagePath).isFile()) {
        if (const auto text = readUtf8TextFile(packagePath)) {
            static const QRegularExpression pair(QStringLiteral("\"([^\"]*)\"[ \\t]*:[ \\t]*\"[^\"]*\""));
            static const QStringList skipped{"name", "version", "description", "private", "type", "main", "scripts"};
            auto it = pair.globalMatch(*text);
            while (it.hasNext()) {
                const QString key = it.next().captured(1);
                if (skipped.contains(key) || key.startsWith(QLatin1String("//")))
                    continue;
                if (!key.contains(QLatin1Char('/'))) {
                    const QChar first = key.isEmpty() ? QChar() : key.front();
                    const bool allowed = (first >= QLatin1Char('a') && first <= QLatin1Char('z')) ||
                                         (first >= QLatin1Char('0') && first <= QLatin1Char('9')) ||
                                         first == QLatin1Char('@');
                    if (!allowed)
                        continue;
                }
                if (key.contains(QLatin1Char('@')) || key.contains(QLatin1Char('-')) || key.contains(QLatin1Char('/')))
                    names << key;
            }
        }
    }
    return names;
}

std::optional<QString> AiReferenceLookupHelper::_firstMatchingLine(const QString &text, const QString &term)
{
    const QString lowerTerm = term.toLower();
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (!line.toLower().contains(lowerTerm) || line.trimmed().isEmpty())
            continue;
        QString shown = line.trimmed();
        if (shown.size() > 120)
            shown = shown.left(117) + QStringLiteral("...");
        return AiSecurityRules::redactSecrets(shown);
    }
    return std::nullopt;
}

int AiReferenceLookupHelper::_editDistance(const QString &a, const QString &b)
{
    if (a == b)
        return 0;
    if (a.isEmpty())
        return int(b.size());
    if (b.isEmpty())
        return int(a.size());
    if (qAbs(a.size() - b.size()) > 1)
        return 2;
    QList<int> previous(b.size() + 1);
    QList<int> current(b.size() + 1);
    for (qsizetype j = 0; j <= b.size(); ++j)
        previous[j] = int(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        current[0] = int(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
            current[j] = qMin(qMin(current[j - 1] + 1, previous[j] + 1), previous[j - 1] + cost);
        }
        std::swap(previous, current);
    }
    return previous[b.size()];
}

QString AiReferenceLookupHelper::_primaryToken(const QString &dependency)
{
    QString lower = dependency.toLower();
    lower.replace(QLatin1Char('@'), QLatin1Char(' ')).replace(QLatin1Char('/'), QLatin1Char(' '));
    static const QRegularExpression separators(QStringLiteral("[^a-z0-9]+"));
    for (const QString &piece : lower.split(separators, Qt::SkipEmptyParts)) {
        if (piece.size() >= 3)
            return piece;
    }
    return dependency.toLower();
}

AiReferenceRepoFindings AiReferenceLookupHelper::_scanRepo(const QString &repoName, const QString &root,
                                                           const QStringList &terms)
{
    const QStringList dependencies = _readDependencyNames(root);
    QStringList hits;
    for (const QString &term : terms) {
        for (const QString &dependency : dependencies) {
            if (dependency.toLower().contains(term) && !hits.contains(dependency))
                hits << dependency;
        }
    }
    QStringList alternatives;
    for (const QString &dependency : dependencies) {
        if (referenceIntegrationDepHint().isMatch(dependency) && !hits.contains(dependency) &&
            !alternatives.contains(dependency))
            alternatives << dependency;
        const QString token = _primaryToken(dependency);
        for (const QString &term : terms) {
            if (term.size() >= 3 && _editDistance(term, token) <= 1 && !hits.contains(dependency) &&
                !alternatives.contains(dependency))
                alternatives << dependency;
        }
    }
    QStringList fileHits;
    QStringList missing;
    if (!terms.isEmpty()) {
        QStringList open = terms;
        for (const QString &file : _candidateFiles(8, 40, root)) {
            if (open.isEmpty())
                break;
            const auto text = readUtf8TextFile(file);
            if (!text)
                continue;
            const QString kept = text->left(3600);
            const QString lower = kept.toLower();
            for (const QString &term : terms) {
                if (!open.contains(term) || !lower.contains(term))
                    continue;
                open.removeAll(term);
                fileHits << referenceHit(referenceRelativePath(file, root), _firstMatchingLine(kept, term));
            }
        }
        for (const QString &term : open) {
            bool inHit = false;
            for (const QString &hit : hits)
                inHit = inHit || hit.contains(term, Qt::CaseInsensitive);
            if (!inHit)
                missing << term;
        }
    }
    for (const QString &hit : hits)
        alternatives.removeAll(hit);
    return AiReferenceRepoFindings{repoName, fileHits.mid(0, 12), hits, alternatives.mid(0, 6), missing};
}

QStringList AiReferenceLookupHelper::_scanLocalAnchors(const QStringList &excludedRoots, const QString &projectRoot,
                                                       const QStringList &terms)
{
    QStringList anchors;
    for (const QString &file : _candidateFiles(40, 80, projectRoot)) {
        if (anchors.size() >= 8)
            break;
        bool excluded = false;
        for (const QString &folder : excludedRoots) {
            QString f = folder;
            while (f.size() > 1 && (f.endsWith(QLatin1Char('/')) || f.endsWith(QLatin1Char('\\'))))
                f.chop(1);
            excluded = excluded || file == f || file.startsWith(f + QLatin1Char('/'));
        }
        if (excluded)
            continue;
        const auto text = readUtf8TextFile(file);
        if (!text)
            continue;
        const QString kept = text->left(8000);
        const QString lower = kept.toLower();
        for (const QString &term : terms) {
            if (lower.contains(term)) {
                anchors << referenceHit(referenceRelativePath(file, projectRoot), _firstMatchingLine(kept, term));
                break;
            }
        }
    }
    return anchors;
}

} // namespace orvane
