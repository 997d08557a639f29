#pragma once

#include "app/project/files/new_file_dialog_result.h"

#include <QList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;

namespace orvane {

class OrvaneButton;

// The content of the new-file dialog: a filter over the type list (headed
// by category), a name field and Create. A name that resolves to nothing or
// holds "/" is refused in place.
class ProjectNewFileDialog : public QWidget {
    Q_OBJECT
public:
    ProjectNewFileDialog(const QString &folder, std::function<void(const NewFileDialogResult &)> onCreate,
                         QWidget *parent = nullptr);

    // Shows only the types whose label or extension contains the text.
    void setFilter(const QString &text);
    bool selectType(const QString &typeId);
    std::optional<ProjectNewFileType> selectedType() const;
    void setName(const QString &name);
    // Creates when the name resolves to a usable file name.
    bool submit();

    // The result for what was typed, none when empty or with "/".
    static std::optional<NewFileDialogResult> resultFor(const QString &typed, const ProjectNewFileType &type);

    QListWidget *typeList() const { return m_list; }
    QLineEdit *nameField() const { return m_name; }
    QLabel *errorLabel() const { return m_error; }

private:
    void selectionChanged();

    std::function<void(const NewFileDialogResult &)> m_onCreate;
    QLineEdit *m_filter;
    QListWidget *m_list;
    QLineEdit *m_name;
    QLabel *m_error;
};

// Opens the dialog for a folder of the open project; none when closed.
QCoro::Task<std::optional<NewFileDialogResult>> showNewFileDialog(QWidget *context, QString folder);

} // namespace orvane
