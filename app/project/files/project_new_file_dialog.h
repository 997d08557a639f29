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
// by category), a name field (or the fixed name of a special type), a
// preview of the file to be made and Create. A name that could land outside
// the folder is refused in place.
class ProjectNewFileDialog : public QWidget {
    Q_OBJECT
public:
    ProjectNewFileDialog(const QString &folder, std::function<void(const NewFileDialogResult &)> onCreate,
                         QWidget *parent = nullptr);

    // Shows only the types whose label, file name or extension and heading
    // contain the text.
    void setFilter(const QString &text);
    bool selectType(const QString &typeId);
    std::optional<ProjectNewFileType> selectedType() const;
    void setName(const QString &name);
    // Creates when the name resolves to a usable file name.
    bool submit();

    bool canCreate() const;
    // The result for what was typed; none when it resolves to nothing, to a
    // name made only of dots, or holds a folder separator ("/" or "\\") or
    // a control character.
    static std::optional<NewFileDialogResult> resultFor(const QString &typed, const ProjectNewFileType &type);

    QListWidget *typeList() const { return m_list; }
    QLineEdit *nameField() const { return m_name; }
    QLabel *errorLabel() const { return m_error; }
    QLabel *nameLabel() const { return m_nameLabel; }
    QLabel *suffixLabel() const { return m_suffix; }
    QLabel *fixedNameBanner() const { return m_banner; }
    QLabel *previewLabel() const { return m_preview; }
    QLabel *emptyLabel() const { return m_empty; }

signals:
    void validityChanged(bool canCreate);

private:
    void selectionChanged();
    void refreshPreview();

    std::function<void(const NewFileDialogResult &)> m_onCreate;
    QLineEdit *m_filter;
    QListWidget *m_list;
    QLineEdit *m_name;
    QLabel *m_error;
    QLabel *m_nameLabel;
    QLabel *m_suffix;
    QLabel *m_banner;
    QLabel *m_preview;
    QLabel *m_empty;
    QString m_folder;
    bool m_valid = false;
};

// Opens the dialog for a folder of the open project; none when closed.
QCoro::Task<std::optional<NewFileDialogResult>> showNewFileDialog(QWidget *context, QString folder);

} // namespace orvane
