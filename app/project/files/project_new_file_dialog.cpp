/*
 * Lets the user pick a file type and a name, and returns the file name the two make together.
 * Picking a type refills the form, and both picking and typing end in refreshPreview, which runs
 * the name through resultFor and signals when the answer turns valid or invalid, so that the
 * Create button can follow. submit repeats the check and passes the result to the callback.
 * showNewFileDialog supplies that callback: it stores the result, pops the modal route, and the
 * waiting task then returns what was stored.
 */
#include "app/project/files/project_new_file_dialog.h"

#include "app/platform/project_new_file_types_helper.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_dialog_shell.h"
#include "app/ui/orvane_dialogs.h"
#include "app/ui/orvane_modal_route.h"
#include "app/ui/theme_helper.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

namespace orvane {

namespace {

// Only type rows carry an id under this role. A heading has none, and an empty string read from it
// is how the other methods tell the two kinds of row apart.
constexpr int newFileTypeIdRole = Qt::UserRole + 1;

// Text the user typed must not reach past the folder: no separator of either
// kind (a backslash is one once paths are normalised), no name that means
// "here" or "up", no control characters that fail late or hide in listings.
bool newFileDialogNameIsSafe(const QString &name)
{
    // Starting from true means an empty name is refused as well. ".." stays true to the end and is
    // refused, while the "e" in ".env" clears the flag and the name passes.
    bool onlyDots = true;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return false;
        onlyDots = onlyDots && c == QLatin1Char('.');
    }
    return !onlyDots;
}

QString newFileTypeRowText(const ProjectNewFileType &type)
{
    if (type.extension)
        return type.label + QStringLiteral("  (") + *type.extension + QLatin1Char(')');
    return type.label;
}

} // namespace

ProjectNewFileDialog::ProjectNewFileDialog(const QString &folder,
                                           std::function<void(const NewFileDialogResult &)> onCreate, QWidget *parent)
    : QWidget(parent), m_onCreate(std::move(onCreate)), m_folder(folder.trimmed())
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // Folder and file names may contain characters that look like markup. QLabel guesses the
    // format by default, so the labels that show such names are set to plain text.
    auto *where = new QLabel(this);
    where->setTextFormat(Qt::PlainText);
    where->setText(folder.isEmpty() ? QStringLiteral("In the project's top folder") : QStringLiteral("In ") + folder);
    layout->addWidget(where);
    m_filter = new QLineEdit(this);
    m_filter->setPlaceholderText(QStringLiteral("dart, markdown, png…"));
    layout->addWidget(m_filter);
    m_list = new QListWidget(this);
    m_list->setMinimumHeight(220);
    // Empty at first, so the first type differs from it and gets a heading. After that a heading
    // is added when the category changes, which gives one heading per category as long as the type
    // list is grouped by category.
    std::optional<ProjectNewFileCategory> heading;
    for (const ProjectNewFileType &type : ProjectNewFileTypesHelper::types()) {
        if (heading != type.category) {
            heading = type.category;
            // Passing the list to the item's constructor appends the item and gives the list
            // ownership of it.
            auto *head = new QListWidgetItem(projectNewFileCategoryTitle(type.category), m_list);
            // Without flags the heading is neither enabled nor selectable, so the user cannot pick
            // it as a type.
            head->setFlags(Qt::NoItemFlags);
        }
        auto *item = new QListWidgetItem(newFileTypeRowText(type), m_list);
        item->setData(newFileTypeIdRole, type.id);
    }
    layout->addWidget(m_list);
    m_empty = new QLabel(QStringLiteral("No matching file types"), this);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->hide();
    layout->addWidget(m_empty);
    m_nameLabel = new QLabel(QStringLiteral("Name"), this);
    layout->addWidget(m_nameLabel);
    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(4);
    m_name = new QLineEdit(this);
    nameRow->addWidget(m_name, 1);
    m_suffix = new QLabel(this);
    m_suffix->setTextFormat(Qt::PlainText);
    nameRow->addWidget(m_suffix);
    layout->addLayout(nameRow);
    m_banner = new QLabel(this);
    m_banner->setTextFormat(Qt::PlainText);
    m_banner->setStyleSheet(QStringLiteral("font-family: monospace;"));
    m_banner->hide();
    layout->addWidget(m_banner);
    m_preview = new QLabel(this);
    m_preview->setTextFormat(Qt::PlainText);
    m_preview->setWordWrap(true);
    m_preview->hide();
    layout->addWidget(m_preview);
    m_error = new QLabel(this);
    m_error->setTextFormat(Qt::PlainText);
    m_error->setStyleSheet(QStringLiteral("color: %1;").arg(rgba(OrvaneColors::red).name()));
    m_error->hide();
    layout->addWidget(m_error);

    connect(m_filter, &QLineEdit::textChanged, this, &ProjectNewFileDialog::setFilter);
    connect(m_list, &QListWidget::currentItemChanged, this, [this] { selectionChanged(); });
    connect(m_name, &QLineEdit::returnPressed, this, [this] { submit(); });
    connect(m_name, &QLineEdit::textChanged, this, [this] { refreshPreview(); });
    connect(m_list, &QListWidget::itemActivated, this, [this] { submit(); });
    // Comes after the connections on purpose: the change of row runs selectionChanged, which fills
    // the name, suffix, banner and preview for the default type.
    selectType(ProjectNewFileTypesHelper::defaultType().id);
}

// Works in passes over the rows: type rows are shown or hidden first, then headings, then the list
// as a whole. Each pass reads the hidden flags set by the one before, so the order matters.
void ProjectNewFileDialog::setFilter(const QString &text)
{
    const QString needle = text.trimmed().toLower();
    const QList<ProjectNewFileType> &types = ProjectNewFileTypesHelper::types();
    for (int row = 0; row < m_list->count(); ++row) {
        QListWidgetItem *item = m_list->item(row);
        const QString id = item->data(newFileTypeIdRole).toString();
        if (id.isEmpty())
            continue;
        // The row ids were taken from this same type list in the constructor, so the search finds
        // its entry and the iterator can be read directly.
        const auto it = std::find_if(types.cbegin(), types.cend(), [&id](const ProjectNewFileType &t) { return t.id == id; });
        // The parts are joined with spaces and lowered like the needle, so "DART" matches an
        // extension ".dart", and typing part of a category title keeps that whole category.
        const QString haystack = (it->label + QLatin1Char(' ') +
                                  it->fixedFileName.value_or(it->extension.value_or(QString())) + QLatin1Char(' ') +
                                  projectNewFileCategoryTitle(it->category))
                                     .toLower();
        const bool shown = needle.isEmpty() || haystack.contains(needle);
        item->setHidden(!shown);
    }
    // A heading shows while one of its types does.
    for (int row = 0; row < m_list->count(); ++row) {
        QListWidgetItem *item = m_list->item(row);
        if (!item->data(newFileTypeIdRole).toString().isEmpty())
            continue;
        bool any = false;
        // The types of a heading are the rows below it up to the next heading or the end of the
        // list.
        for (int next = row + 1; next < m_list->count(); ++next) {
            QListWidgetItem *below = m_list->item(next);
            if (below->data(newFileTypeIdRole).toString().isEmpty())
                break;
            any = any || !below->isHidden();
        }
        item->setHidden(!any);
    }
    bool anyType = false;
    for (int row = 0; row < m_list->count(); ++row)
        anyType = anyType || !m_list->item(row)->isHidden();
    // With nothing left to show, the "No matching file types" label takes the place of the list.
    m_list->setVisible(anyType);
    m_empty->setVisible(!anyType);
}

// Setting the current row triggers selectionChanged, so the form follows without a further call.
// When no row has the id, the selection stays as it was.
bool ProjectNewFileDialog::selectType(const QString &typeId)
{
    for (int row = 0; row < m_list->count(); ++row) {
        if (m_list->item(row)->data(newFileTypeIdRole).toString() == typeId) {
            m_list->setCurrentRow(row);
            return true;
        }
    }
    return false;
}

// A row stores just the id, so the type is looked up again here. No current row gives none.
std::optional<ProjectNewFileType> ProjectNewFileDialog::selectedType() const
{
    const QListWidgetItem *item = m_list->currentItem();
    if (!item)
        return std::nullopt;
    const QString id = item->data(newFileTypeIdRole).toString();
    for (const ProjectNewFileType &type : ProjectNewFileTypesHelper::types()) {
        if (type.id == id)
            return type;
    }
    return std::nullopt;
}

void ProjectNewFileDialog::setName(const QString &name)
{
    m_name->setText(name);
}

void ProjectNewFileDialog::selectionChanged()
{
    const auto type = selectedType();
    // The message was about a name checked against the type selected before.
    m_error->hide();
    if (!type)
        return;
    const bool field = type->usesBaseName() || type->isCustom();
    // A type that uses a base name replaces whatever was typed with its own default, or with
    // nothing if it has none. A fixed name clears the field, which is then hidden. For a custom
    // type that is neither, the typed text is kept.
    if (type->usesBaseName())
        m_name->setText(type->defaultBaseName.value_or(QString()));
    else if (type->fixedFileName)
        m_name->clear();
    m_name->setVisible(field);
    m_nameLabel->setVisible(field);
    m_nameLabel->setText(type->isCustom() ? QStringLiteral("File name") : QStringLiteral("Name"));
    m_name->setPlaceholderText(type->isCustom() ? QStringLiteral("README.md")
                                                : type->defaultBaseName.value_or(QStringLiteral("file_name")));
    // The text shown after the field is the fixed name if there is one, else the extension. A
    // custom type shows none, because the user types the full name.
    const QString suffix =
        type->isCustom() ? QString() : type->fixedFileName.value_or(type->extension.value_or(QString()));
    m_suffix->setText(suffix);
    m_suffix->setVisible(field && !suffix.isEmpty());
    m_banner->setText(type->fixedFileName.value_or(QString()));
    m_banner->setVisible(type->fixedFileName.has_value());
    // Needed even though a change of text refreshes the preview too: setting the same text again
    // emits nothing, yet the new type can still change the resulting name.
    refreshPreview();
}

bool ProjectNewFileDialog::canCreate() const
{
    const auto type = selectedType();
    return type && resultFor(m_name->text(), *type).has_value();
}

void ProjectNewFileDialog::refreshPreview()
{
    const auto type = selectedType();
    const auto result = type ? resultFor(m_name->text(), *type) : std::nullopt;
    m_preview->setVisible(result.has_value());
    if (result)
        m_preview->setText(m_folder.isEmpty() ? result->fileName : m_folder + QLatin1Char('/') + result->fileName);
    // Signals on a change only, so typing more letters into a valid name does not emit again.
    // m_valid starts as false, which means an invalid first state is not signalled.
    if (result.has_value() != m_valid) {
        m_valid = result.has_value();
        emit validityChanged(m_valid);
    }
}

std::optional<NewFileDialogResult> ProjectNewFileDialog::resultFor(const QString &typed, const ProjectNewFileType &type)
{
    // The resolved name is checked, not just the typed one, because the type contributes to it and
    // it is what the caller receives.
    const QString name = ProjectNewFileTypesHelper::resolveFileName(typed, type).trimmed();
    if (name.isEmpty() || !newFileDialogNameIsSafe(name))
        return std::nullopt;
    // "..", typed for a type that adds its extension, still names no file.
    const QString bare = typed.trimmed();
    // An empty field passes this second test, so a type whose name resolves without any typing
    // still gives a result.
    if (!bare.isEmpty() && !newFileDialogNameIsSafe(bare))
        return std::nullopt;
    return NewFileDialogResult{name, type};
}

// Enter in the name field and activating a row come here without going through the Create button,
// so its disabled state does not protect this path and the name is checked again.
bool ProjectNewFileDialog::submit()
{
    const auto type = selectedType();
    if (!type)
        return false;
    const auto result = resultFor(m_name->text(), *type);
    if (!result) {
        m_error->setText(QStringLiteral("Enter a file name without \"/\" or \"\\\"."));
        m_error->show();
        return false;
    }
    // The callback may close the dialog that holds this widget, so nothing after it touches a
    // member.
    if (m_onCreate)
        m_onCreate(*result);
    return true;
}

QCoro::Task<std::optional<NewFileDialogResult>> showNewFileDialog(QWidget *context, QString folder)
{
    // Shared between the callback and this coroutine: the callback writes the choice while the
    // dialog is open, and the coroutine reads it after the await.
    auto chosen = std::make_shared<std::optional<NewFileDialogResult>>();
    DialogBuilder builder = [chosen, folder](OrvaneModalRoute *route) -> QWidget * {
        // The buttons and the callback can outlive the route, and the guarded pointer turns a late
        // click into a no-op.
        QPointer<OrvaneModalRoute> guard(route);
        auto *content = new ProjectNewFileDialog(folder, [chosen, guard](const NewFileDialogResult &result) {
            *chosen = result;
            if (guard)
                guard->pop(QVariant(true));
        });
        auto *cancel = new OrvaneButton(QStringLiteral("Cancel"), ThemeHelper::orvaneDialogCancelButtonStyle());
        QObject::connect(cancel, &OrvaneButton::clicked, cancel, [guard] {
            if (guard)
                guard->pop();
        });
        auto *create = new OrvaneButton(QStringLiteral("Create"), ThemeHelper::orvaneFilledButtonStyle());
        QObject::connect(create, &OrvaneButton::clicked, content, [content] { content->submit(); });
        // The constructor has already selected the default type, and any signal from that was
        // emitted before the connection below exists. The first state therefore has to be read by
        // hand.
        create->setEnabled(content->canCreate());
        QObject::connect(content, &ProjectNewFileDialog::validityChanged, create, &QWidget::setEnabled);
        OrvaneDialogShellOptions options;
        options.title = QStringLiteral("New File");
        if (!folder.trimmed().isEmpty())
            options.subtitle = folder.trimmed();
        options.maxWidth = 520;
        options.content = content;
        options.actions = QList<QWidget *>{cancel, create};
        return new OrvaneDialogShell(options);
    };
    AppDialogOptions dialogOptions;
    dialogOptions.routeSettings = QStringLiteral("NewFileDialog");
    const std::optional<QVariant> closed = co_await showAppDialog(context, builder, dialogOptions);
    // Cancel pops without storing a choice, so a result is returned only when the dialog closed
    // with a value and the callback has run.
    if (!closed || !*chosen)
        co_return std::nullopt;
    co_return std::optional<NewFileDialogResult>(**chosen);
}

} // namespace orvane
