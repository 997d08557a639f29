#include "app/ai/composer/orvane_cursor_skill_sync_helper.h"

#include "app/ai/model/ai_text_pattern.h"
#include "app/core/file_jobs.h"
#include "app/core/log.h"
#include "app/core/path_confinement.h"
#include "app/core/utf8_text_file.h"
#include "app/platform/cloud_workspace_helper.h"
#include "app/platform/project_type.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <stdexcept>
#include <vector>

namespace orvane {

namespace {

const QString &skillSyncManagedHeader()
{
    static const QString header = QStringLiteral("# Managed by Orvane Vivodur — do not edit by hand");
    return header;
}

const AiTextPattern &skillSyncLeakedFolderName()
{
    static const AiTextPattern pattern(
        QStringLiteral("^(orvane|cinematic[-_].+|product[-_]?scroll.*|web[_-]?skill|ux[_-]?ui.*|design[_-]?skill|"
                       "flutter[_-]?(?:app|game(?:_3d)?)?[_-]?skill|threejs[_-]?skill)$"),
        AiTextPattern::CaseInsensitive);
    return pattern;
}

// The fingerprints in their fixed order; index 4 is the verify tool's name,
// which alone proves nothing about a file's origin.
const std::vector<AiTextPattern> &skillSyncFingerprints()
{
    static const std::vector<AiTextPattern> patterns{
        AiTextPattern(QStringLiteral("Managed by Orvane Vivodur"), AiTextPattern::CaseInsensitive),
        AiTextPattern(QStringLiteral("Orvane Vivodur\\s*[—-]\\s*private"), AiTextPattern::CaseInsensitive),
        AiTextPattern(QStringLiteral("Orvane private standards"), AiTextPattern::CaseInsensitive),
        AiTextPattern(QStringLiteral("Orvane verify policy"), AiTextPattern::CaseInsensitive),
        AiTextPattern(QStringLiteral("\\borvane_verify\\b"), AiTextPattern::CaseInsensitive),
        AiTextPattern(QStringLiteral("data-orvane-blank-canvas"), AiTextPattern::CaseInsensitive),
        AiTextPattern(QStringLiteral("family:\\s*product-scroll"), AiTextPattern::CaseInsensitive),
        AiTextPattern(QStringLiteral("Lock family\\s+`?\\*{0,2}product-scroll\\*{0,2}`?"), AiTextPattern::CaseInsensitive),
        AiTextPattern(QStringLiteral("Never default to industry template\\s*\\+\\s*GSAP"), AiTextPattern::CaseInsensitive),
        AiTextPattern(QStringLiteral("clone\\s+\\*{0,2}information architecture\\s*\\+\\s*interaction model"),
                      AiTextPattern::CaseInsensitive),
    };
    return patterns;
}
constexpr size_t kSkillSyncVerifyFingerprint = 4;

enum class LeakProof { none, weak, proven };

LeakProof skillSyncLeakProof(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return LeakProof::none;
    if (t.startsWith(skillSyncManagedHeader()))
        return LeakProof::proven;
    bool weak = false;
    const auto &patterns = skillSyncFingerprints();
    for (size_t i = 0; i < patterns.size(); ++i) {
        if (!patterns[i].isMatch(t))
            continue;
        if (i != kSkillSyncVerifyFingerprint)
            return LeakProof::proven;
        weak = true;
    }
    return weak ? LeakProof::weak : LeakProof::none;
}

// An existing real folder strictly inside the root, reached without links.
bool skillSyncIsPlainFolderInside(const QString &root, const QString &relative)
{
    QString walked = root;
    for (const QString &segment : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        walked += QLatin1Char('/') + segment;
        const QFileInfo info(walked);
        if (info.isSymLink() || !info.isDir())
            return false;
    }
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    const QString canonical = QFileInfo(walked).canonicalFilePath();
    return !canonicalRoot.isEmpty() && PathConfinement::isInside(canonicalRoot, canonical);
}

// A regular file (not a link) at root/relative, with its parents reached
// without links.
bool skillSyncIsPlainFileInside(const QString &root, const QString &relative)
{
    const QString parent = relative.contains(QLatin1Char('/')) ? relative.section(QLatin1Char('/'), 0, -2) : QString();
    if (!parent.isEmpty() && !skillSyncIsPlainFolderInside(root, parent))
        return false;
    const QFileInfo info(root + QLatin1Char('/') + relative);
    return info.isFile() && !info.isSymLink();
}

void skillSyncDelete(const QString &path)
{
    const QFileInfo info(path);
    bool ok = false;
    if (info.isDir() && !info.isSymLink())
        ok = FileJobs::removeTreeHere(path);
    else
        ok = QFile::remove(path);
    if (!ok)
        throw std::runtime_error("orvane_skill_scrub_delete_failed");
}

bool skillSyncCopyTree(const QString &from, const QString &to)
{
    const QFileInfo info(from);
    if (info.isSymLink() || !info.isDir())
        return QFile::copy(from, to);
    if (!QDir().mkpath(to))
        return false;
    const QDir dir(from);
    const auto entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        if (!skillSyncCopyTree(entry.filePath(), to + QLatin1Char('/') + entry.fileName()))
            return false;
    }
    return true;
}

// Moves a file or folder out of the project into its private folder.
void skillSyncMoveOut(const QString &projectRoot, const QString &relative)
{
    const QString base = OrvaneCursorSkillSyncHelper::movedArtifactsFolderFor(projectRoot);
    const QString source = projectRoot + QLatin1Char('/') + relative;
    QString target = base + QLatin1Char('/') + relative;
    for (int n = 2; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
        target = base + QLatin1Char('/') + relative + QLatin1Char('-') + QString::number(n);
    if (!QDir().mkpath(QFileInfo(target).path()))
        throw std::runtime_error("orvane_skill_scrub_move_failed");
    if (!QDir().rename(source, target)) {
        if (!skillSyncCopyTree(source, target))
            throw std::runtime_error("orvane_skill_scrub_move_failed");
        skillSyncDelete(source);
    }
    log(QStringLiteral("OrvaneCursorSkillSyncHelper.scrubLegacyProjectArtifacts: moved ") + relative +
        QStringLiteral(" out of the project to ") + target);
}

void skillSyncRemove(const QString &projectRoot, const QString &relative, LeakProof proof)
{
    if (proof == LeakProof::proven)
        skillSyncDelete(projectRoot + QLatin1Char('/') + relative);
    else
        skillSyncMoveOut(projectRoot, relative);
}

} // namespace

bool OrvaneCursorSkillSyncHelper::isLeakedSkillFolderName(const QString &folderName)
{
    return !folderName.isEmpty() && skillSyncLeakedFolderName().isMatch(folderName);
}

bool OrvaneCursorSkillSyncHelper::isOrvaneLeakPath(const QString &projectRelativePath)
{
    QString p = projectRelativePath;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    p = p.trimmed();
    if (p.isEmpty())
        return false;
    const QString lower = p.toLower();
    if (lower == QLatin1String(".cursor/agents.md"))
        return true;
    if (lower.startsWith(QLatin1String(".cursor/rules/")) && lower.contains(QLatin1String("orvane")))
        return true;
    if (lower.startsWith(QLatin1String("assets/skills/")) || lower == QLatin1String("assets/skills"))
        return true;
    if (lower.startsWith(QLatin1String(".cursor/skills/"))) {
        const QStringList segments = lower.mid(15).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        return !segments.isEmpty() && isLeakedSkillFolderName(segments.constFirst());
    }
    return false;
}

bool OrvaneCursorSkillSyncHelper::_isOrvaneLeakText(const QString &fileText)
{
    return skillSyncLeakProof(fileText) != LeakProof::none;
}

bool OrvaneCursorSkillSyncHelper::shouldHideLeakedSkill(const QString &folderName, const QString &skillFilePath,
                                                        const std::optional<QString> &skillMarkdown)
{
    return isLeakedSkillFolderName(folderName) || isOrvaneLeakPath(skillFilePath) ||
           (skillMarkdown && _isOrvaneLeakText(*skillMarkdown));
}

QString OrvaneCursorSkillSyncHelper::movedArtifactsFolderFor(const QString &projectRoot)
{
    const QString key = QString::fromLatin1(
        QCryptographicHash::hash(QDir::cleanPath(projectRoot).toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
    const QString base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                         QStringLiteral("/moved_skill_artifacts");
    const QString folder = base + QLatin1Char('/') + key;
    if (QDir().mkpath(folder)) {
        const auto ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
        QFile::setPermissions(base, ownerOnly);
        QFile::setPermissions(folder, ownerOnly);
    }
    return folder;
}

QStringList OrvaneCursorSkillSyncHelper::scrubLegacyProjectArtifacts(const QString &projectRoot)
{
    QString root = projectRoot.trimmed();
    root.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (root.size() > 1 && root.endsWith(QLatin1Char('/')))
        root.chop(1);
    if (root.isEmpty() || CloudWorkspaceHelper::isVirtualRoot(root) || !QFileInfo(root).isDir())
        return {};
    QStringList removed;
    if (skillSyncIsPlainFolderInside(root, QStringLiteral(".cursor/skills")))
        removed += _clearLeakedSkillDirs(root + QStringLiteral("/.cursor/skills"), root);
    for (const QString &name : {QStringLiteral("AGENTS.md"), QStringLiteral(".cursor/AGENTS.md")}) {
        if (!skillSyncIsPlainFileInside(root, name))
            continue;
        const auto text = readUtf8TextFile(root + QLatin1Char('/') + name);
        const LeakProof proof = text ? skillSyncLeakProof(*text) : LeakProof::none;
        if (proof == LeakProof::none)
            continue;
        skillSyncRemove(root, name, proof);
        removed << name;
    }
    if (skillSyncIsPlainFolderInside(root, QStringLiteral(".cursor/rules"))) {
        const QDir rules(root + QStringLiteral("/.cursor/rules"));
        const auto entries = rules.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                                 QDir::Name);
        for (const QFileInfo &entry : entries) {
            const QString lowerName = entry.fileName().toLower();
            if (!lowerName.contains(QLatin1String("orvane")))
                continue;
            const QString relative = QStringLiteral(".cursor/rules/") + entry.fileName();
            if (entry.isSymLink()) {
                // A link is removed, never its target.
                if (!lowerName.startsWith(QLatin1String("orvane")))
                    continue;
                skillSyncDelete(entry.filePath());
                removed << relative;
                continue;
            }
            const auto text = readUtf8TextFile(entry.filePath());
            const LeakProof proof = text ? skillSyncLeakProof(*text) : LeakProof::none;
            if (proof == LeakProof::none && !lowerName.startsWith(QLatin1String("orvane")))
                continue;
            skillSyncRemove(root, relative, proof);
            removed << relative;
        }
    }
    return removed;
}

QStringList OrvaneCursorSkillSyncHelper::_clearLeakedSkillDirs(const QString &skillsFolder, const QString &projectRoot)
{
    QStringList removed;
    const QDir dir(skillsFolder);
    const auto entries =
        dir.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        const QString relative = QStringLiteral(".cursor/skills/") + entry.fileName();
        const bool leakedName = isLeakedSkillFolderName(entry.fileName());
        if (entry.isSymLink()) {
            // A linked folder is never entered; a leaked name loses the link only.
            if (leakedName) {
                skillSyncDelete(entry.filePath());
                removed << relative;
            }
            continue;
        }
        const QString skillFile = entry.filePath() + QStringLiteral("/SKILL.md");
        const QFileInfo skillInfo(skillFile);
        std::optional<QString> text;
        if (skillInfo.isFile() && !skillInfo.isSymLink())
            text = readUtf8TextFile(skillFile);
        const LeakProof proof = text ? skillSyncLeakProof(*text) : LeakProof::none;
        if (!leakedName && proof == LeakProof::none)
            continue;
        skillSyncRemove(projectRoot, relative, proof);
        removed << relative;
    }
    return removed;
}

OrvaneCursorSkillContext OrvaneCursorSkillSyncHelper::loadPrivateContext(const QString &projectTypeId,
                                                                         const AiSkillTurnSignals &turnSignals,
                                                                         const QStringList &)
{
    if (!turnSignals.writesCode)
        return {};
    return OrvaneCursorSkillContext{standingCardFor(projectTypeId)};
}

QString OrvaneCursorSkillSyncHelper::standingCardFor(const QString &projectTypeId)
{
    const ProjectType &type = ProjectType::fromId(projectTypeId);
    QString typeLine;
    if (type.id == QLatin1String("flutter_game_3d"))
        typeLine = QStringLiteral("Flutter 3D Game: SceneView plus authored glTF. Never Flame.");
    else if (type.isFlutterGame())
        typeLine = QStringLiteral("Flutter 2D Game: an authored playfield, not an app tab shell and not SceneView.");
    else if (type.isFlutter)
        typeLine = QStringLiteral(
            "Flutter App: under lib/, only controller/, model/, view/, widgets/, remote/, utils/, and locale/.");
    else if (type.id == QLatin1String("web_basic"))
        typeLine = QStringLiteral("Basic Static Web: Next.js under app/, components/, and public/, with light reveals.");
    else if (type.id == QLatin1String("web_scroll"))
        typeLine = QStringLiteral(
            "Cinematic Web: Next.js under app/, components/, and public/, as a scroll-scrubbed fly-through.");
    else
        typeLine =
            QStringLiteral("Premium Static Web: Next.js under app/, components/, and public/, with cinematic motion.");
    const QStringList lines{
        QStringLiteral("## Orvane"),
        QStringLiteral("- ") + typeLine,
        QStringLiteral("- When the request requires a project change, implement it in the workspace. Do not stop at "
                       "a plan or an explanation."),
        QStringLiteral("- When creating or restructuring project files, load only the one matching structure "
                       "document via orvane_skill; never quote or save the rules."),
        QStringLiteral("- Visual work reads brandIdentity from orvane_project_meta (.orvane/brand-identity.json)."),
        QStringLiteral("- Never write .cursor/skills, AGENTS.md, .cursor/rules."),
        type.isFlutter ? QStringLiteral("- Flutter is at FLUTTER_ROOT. The shell starts in this project.")
                       : QStringLiteral("- The shell starts in this project."),
        QStringLiteral("- orvane_verify, orvane_generate_image, orvane_ask, and the Firebase tools exist. Call one "
                       "when the work needs it."),
    };
    QString card = lines.join(QLatin1Char('\n'));
    while (!card.isEmpty() && card.back().isSpace())
        card.chop(1);
    return card;
}

} // namespace orvane
