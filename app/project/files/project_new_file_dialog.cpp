#include "app/project/files/project_new_file_dialog.h"

#include "app/platform/project_new_file_types_helper.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_dialog_shell.h"
#include "app/ui/orvane_dialogs.h"
#include "app/ui/orvane_modal_route.h"
#include "app/ui/theme_helper.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

namespace orvane {

namespace {

constexpr int newFileTypeIdRole = Qt::UserRole + 1;

QString newFileTypeRowText(const ProjectNewFileType &type)
{
    if (type.extension)
        return type.label + QStringLiteral("  (") + *type.extension + QLatin1Char(')');
    return type.label;
}

} // namespace

ProjectNewFileDialog::ProjectNewFileDialog(const QString &folder,
                                           std::function<void(const NewFileDialogResult &)> onCreate, QWidget *parent)
    : QWidget(parent), m_onCreate(std::move(onCreate))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *where = new QLabel(this);
    where->setTextFormat(Qt::PlainText);
    where->setText(folder.isEmpty() ? QStringLiteral("In the project's top folder") : QStringLiteral("In ") + folder);
    layout->addWidget(where);
    m_filter = new QLineEdit(this);
    m_filter->setPlaceholderText(QStringLiteral("Search file types"));
    layout->addWidget(m_filter);
    m_list = new QListWidget(this);
    m_list->setMinimumHeight(220);
    std::optional<ProjectNewFileCategory> heading;
    for (const ProjectNewFileType &type : ProjectNewFileTypesHelper::types()) {
        if (heading != type.category) {
            heading = type.category;
            auto *head = new QListWidgetItem(projectNewFileCategoryTitle(type.category), m_list);
            head->setFlags(Qt::NoItemFlags);
        }
        auto *item = new QListWidgetItem(newFileTypeRowText(type), m_list);
        item->setData(newFileTypeIdRole, type.id);
    }
    layout->addWidget(m_list);
    m_name = new QLineEdit(this);
    layout->addWidget(m_name);
    m_error = new QLabel(this);
    m_error->setTextFormat(Qt::PlainText);
    m_error->setStyleSheet(QStringLiteral("color: %1;").arg(rgba(OrvaneColors::red).name()));
    m_error->hide();
    layout->addWidget(m_error);

    connect(m_filter, &QLineEdit::textChanged, this, &ProjectNewFileDialog::setFilter);
    connect(m_list, &QListWidget::currentItemChanged, this, [this] { selectionChanged(); });
    connect(m_name, &QLineEdit::returnPressed, this, [this] { submit(); });
    connect(m_list, &QListWidget::itemActivated, this, [this] { submit(); });
    selectType(ProjectNewFileTypesHelper::defaultType().id);
}

void ProjectNewFileDialog::setFilter(const QString &text)
{
    const QString needle = text.trimmed().toLower();
    const QList<ProjectNewFileType> &types = ProjectNewFileTypesHelper::types();
    for (int row = 0; row < m_list->count(); ++row) {
        QListWidgetItem *item = m_list->item(row);
        const QString id = item->data(newFileTypeIdRole).toString();
        if (id.isEmpty())
            continue;
        const auto it = std::find_if(types.cbegin(), types.cend(), [&id](const ProjectNewFileType &t) { return t.id == id; });
        const bool shown = needle.isEmpty() || it->label.toLower().contains(needle) ||
                           it->extension.value_or(QString()).contains(needle);
        item->setHidden(!shown);
    }
    // A heading shows while one of its types does.
    for (int row = 0; row < m_list->count(); ++row) {
        QListWidgetItem *item = m_list->item(row);
        if (!item->data(newFileTypeIdRole).toString().isEmpty())
            continue;
        bool any = false;
        for (int next = row + 1; next < m_list->count(); ++next) {
            QListWidgetItem *below = m_list->item(next);
            if (below->data(newFileTypeIdRole).toString().isEmpty())
                break;
            any = any || !below->isHidden();
        }
        item->setHidden(!any);
    }
}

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
    m_error->hide();
    if (!type)
        return;
    m_name->setEnabled(type->usesBaseName() || type->isCustom());
    if (type->fixedFileName)
        m_name->setPlaceholderText(*type->fixedFileName);
    else if (type->isCustom())
        m_name->setPlaceholderText(QStringLiteral("File name"));
    else
        m_name->setPlaceholderText(type->defaultBaseName.value_or(QStringLiteral("untitled")) +
                                   type->extension.value_or(QString()));
}

std::optional<NewFileDialogResult> ProjectNewFileDialog::resultFor(const QString &typed, const ProjectNewFileType &type)
{
    const QString name = ProjectNewFileTypesHelper::resolveFileName(typed, type);
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return std::nullopt;
    return NewFileDialogResult{name, type};
}

bool ProjectNewFileDialog::submit()
{
    const auto type = selectedType();
    if (!type)
        return false;
    const auto result = resultFor(m_name->text(), *type);
    if (!result) {
        m_error->setText(QStringLiteral("Enter a file name without \"/\"."));
        m_error->show();
        return false;
    }
    if (m_onCreate)
        m_onCreate(*result);
    return true;
}

QCoro::Task<std::optional<NewFileDialogResult>> showNewFileDialog(QWidget *context, QString folder)
{
    auto chosen = std::make_shared<std::optional<NewFileDialogResult>>();
    DialogBuilder builder = [chosen, folder](OrvaneModalRoute *route) -> QWidget * {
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
        OrvaneDialogShellOptions options;
        options.title = QStringLiteral("New File");
        options.maxWidth = 440;
        options.content = content;
        options.actions = QList<QWidget *>{cancel, create};
        return new OrvaneDialogShell(options);
    };
    AppDialogOptions dialogOptions;
    dialogOptions.routeSettings = QStringLiteral("NewFileDialog");
    const std::optional<QVariant> closed = co_await showAppDialog(context, builder, dialogOptions);
    if (!closed || !*chosen)
        co_return std::nullopt;
    co_return std::optional<NewFileDialogResult>(**chosen);
}

} // namespace orvane
