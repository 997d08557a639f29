// The list of types the explorer offers for a new file, and the rules that
// turn a typed name into a file name and give a new file its first text.
#include "app/platform/project_new_file_types_helper.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace orvane {

namespace {

// One row of the static tables below. The pointers refer to string literals, so rows can be copied
// freely and nothing has to be released. The extension is also the sort key and part of the type's
// id.
struct NewFileTypeRow {
    const char *extension;
    const char *label;
    const char *baseName; // nullptr: none
};

// Text types keep a proposed base name; media types have none.
const std::vector<NewFileTypeRow> &newFileTextRows()
{
    // The base name is used when the user types nothing. The ".env" row repeats its extension as
    // base name on purpose of the result: resolveFileName sees that ".env" already ends with
    // ".env" and returns it unchanged, not ".env.env".
    static const std::vector<NewFileTypeRow> rows = {
        {".arb", "ARB Localization", "app_en"},   {".bat", "Batch Script", "script"},
        {".cjs", "CommonJS Module", "app"},       {".cmake", "CMake", "CMakeLists"},
        {".css", "CSS", "styles"},                {".dart", "Dart", "home_view"},
        {".env", "Environment", ".env"},          {".gradle", "Gradle", "build"},
        {".html", "HTML", "index"},               {".iml", "IntelliJ Module", "module"},
        {".java", "Java", "MainActivity"},        {".js", "JavaScript", "app"},
        {".json", "JSON", "data"},                {".jsx", "JavaScript (JSX)", "App"},
        {".kt", "Kotlin", "MainActivity"},        {".kts", "Kotlin Script", "build"},
        {".md", "Markdown", "README"},            {".mjs", "JavaScript Module", "app"},
        {".plist", "Property List", "Info"},      {".properties", "Properties", "gradle"},
        {".proto", "Protocol Buffers", "service"}, {".sh", "Shell Script", "script"},
        {".swift", "Swift", "AppDelegate"},       {".ts", "TypeScript", "app"},
        {".tsx", "TypeScript (TSX)", "page"},     {".txt", "Plain Text", "notes"},
        {".xcconfig", "Xcconfig", "Debug"},       {".xml", "XML", "config"},
        {".yaml", "YAML", "config"},              {".yml", "YAML", "config"},
    };
    return rows;
}

const std::vector<NewFileTypeRow> &newFileImageRows()
{
    static const std::vector<NewFileTypeRow> rows = {
        {".bmp", "Bitmap Image", nullptr}, {".gif", "GIF Image", nullptr},   {".ico", "Icon", nullptr},
        {".jpeg", "JPEG Image", nullptr},  {".jpg", "JPEG Image", nullptr},  {".png", "PNG Image", nullptr},
        {".webp", "WebP Image", nullptr},
    };
    return rows;
}

const std::vector<NewFileTypeRow> &newFileVideoRows()
{
    static const std::vector<NewFileTypeRow> rows = {
        {".avi", "AVI Video", nullptr},  {".m4v", "M4V Video", nullptr},       {".mkv", "MKV Video", nullptr},
        {".mov", "QuickTime Video", nullptr}, {".mp4", "MP4 Video", nullptr}, {".mpeg", "MPEG Video", nullptr},
        {".mpg", "MPEG Video", nullptr}, {".webm", "WebM Video", nullptr},
    };
    return rows;
}

const std::vector<NewFileTypeRow> &newFileAudioRows()
{
    static const std::vector<NewFileTypeRow> rows = {
        {".aac", "AAC Audio", nullptr},  {".aif", "AIFF Audio", nullptr}, {".aiff", "AIFF Audio", nullptr},
        {".flac", "FLAC Audio", nullptr}, {".m4a", "M4A Audio", nullptr}, {".mp3", "MP3 Audio", nullptr},
        {".ogg", "OGG Audio", nullptr},  {".opus", "Opus Audio", nullptr}, {".wav", "WAV Audio", nullptr},
        {".wma", "WMA Audio", nullptr},
    };
    return rows;
}

// Turns one table into list entries and appends them as a block, so the order of the calls in
// buildNewFileTypes is the order of the sections.
void appendNewFileGroup(QList<ProjectNewFileType> &out, ProjectNewFileCategory category,
                        const std::vector<NewFileTypeRow> &rows)
{
    // Sorts a copy, because the table is a shared constant. The comparison is by byte value, which
    // puts digits before letters: ".m4v" comes before ".mkv". Rows may thus be added to a table at
    // any position.
    std::vector<NewFileTypeRow> sorted = rows;
    std::stable_sort(sorted.begin(), sorted.end(), [](const NewFileTypeRow &a, const NewFileTypeRow &b) {
        return std::strcmp(a.extension, b.extension) < 0;
    });
    for (const NewFileTypeRow &row : sorted) {
        ProjectNewFileType type;
        const QString extension = QString::fromLatin1(row.extension);
        // The category is part of the id, as in "ProjectNewFileCategory.text:.dart", so the same
        // extension in two sections would still give two ids. Changing a name in
        // projectNewFileCategoryName changes these ids as well.
        type.id = QStringLiteral("ProjectNewFileCategory.") + projectNewFileCategoryName(category) +
                  QLatin1Char(':') + extension;
        type.label = QString::fromUtf8(row.label);
        type.category = category;
        type.extension = extension;
        // Without a base name the field stays unset, and resolveFileName falls back to "untitled".
        if (row.baseName)
            type.defaultBaseName = QString::fromUtf8(row.baseName);
        out.append(type);
    }
}

// Leaves the extension unset; resolveFileName returns the fixed name before it would look at one.
ProjectNewFileType specialNewFileType(const QString &name, const QString &label)
{
    ProjectNewFileType type;
    type.id = QStringLiteral("special:") + name;
    type.label = label;
    type.category = ProjectNewFileCategory::special;
    type.fixedFileName = name;
    return type;
}

QList<ProjectNewFileType> buildNewFileTypes()
{
    QList<ProjectNewFileType> list;
    appendNewFileGroup(list, ProjectNewFileCategory::text, newFileTextRows());
    appendNewFileGroup(list, ProjectNewFileCategory::image, newFileImageRows());
    appendNewFileGroup(list, ProjectNewFileCategory::video, newFileVideoRows());
    appendNewFileGroup(list, ProjectNewFileCategory::audio, newFileAudioRows());
    list.append(specialNewFileType(QStringLiteral(".gitignore"), QStringLiteral("Git Ignore")));
    list.append(specialNewFileType(QStringLiteral(".metadata"), QStringLiteral("Flutter Metadata")));
    ProjectNewFileType custom;
    // Must stay exactly "custom": isCustom() recognises the type by this id, not by its category.
    custom.id = QStringLiteral("custom");
    custom.label = QStringLiteral("Custom\u2026");
    custom.category = ProjectNewFileCategory::custom;
    list.append(custom);
    return list;
}

} // namespace

// These names go into the type ids. The switch has no default, so compilers can warn when a new
// enumerator is not handled; custom and any value outside the enum leave the switch and give
// "custom".
QString projectNewFileCategoryName(ProjectNewFileCategory category)
{
    switch (category) {
    case ProjectNewFileCategory::text: return QStringLiteral("text");
    case ProjectNewFileCategory::image: return QStringLiteral("image");
    case ProjectNewFileCategory::video: return QStringLiteral("video");
    case ProjectNewFileCategory::audio: return QStringLiteral("audio");
    case ProjectNewFileCategory::special: return QStringLiteral("special");
    case ProjectNewFileCategory::custom: break;
    }
    return QStringLiteral("custom");
}

// Display text only, kept apart from the wire names so that it can change without touching ids.
// The custom section is titled "Other" here.
QString projectNewFileCategoryTitle(ProjectNewFileCategory category)
{
    switch (category) {
    case ProjectNewFileCategory::text: return QStringLiteral("Text & code");
    case ProjectNewFileCategory::image: return QStringLiteral("Images");
    case ProjectNewFileCategory::video: return QStringLiteral("Video");
    case ProjectNewFileCategory::audio: return QStringLiteral("Audio");
    case ProjectNewFileCategory::special: return QStringLiteral("Special");
    case ProjectNewFileCategory::custom: break;
    }
    return QStringLiteral("Other");
}

const QList<ProjectNewFileType> &ProjectNewFileTypesHelper::types()
{
    // Built on the first call and never changed afterwards, so references to the list and its
    // elements stay valid; defaultType relies on this.
    static const QList<ProjectNewFileType> list = buildNewFileTypes();
    return list;
}

const ProjectNewFileType &ProjectNewFileTypesHelper::defaultType()
{
    // The search result is dereferenced directly, so the ".dart" row has to remain in the text
    // table. Types without an extension compare unequal and are passed over.
    static const ProjectNewFileType &dart = *std::find_if(types().cbegin(), types().cend(), [](const ProjectNewFileType &t) {
        return t.extension == QStringLiteral(".dart");
    });
    return dart;
}

// The order of the tests matters: custom and special types have no extension, so both must be
// settled before the extension is read. A custom type returns the trimmed input even when it is
// empty, which leaves the caller to deal with a blank name.
QString ProjectNewFileTypesHelper::resolveFileName(const QString &typed, const ProjectNewFileType &type)
{
    const QString text = typed.trimmed();
    if (type.isCustom())
        return text;
    if (type.fixedFileName)
        return *type.fixedFileName;
    const QString extension = type.extension.value_or(QString());
    if (text.isEmpty()) {
        const QString base = type.defaultBaseName.value_or(QString()).trimmed();
        // Goes round once at most, since the base name is not blank and the second call skips this
        // branch. For Dart, blank input becomes "home_view" and then "home_view.dart"; a PNG type
        // has no base name and gives "untitled.png".
        if (!base.isEmpty())
            return resolveFileName(base, type);
        return QStringLiteral("untitled") + extension;
    }
    // Only the typed text is lowercased, so the type's extension must already be lower case.
    // "Photo.PNG" is kept as typed for ".png", while "app.js" with the type ".ts" becomes
    // "app.js.ts".
    if (text.toLower().endsWith(extension))
        return text;
    return text + extension;
}

// No value means that there is no starting text for the type. Special and custom types have no
// extension, so they end there too.
std::optional<QString> ProjectNewFileTypesHelper::defaultContentForType(const ProjectNewFileType &type)
{
    if (type.extension == QStringLiteral(".dart"))
        return QStringLiteral("// Generated by Orvane Vivodur\n\n");
    return std::nullopt;
}

} // namespace orvane
