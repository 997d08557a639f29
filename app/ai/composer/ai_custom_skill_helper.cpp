/*
 * Keeps a project's own skills as folders under ".cursor/skills", each read from its SKILL.md.
 * Discovery gathers candidate folder names, from disk or from the cloud file list for a virtual
 * root, and load then parses the front matter, fills in fallbacks and classifies the skill as
 * structure or design. Imports run the other way: they validate the source, pick an unused folder
 * name, write the files and read the result back through load. Local loads, writes and deletes
 * first check that the skills folder is reached without links and lies inside the project. No list
 * of skills is kept between calls, so each discover builds it anew.
 */
#include "app/ai/composer/ai_custom_skill_helper.h"

#include "app/ai/composer/orvane_cursor_skill_sync_helper.h"
#include "app/ai/model/ai_text_pattern.h"
#include "app/core/app_container.h"
#include "app/core/errors.h"
#include "app/core/file_jobs.h"
#include "app/core/path_confinement.h"
#include "app/core/utf8_text_file.h"
#include "app/platform/cloud_workspace_helper.h"
#include "app/platform/project_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>

#include <algorithm>

namespace orvane {

namespace {

// Relative to the project root and without a trailing slash. The two local folder helpers below
// spell out the same segments themselves, so a change here has to be made there as well.
const QString &customSkillsFolder()
{
    static const QString folder = QStringLiteral(".cursor/skills");
    return folder;
}

// Brings a root to one spelling before paths are appended to it: "C:\proj\" becomes "C:/proj". A
// blank root comes back empty, which callers test for.
QString customSkillRoot(const QString &projectRoot)
{
    QString root = projectRoot.trimmed();
    root.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // The size test keeps a lone "/" from being chopped down to an empty root.
    while (root.size() > 1 && root.endsWith(QLatin1Char('/')))
        root.chop(1);
    return root;
}

// ".cursor/skills" under a local root when it is a real folder reached
// without links and inside the root; none otherwise.
std::optional<QString> customSkillsDir(const QString &root)
{
    QString walked = root;
    for (const char *segment : {".cursor", "skills"}) {
        walked += QLatin1Char('/') + QLatin1String(segment);
        const QFileInfo info(walked);
        // The link test is separate because isDir follows links and would accept a link to a
        // folder.
        if (info.isSymLink() || !info.isDir())
            return std::nullopt;
    }
    // Both sides are resolved, so a project root that is itself reached through a link still
    // passes. An empty canonical path means that the root does not exist.
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    if (canonicalRoot.isEmpty() || !PathConfinement::isInside(canonicalRoot, QFileInfo(walked).canonicalFilePath()))
        return std::nullopt;
    // The path is returned as walked, not in its canonical form, so it still starts with the
    // caller's root.
    return walked;
}

// Creates ".cursor/skills" when missing; refuses links and folders that lead
// out of the project.
QString customSkillsDirForWrite(const QString &root)
{
    QString walked = root;
    // Folders are made one level at a time so that ".cursor" is checked before anything is created
    // inside it; a single mkpath would go straight through a link.
    for (const char *segment : {".cursor", "skills"}) {
        walked += QLatin1Char('/') + QLatin1String(segment);
        const QFileInfo info(walked);
        // A dangling link reports exists() as false, so the link test has to come first to stop it
        // from being taken for a missing folder.
        if (info.isSymLink() || (info.exists() && !info.isDir()))
            throw OrvaneError(OrvaneError::Kind::FileSystem,
                              QStringLiteral("The project's skills folder is not a plain folder: ") + walked);
        if (!info.exists() && !QDir().mkdir(walked))
            throw OrvaneError(OrvaneError::Kind::FileSystem, QStringLiteral("Cannot create folder: ") + walked);
    }
    // The loop looks at each segment alone; this runs the confinement check on the finished path
    // before a caller writes there.
    if (!customSkillsDir(root))
        throw OrvaneError(OrvaneError::Kind::FileSystem,
                          QStringLiteral("The project's skills folder leads outside the project: ") + walked);
    return walked;
}

// Strips only an ".md" ending, in either case: "Notes.MD" gives "Notes", while "notes.txt" keeps
// its full name.
QString customSkillStem(const QFileInfo &file)
{
    QString name = file.fileName();
    if (name.endsWith(QLatin1String(".md"), Qt::CaseInsensitive))
        name.chop(3);
    return name;
}

// The label of a picked file: its stem, or its folder's name for "SKILL.md".
QString customSkillFileLabel(const QFileInfo &file)
{
    const QString stem = customSkillStem(file);
    const QString parent = file.absoluteDir().dirName();
    // A skill file directly at a file system root has no parent name, so its own stem is used
    // there.
    if (stem.compare(QLatin1String("skill"), Qt::CaseInsensitive) == 0 && !parent.isEmpty())
        return parent;
    return stem;
}

// Empty parts are skipped so that a trailing separator does no harm: "C:\skills\foo\" gives "foo".
// A path made up of separators alone gives an empty string, which slugFromName later turns into
// its default.
QString customSkillLastSegment(const QString &path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QStringList parts = p.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return parts.isEmpty() ? QString() : parts.constLast();
}

// The folder name of an import: never one of the built-in skill names, which
// the leak scrub would remove.
QString customSkillImportFolderName(const QString &nameSource, const QString &root)
{
    // The prefix is added before the uniqueness search, so the name tested against existing
    // entries is the one finally used. A slug with "custom-" in front still fits the folder name
    // pattern.
    QString slug = AiCustomSkillHelper::slugFromName(nameSource);
    if (OrvaneCursorSkillSyncHelper::isLeakedSkillFolderName(slug))
        slug = QStringLiteral("custom-") + slug;
    return AiCustomSkillHelper::_uniqueFolderName(slug, root);
}

// QSaveFile writes to a temporary file and puts it in place on commit, so a failed or short write
// leaves no partial file under the final name.
void customSkillWriteFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw OrvaneError(OrvaneError::Kind::FileSystem, QStringLiteral("Cannot write file: ") + path);
}

// QFile::copy does not overwrite, so a target that already exists also ends up in this exception.
void customSkillCopyFile(const QString &from, const QString &to)
{
    if (!QFile::copy(from, to))
        throw OrvaneError(OrvaneError::Kind::FileSystem, QStringLiteral("Cannot copy file: ") + from);
}

AiCustomSkillImportResult customSkillFailure(const QString &message)
{
    return AiCustomSkillImportResult{std::nullopt, message};
}

// An import counts as successful only if load accepts what was just written, including its check
// for content that must stay hidden.
AiCustomSkillImportResult customSkillLoaded(const QString &folder, const QString &root)
{
    if (!AiCustomSkillHelper::load(folder, root))
        return customSkillFailure(QStringLiteral("Imported skill could not be loaded. Check SKILL.md format."));
    return AiCustomSkillImportResult{folder, std::nullopt};
}

} // namespace

QString AiCustomSkillHelper::toSkillId(const QString &folderName)
{
    return QStringLiteral("user:") + folderName;
}

QString AiCustomSkillHelper::storageKeyForProject(const QString &projectId)
{
    return QStringLiteral("ai_project_skill_settings_") + projectId;
}

// The pattern lets through no slash, dot or leading hyphen, so a name that passes can be appended
// to the skills folder without climbing out of it. Capitals fail too, so a folder "My-Skill" is
// not listed.
bool AiCustomSkillHelper::_isValidFolderName(const QString &name)
{
    static const QRegularExpression valid(QStringLiteral("^[a-z0-9][a-z0-9-]*$"));
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") && valid.match(name).hasMatch();
}

// Splits optional front matter from the instructions. In "---\nname: A\n---\nHi" the closing
// marker is found at index 11, so the front is "name: A" and the body, taken from index 15 without
// its first newline, is "Hi".
AiParsedSkillMarkdown AiCustomSkillHelper::_parseSkillMarkdown(const QString &text)
{
    AiParsedSkillMarkdown parsed;
    qsizetype lead = 0;
    while (lead < text.size() && text.at(lead).isSpace())
        ++lead;
    const QString t = text.mid(lead);
    // The search starts at 3, right after the opening dashes, so an empty block "---\n---" is
    // closed correctly.
    const qsizetype close = t.startsWith(QLatin1String("---")) ? t.indexOf(QLatin1String("\n---"), 3) : -1;
    // Without an opening or a closing marker the whole text is the body, so an unfinished block is
    // kept as instructions rather than lost.
    if (close < 0) {
        parsed.body = text;
        return parsed;
    }
    const QString front = t.mid(3, close - 3).trimmed();
    QString body = t.mid(close + 4);
    if (body.startsWith(QLatin1Char('\n')))
        body.remove(0, 1);
    parsed.body = body;
    for (const QString &line : front.split(QLatin1Char('\n'))) {
        // Only the first colon splits the line, so "description: Use when: testing" keeps "Use
        // when: testing" as its value. Lines with no colon, or starting with one, are ignored.
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon <= 0)
            continue;
        const QString key = line.left(colon).trimmed().toLower();
        const QString value = line.mid(colon + 1).trimmed();
        // An empty value leaves the field unset, so callers' value_or fallbacks apply as if the
        // key were absent.
        if (value.isEmpty())
            continue;
        // When a key is repeated the last non-empty value wins; "kind", "type" and "category" all
        // fill the same field.
        if (key == QLatin1String("name"))
            parsed.name = value;
        else if (key == QLatin1String("description"))
            parsed.description = value;
        else if (key == QLatin1String("kind") || key == QLatin1String("type") || key == QLatin1String("category"))
            parsed.kind = value;
    }
    return parsed;
}

// Display name for a skill that gives none: "api-v2--notes" becomes "Api V2 Notes". Empty parts
// from doubled hyphens are dropped.
QString AiCustomSkillHelper::_titleCaseFolder(const QString &folderName)
{
    QStringList words;
    for (const QString &part : folderName.split(QLatin1Char('-'), Qt::SkipEmptyParts))
        words << part.left(1).toUpper() + part.mid(1);
    return words.join(QLatin1Char(' '));
}

// Expects lower-case text, since the phrases are compared as written. Design phrases are tested
// first and settle the answer, so "design system folder structure" is not structure.
bool AiCustomSkillHelper::_looksLikeStructure(const QString &lowerText)
{
    static const QStringList designPhrases{"design system", "visual design", "brand identity"};
    static const QStringList structurePhrases{"structure skill",   "architecture skill",     "project structure",
                                              "folder structure",  "folder layout",          "override orvane",
                                              "replace orvane",    "away from orvane",       "change orvane structure"};
    static const AiTextPattern archWords(QStringLiteral("\\b(architecture|scaffold|mvc)\\b"));
    static const AiTextPattern archPlaces(QStringLiteral("\\b(folder|lib/|controller/|naming|standard)\\b"));
    static const AiTextPattern structureWords(QStringLiteral("\\b(structure|architecture)\\b"));
    static const AiTextPattern ruleWords(QStringLiteral("\\b(skill|guidance|rules|standard)\\b"));
    for (const QString &phrase : designPhrases) {
        if (lowerText.contains(phrase))
            return false;
    }
    for (const QString &phrase : structurePhrases) {
        if (lowerText.contains(phrase))
            return true;
    }
    // One broad word is not enough here: "mvc" alone fails, while "mvc folder" passes because both
    // patterns match.
    if (archWords.isMatch(lowerText) && archPlaces.isMatch(lowerText))
        return true;
    return structureWords.isMatch(lowerText) && ruleWords.isMatch(lowerText);
}

// Decides in order of how explicit the evidence is: a kind that parses wins, then folder name,
// name and description, then the start of the body. Design is the result when nothing points to
// structure.
AiCustomSkillKind AiCustomSkillHelper::classifyKind(const QString &body, const QString &description,
                                                    const QString &folderName, const std::optional<QString> &kindText,
                                                    const QString &name)
{
    if (const auto kind = AiCustomSkillKindX::tryParse(kindText.value_or(QString())))
        return *kind;
    if (_looksLikeStructure((folderName + QLatin1Char(' ') + name + QLatin1Char(' ') + description).toLower()))
        return AiCustomSkillKind::structure;
    // A design phrase in the name or description only fails the previous test; the body can still
    // make the skill structure. Only its first 2400 characters count, so a mention further down
    // has no effect.
    return _looksLikeStructure(body.left(2400).toLower()) ? AiCustomSkillKind::structure : AiCustomSkillKind::design;
}

// The enabled list is matched by folder name, not by display name or by the "user:" id.
bool AiCustomSkillHelper::hasEnabledStructureSkill(const QList<AiCustomSkill> &skills,
                                                   const QStringList &enabledFolderNames)
{
    for (const auto &skill : skills) {
        if (skill.kind == AiCustomSkillKind::structure && enabledFolderNames.contains(skill.folderName))
            return true;
    }
    return false;
}

// Derives folders from file paths, since the cloud list holds paths: ".cursor/skills/foo/SKILL.md"
// loses its 15-character prefix and gives "foo". Several files in one folder yield the name once.
// A file lying directly in the skills folder yields its own name, which discovery drops if it is
// no valid folder name.
QStringList AiCustomSkillHelper::_virtualSkillFolderNames()
{
    QStringList names;
    const QString prefix = customSkillsFolder() + QLatin1Char('/');
    for (const QString &path : appContainer().port<ProjectFiles>().cloudFilePaths()) {
        if (!path.startsWith(prefix))
            continue;
        const QString name = path.mid(prefix.size()).section(QLatin1Char('/'), 0, 0);
        if (!name.isEmpty() && !names.contains(name))
            names << name;
    }
    return names;
}

QList<AiCustomSkill> AiCustomSkillHelper::discover(const QString &projectRoot)
{
    const QString root = customSkillRoot(projectRoot);
    if (root.isEmpty())
        return {};
    QStringList names;
    if (CloudWorkspaceHelper::isVirtualRoot(root)) {
        names = _virtualSkillFolderNames();
    } else if (const auto dir = customSkillsDir(root)) {
        const auto entries = QDir(*dir).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
        for (const QFileInfo &entry : entries) {
            if (!entry.isSymLink())
                names << entry.fileName();
        }
    }
    QList<AiCustomSkill> skills = _skillsFromFolderNames(names, root);
    // The stable sort leaves skills with equal names in listing order, which for a local project
    // is folder name order.
    std::stable_sort(skills.begin(), skills.end(), [](const AiCustomSkill &a, const AiCustomSkill &b) {
        return a.name.toLower() < b.name.toLower();
    });
    return skills;
}

QList<AiCustomSkill> AiCustomSkillHelper::_skillsFromFolderNames(const QStringList &names, const QString &projectRoot)
{
    QList<AiCustomSkill> skills;
    for (const QString &name : names) {
        // These tests need only the name, so rejected folders are dropped before their files are
        // read.
        if (!_isValidFolderName(name) || OrvaneCursorSkillSyncHelper::isLeakedSkillFolderName(name) ||
            OrvaneCursorSkillSyncHelper::isOrvaneLeakPath(customSkillsFolder() + QLatin1Char('/') + name +
                                                           QStringLiteral("/SKILL.md")))
            continue;
        if (auto skill = load(name, projectRoot))
            skills.append(*skill);
    }
    return skills;
}

// Returns nothing for an invalid name, a blank root, a missing or blank file, a hidden skill or a
// body without instructions. It repeats the name check because callers can reach it without going
// through discover.
std::optional<AiCustomSkill> AiCustomSkillHelper::load(const QString &folderName, const QString &projectRoot)
{
    if (!_isValidFolderName(folderName))
        return std::nullopt;
    const QString root = customSkillRoot(projectRoot);
    if (root.isEmpty())
        return std::nullopt;
    const QString relative = customSkillsFolder() + QLatin1Char('/') + folderName + QStringLiteral("/SKILL.md");
    std::optional<QString> text;
    if (CloudWorkspaceHelper::isVirtualRoot(root)) {
        text = appContainer().port<ProjectFiles>().readFileSync(root, relative);
    } else if (const auto dir = customSkillsDir(root)) {
        const QFileInfo folder(*dir + QLatin1Char('/') + folderName);
        const QFileInfo file(folder.filePath() + QStringLiteral("/SKILL.md"));
        // The skill's folder and its file are each tested for links, because customSkillsDir
        // vouches only for the levels above them.
        if (!folder.isSymLink() && file.isFile() && !file.isSymLink())
            text = readUtf8TextFile(file.filePath());
    }
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    // This check needs the text as well, so it cannot be made with the name tests in
    // _skillsFromFolderNames.
    if (OrvaneCursorSkillSyncHelper::shouldHideLeakedSkill(folderName, relative, *text))
        return std::nullopt;
    const AiParsedSkillMarkdown parsed = _parseSkillMarkdown(*text);
    const QString name = parsed.name.value_or(_titleCaseFolder(folderName));
    // The fallback is also input to classifyKind, so rewording it can change a kind: its word
    // "skill" together with a folder named "architecture" is enough for structure.
    const QString description = parsed.description.value_or(QStringLiteral("Custom project skill"));
    const QString body = parsed.body.trimmed();
    if (body.isEmpty())
        return std::nullopt;
    return AiCustomSkill{folderName, toSkillId(folderName), name, description,
                         classifyKind(body, description, folderName, parsed.kind, name)};
}

// Turns free text into a name that _isValidFolderName accepts: "C++ & Rust" loses its symbols,
// leaving "c", two spaces and "rust", and ends as "c-rust".
QString AiCustomSkillHelper::slugFromName(const QString &name)
{
    static const QRegularExpression dropped(QStringLiteral("[^a-z0-9\\s_-]"));
    static const QRegularExpression spaces(QStringLiteral("[\\s_]+"));
    static const QRegularExpression hyphens(QStringLiteral("-+"));
    QString slug = name.trimmed().toLower();
    slug.remove(dropped);
    slug.replace(spaces, QStringLiteral("-"));
    slug.replace(hyphens, QStringLiteral("-"));
    // Runs of hyphens are already collapsed, so at most one is left at each end and a single
    // removal is enough.
    if (slug.startsWith(QLatin1Char('-')))
        slug.remove(0, 1);
    if (slug.endsWith(QLatin1Char('-')))
        slug.chop(1);
    // A name written entirely in letters outside a-z leaves nothing, so it gets this default;
    // _uniqueFolderName keeps several such imports apart.
    if (slug.isEmpty())
        return QStringLiteral("custom-skill");
    return slug.left(48);
}

QString AiCustomSkillHelper::_uniqueFolderName(const QString &name, const QString &projectRoot)
{
    const QString base = _isValidFolderName(name) ? name : slugFromName(name);
    const QString root = customSkillRoot(projectRoot);
    // Every entry already there is taken, skill or not, so an import never
    // replaces anything.
    QSet<QString> taken;
    for (const auto &skill : discover(root))
        taken.insert(skill.folderName);
    if (!CloudWorkspaceHelper::isVirtualRoot(root) && !root.isEmpty()) {
        const QDir dir(root + QLatin1Char('/') + customSkillsFolder());
        for (const QString &entry : dir.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot))
            taken.insert(entry);
    } else {
        for (const QString &entry : _virtualSkillFolderNames())
            taken.insert(entry);
    }
    if (!taken.contains(base))
        return base;
    // Numbering starts at 2 and takes the first gap: with "foo" and "foo-2" taken the result is
    // "foo-3". The number is added after the 48-character cut, so the final name can be longer
    // than that.
    for (int n = 2;; ++n) {
        const QString candidate = base + QLatin1Char('-') + QString::number(n);
        if (!taken.contains(candidate))
            return candidate;
    }
}

AiCustomSkillImportResult AiCustomSkillHelper::importFromSource(const QString &projectRoot, const QString &sourcePath)
{
    const QFileInfo source(sourcePath);
    const QString root = customSkillRoot(projectRoot);
    // Virtual roots are turned away before the source is looked at, since the import code writes
    // through the local file system.
    if (root.isEmpty() || CloudWorkspaceHelper::isVirtualRoot(root) || sourcePath.trimmed().isEmpty())
        return customSkillFailure(QStringLiteral("Could not read the selected skill path."));
    if (source.isDir())
        return importFromFolder(projectRoot, sourcePath);
    if (source.isFile())
        return importFromFile(projectRoot, sourcePath);
    return customSkillFailure(QStringLiteral("Could not read the selected skill path."));
}

// Every check that returns a message comes before the first write, so those refusals leave the
// project unchanged. Failures to open, create, write or copy throw instead.
AiCustomSkillImportResult AiCustomSkillHelper::importFromFile(const QString &projectRoot, const QString &filePath)
{
    const QString root = customSkillRoot(projectRoot);
    const QFileInfo file(filePath);
    if (!file.isFile())
        return customSkillFailure(QStringLiteral("The selected skill file no longer exists."));
    if (root.isEmpty() || CloudWorkspaceHelper::isVirtualRoot(root))
        return customSkillFailure(QStringLiteral("Could not read the selected skill path."));
    QFile in(file.filePath());
    if (!in.open(QIODevice::ReadOnly))
        throw OrvaneError(OrvaneError::Kind::FileSystem, QStringLiteral("Cannot open file: ") + file.filePath());
    const QByteArray bytes = in.readAll();
    const QString text = QString::fromUtf8(bytes);
    if (text.trimmed().isEmpty())
        return customSkillFailure(QStringLiteral("The skill file is empty."));
    const AiParsedSkillMarkdown parsed = _parseSkillMarkdown(text);
    if (parsed.body.trimmed().isEmpty())
        return customSkillFailure(QStringLiteral("The skill file has no instructions after the frontmatter."));
    // Without a name in the front matter the label is used: "rules.md" leads to the folder
    // "rules", and "foo/SKILL.md" to "foo".
    const QString nameSource = parsed.name.value_or(customSkillFileLabel(file));
    const QString folder = customSkillImportFolderName(nameSource, root);
    const QString target = customSkillsDirForWrite(root) + QLatin1Char('/') + folder;
    // Plain mkdir fails if the folder has appeared since the name was chosen, so the import does
    // not write into someone else's folder.
    if (!QDir().mkdir(target))
        throw OrvaneError(OrvaneError::Kind::FileSystem, QStringLiteral("Cannot create folder: ") + target);
    // The original bytes are written rather than the decoded text, so the file is kept exactly.
    // The name is fixed because load looks for "SKILL.md" whatever the picked file was called.
    customSkillWriteFile(target + QStringLiteral("/SKILL.md"), bytes);
    // The files beside a picked SKILL.md belong to that skill; beside any
    // other file they are just whatever else sits in that folder.
    if (file.fileName().compare(QLatin1String("SKILL.md"), Qt::CaseInsensitive) == 0) {
        const auto siblings = file.absoluteDir().entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
        for (const QFileInfo &sibling : siblings) {
            // The picked file is skipped because it has just been written. Subfolders are not in
            // the listing, so only importFromFolder brings them along.
            if (sibling.fileName() == file.fileName() || sibling.fileName().startsWith(QLatin1Char('.')) ||
                sibling.isSymLink())
                continue;
            customSkillCopyFile(sibling.filePath(), target + QLatin1Char('/') + sibling.fileName());
        }
    }
    return customSkillLoaded(folder, root);
}

// SKILL.md is read here only to validate it and find a name; the file itself arrives with the rest
// of the tree through _copyDirectory.
AiCustomSkillImportResult AiCustomSkillHelper::importFromFolder(const QString &projectRoot, const QString &folderPath)
{
    const QString root = customSkillRoot(projectRoot);
    const QFileInfo source(folderPath);
    if (!source.isDir())
        return customSkillFailure(QStringLiteral("The selected skill folder no longer exists."));
    const QFileInfo skillFile(source.filePath() + QStringLiteral("/SKILL.md"));
    if (!skillFile.isFile())
        return customSkillFailure(QStringLiteral("Skill folder must contain SKILL.md at its root."));
    if (root.isEmpty() || CloudWorkspaceHelper::isVirtualRoot(root))
        return customSkillFailure(QStringLiteral("Could not read the selected skill path."));
    QFile in(skillFile.filePath());
    if (!in.open(QIODevice::ReadOnly))
        throw OrvaneError(OrvaneError::Kind::FileSystem, QStringLiteral("Cannot open file: ") + skillFile.filePath());
    const QString text = QString::fromUtf8(in.readAll());
    if (text.trimmed().isEmpty())
        return customSkillFailure(QStringLiteral("SKILL.md is empty."));
    const AiParsedSkillMarkdown parsed = _parseSkillMarkdown(text);
    if (parsed.body.trimmed().isEmpty())
        return customSkillFailure(QStringLiteral("SKILL.md has no instructions after the frontmatter."));
    const QString nameSource = parsed.name.value_or(customSkillLastSegment(folderPath));
    const QString folder = customSkillImportFolderName(nameSource, root);
    _copyDirectory(source.filePath(), customSkillsDirForWrite(root) + QLatin1Char('/') + folder);
    return customSkillLoaded(folder, root);
}

// Copies a tree depth first and throws at the first failure.
void AiCustomSkillHelper::_copyDirectory(const QString &from, const QString &to)
{
    if (!QDir().mkpath(to))
        throw OrvaneError(OrvaneError::Kind::FileSystem, QStringLiteral("Cannot create folder: ") + to);
    const auto entries =
        QDir(from).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        // Skipping links keeps the recursion from looping and from pulling in files outside the
        // source folder. Dot entries such as ".git" are left behind at every level.
        if (entry.fileName().startsWith(QLatin1Char('.')) || entry.isSymLink())
            continue;
        const QString target = to + QLatin1Char('/') + entry.fileName();
        if (entry.isDir())
            _copyDirectory(entry.filePath(), target);
        else if (entry.isFile())
            customSkillCopyFile(entry.filePath(), target);
    }
}

// The strings are taken by value because a coroutine can outlive its caller's arguments while
// suspended. True means the skill is gone, including when it was never there; false covers an
// invalid name or an unusable root.
QCoro::Task<bool> AiCustomSkillHelper::deleteSkill(QString folderName, QString projectRoot)
{
    if (!_isValidFolderName(folderName))
        co_return false;
    const QString root = customSkillRoot(projectRoot);
    if (root.isEmpty())
        co_return false;
    const QString relative = customSkillsFolder() + QLatin1Char('/') + folderName;
    if (CloudWorkspaceHelper::isVirtualRoot(root)) {
        ProjectFiles &files = appContainer().port<ProjectFiles>();
        bool known = false;
        // The added slash keeps neighbours apart: deleting "foo" must not match "foo-2/SKILL.md".
        for (const QString &path : files.cloudFilePaths())
            known = known || path == relative || path.startsWith(relative + QLatin1Char('/'));
        if (!known)
            co_return true;
        QCoro::Task<bool> deleting = files.deletePath(root, relative);
        co_return co_await std::move(deleting);
    }
    // Without this test a missing project folder would look like a skill already deleted and
    // report true.
    const QFileInfo rootInfo(root);
    if (!rootInfo.isDir())
        co_return false;
    const QFileInfo entry(root + QLatin1Char('/') + relative);
    // This comes before the folder check so that a project with no skills folder reports success.
    // A dangling link does not "exist" but still has to be removed, hence the second test.
    if (!entry.exists() && !entry.isSymLink())
        co_return true;
    // A link to the skills folder, or one leading out of the project, is
    // never followed.
    const auto dir = customSkillsDir(root);
    if (!dir)
        co_return false;
    const QString path = *dir + QLatin1Char('/') + folderName;
    const QFileInfo target(path);
    // For a link, QFile::remove takes away the link itself and leaves its target alone; handing it
    // to the tree removal is avoided.
    if (target.isSymLink() || !target.isDir())
        co_return QFile::remove(path);
    const bool removed = co_await FileJobs::removeTree(path);
    co_return removed;
}

// Tells the kind of a source before it is imported, writing nothing. Every failure, exceptions
// included, gives design, the same default as classifyKind.
AiCustomSkillKind AiCustomSkillHelper::peekKindFromSource(const QString &sourcePath)
{
    try {
        const QFileInfo source(sourcePath);
        QString file;
        QString label;
        if (source.isDir()) {
            file = source.filePath() + QStringLiteral("/SKILL.md");
            label = customSkillLastSegment(sourcePath);
        } else if (source.isFile()) {
            file = source.filePath();
            label = customSkillFileLabel(source);
        } else {
            return AiCustomSkillKind::design;
        }
        if (!QFileInfo(file).isFile())
            return AiCustomSkillKind::design;
        const auto text = readUtf8TextFile(file);
        if (!text)
            return AiCustomSkillKind::design;
        const AiParsedSkillMarkdown parsed = _parseSkillMarkdown(*text);
        // The slug stands in for the folder name, since the final name, with any "custom-" prefix
        // or number, is chosen only during the import.
        return classifyKind(parsed.body, parsed.description.value_or(QString()), slugFromName(label), parsed.kind,
                            parsed.name.value_or(label));
    } catch (...) {
        return AiCustomSkillKind::design;
    }
}

} // namespace orvane
