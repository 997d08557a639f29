/*
 * Collects a feature request or bug report in a form and hands it over as one submission. The type
 * selects a table of questions from which the answer fields are built; each edit runs refresh(),
 * which lets canPost() decide whether the post button is enabled. Pressing it passes submission()
 * to the callback, and showRoadmapSubmitDialog() uses that callback to close the modal route with
 * the result it awaits. Attachments live in one list that picking extends, removing shortens and
 * refreshAttachments() redraws. The constructor builds the answers last, because that step needs
 * the title, the file button and the post button.
 */
#include "app/roadmap/roadmap_submit_dialog.h"

#include "app/core/spawn.h"
#include "app/remote/chat_attachment_helper.h"
#include "app/roadmap/roadmap_attachment_helper.h"
#include "app/roadmap/roadmap_body_form_helper.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_dialog_shell.h"
#include "app/ui/orvane_dialogs.h"
#include "app/ui/orvane_snack_bar_text.h"
#include "app/ui/orvane_text_controller.h"
#include "app/ui/orvane_text_field.h"
#include "app/ui/theme_helper.h"
#include "app/ui/theme_values.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace orvane {

namespace {

// One question of the form. The texts are UTF-8 literals with characters outside ASCII, so they
// are read through QString::fromUtf8; lines is the least height of the answer field.
struct SubmitField {
    const char *label;
    const char *helper;
    const char *hint;
    int lines;
};

// The order in these tables carries meaning: canPost() requires the leading answers by index, and
// submission() pairs headings with fields by position. An optional question must therefore come
// after the required ones.
const QList<SubmitField> &submitFields(RoadmapItemType type)
{
    static const QList<SubmitField> feature{
        {"Problem", "What are you trying to do, and what is missing?", "Right now I have to…", 3},
        {"Proposed solution", "How should this work if we build it?", "Ideally Orvane would…", 3},
        {"Why it matters", "Optional — who benefits and why it is worth building.", "This would help when…", 2},
    };
    static const QList<SubmitField> bug{
        {"What happened", "One or two sentences summarizing the bug.", "When I…, Orvane…", 2},
        {"Steps to reproduce", "Numbered steps someone else can follow.", "1. Open…\n2. Click…\n3. See…", 3},
        {"Expected behavior", "What should have happened?", "I expected…", 2},
        {"Actual behavior", "What happened instead?", "Instead…", 2},
    };
    return type == RoadmapItemType::bug ? bug : feature;
}

QLabel *submitLabel(const QString &text, bool bold, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // File names are shown through this label too; as plain text, a name containing markup appears
    // literally instead of being rendered.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(orvaneFont(bold ? 13 : 12, bold ? 700 : 400));
    label->setStyleSheet(
        QStringLiteral("color: %1;").arg(rgba(bold ? OrvaneColors::text : OrvaneColors::mutedText).name(QColor::HexArgb)));
    return label;
}

// A field of the form in the dialogs' look; its controller lives with it.
OrvaneTextField *submitField(const QString &hint, QWidget *parent)
{
    // The field needs its controller at construction, so the controller can be given its parent
    // only on the second line after.
    auto *controller = new OrvaneTextController(QString());
    auto *field = new OrvaneTextField(controller, parent);
    controller->setParent(field);
    field->setDecoration(ThemeHelper::orvaneDialogFieldDecoration({.hintText = hint}));
    field->setTextStyle({.size = 14, .lineHeight = 1.4, .color = rgba(OrvaneColors::text)});
    return field;
}

} // namespace

// The labels on the form double as the section headings of the posted text, so rewording one
// changes both.
QStringList RoadmapSubmitDialog::headings(RoadmapItemType type)
{
    QStringList out;
    for (const SubmitField &field : submitFields(type))
        out.append(QString::fromUtf8(field.label));
    return out;
}

RoadmapSubmitDialog::RoadmapSubmitDialog(RoadmapItemType type, std::function<void(RoadmapSubmission)> onPost,
                                         Picker picker, QWidget *parent)
    : QWidget(parent), m_type(type), m_onPost(std::move(onPost)), m_picker(std::move(picker))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    auto *toggle = new QHBoxLayout;
    // Both chips start outlined; buildBodies() gives the chosen one the filled style at the end of
    // this constructor.
    m_featureChip = new OrvaneButton(QStringLiteral("Feature"), ThemeHelper::orvaneOutlinedButtonStyle(), this);
    m_featureChip->setIconName(QStringLiteral("lightbulb_outline"));
    m_bugChip = new OrvaneButton(QStringLiteral("Bug"), ThemeHelper::orvaneOutlinedButtonStyle(), this);
    m_bugChip->setIconName(QStringLiteral("bug_report"));
    connect(m_featureChip, &QAbstractButton::clicked, this, [this] { setType(RoadmapItemType::feature); });
    connect(m_bugChip, &QAbstractButton::clicked, this, [this] { setType(RoadmapItemType::bug); });
    toggle->addWidget(m_featureChip);
    toggle->addWidget(m_bugChip);
    toggle->addStretch(1);
    column->addLayout(toggle);

    column->addWidget(submitLabel(QStringLiteral("Title"), true, this));
    column->addWidget(submitLabel(type == RoadmapItemType::bug ? QStringLiteral("Be specific — what broke and where?")
                                                               : QStringLiteral("Be specific — like a Stack Overflow question title."),
                                  false, this));
    m_title = submitField(type == RoadmapItemType::bug ? QStringLiteral("e.g. Preview crashes when opening large projects")
                                                       : QStringLiteral("e.g. Add keyboard shortcut for rename"),
                          this);
    m_title->setObjectName(QStringLiteral("RoadmapSubmitTitle"));
    m_title->setMaxLines(1);
    connect(m_title->controller(), &OrvaneTextController::changed, this, [this] { refresh(); });
    column->addWidget(m_title);
    // A layout of its own holds the place of the answers, so blocks rebuilt after a change of type
    // still land between the title and the attachments.
    m_bodyLayout = new QVBoxLayout;
    m_bodyLayout->setSpacing(14);
    column->addLayout(m_bodyLayout);

    column->addWidget(submitLabel(QStringLiteral("Attachments"), true, this));
    column->addWidget(submitLabel(QStringLiteral("Optional — screenshots, recordings, or logs. ") +
                                      RoadmapAttachmentHelper::limitsHint(),
                                  false, this));
    m_addFiles = new OrvaneButton(QStringLiteral("Add files"), ThemeHelper::orvaneOutlinedButtonStyle(), this);
    m_addFiles->setIconName(QStringLiteral("attach_file"));
    // A click handler can't await, so the coroutine is handed to spawn() along with a name for it.
    connect(m_addFiles, &QAbstractButton::clicked, this,
            [this] { spawn(pickFiles(), QStringLiteral("RoadmapSubmitDialog.pickFiles")); });
    column->addWidget(m_addFiles, 0, Qt::AlignLeft);
    m_attachmentLayout = new QVBoxLayout;
    column->addLayout(m_attachmentLayout);
    m_attachmentSummary = submitLabel(QString(), false, this);
    column->addWidget(m_attachmentSummary);

    // The button isn't added to this form's layout. postButton() gives it out, and the dialog
    // shell shows it among its actions.
    m_post = new OrvaneButton(QStringLiteral("Post question"), ThemeHelper::orvaneFilledButtonStyle(), this);
    m_post->setObjectName(QStringLiteral("RoadmapSubmitPost"));
    connect(m_post, &QAbstractButton::clicked, this, [this] {
        // Checked again at the click, since submission() itself accepts an incomplete form.
        if (canPost() && m_onPost)
            m_onPost(submission());
    });
    buildBodies();
    // With no files yet, this call just hides the summary line.
    refreshAttachments();
    setFocusProxy(m_title);
}

void RoadmapSubmitDialog::setType(RoadmapItemType type)
{
    // Pressing the chip of the current type must not rebuild the form, because new answer fields
    // start empty. A real change keeps the title and the attachments, which lie outside the
    // rebuilt blocks.
    if (type == m_type)
        return;
    m_type = type;
    buildBodies();
}

void RoadmapSubmitDialog::buildBodies()
{
    // The old blocks go once control returns to the event loop, but both lists are emptied at
    // once, so canPost() and submission() never read a field that is about to be deleted.
    for (QWidget *block : m_bodyBlocks)
        block->deleteLater();
    m_bodyBlocks.clear();
    m_bodies.clear();
    for (const SubmitField &field : submitFields(m_type)) {
        auto *block = new QWidget(this);
        auto *blockColumn = new QVBoxLayout(block);
        blockColumn->setContentsMargins(0, 0, 0, 0);
        blockColumn->setSpacing(4);
        blockColumn->addWidget(submitLabel(QString::fromUtf8(field.label), true, block));
        blockColumn->addWidget(submitLabel(QString::fromUtf8(field.helper), false, block));
        OrvaneTextField *edit = submitField(QString::fromUtf8(field.hint), block);
        edit->setObjectName(QStringLiteral("RoadmapSubmitBody:") + QString::fromUtf8(field.label));
        // Enter breaks the line in an answer; Tab moves on to the next one.
        edit->setMinLines(field.lines).setMaxLines(std::nullopt).setSubmitOnEnter(false);
        // Each new field needs its own connection, or typing in it would leave the post button in
        // its former state.
        connect(edit->controller(), &OrvaneTextController::changed, this, [this] { refresh(); });
        blockColumn->addWidget(edit);
        m_bodyLayout->addWidget(block);
        m_bodyBlocks.append(block);
        m_bodies.append(edit);
    }
    // Typing order follows the form from top to bottom. A kit field takes no
    // focus itself (its editor does), so the order is set on the editors.
    QWidget *previous = m_title->editor();
    // Qt puts newly created widgets at the end of the focus chain, so the order is linked again
    // after each rebuild. For a feature it runs title, three answers, add files, post.
    for (OrvaneTextField *edit : m_bodies) {
        QWidget::setTabOrder(previous, edit->editor());
        previous = edit->editor();
    }
    QWidget::setTabOrder(previous, m_addFiles);
    QWidget::setTabOrder(m_addFiles, m_post);
    const bool bug = m_type == RoadmapItemType::bug;
    m_featureChip->setButtonStyle(bug ? ThemeHelper::orvaneOutlinedButtonStyle() : ThemeHelper::orvaneFilledButtonStyle());
    m_bugChip->setButtonStyle(bug ? ThemeHelper::orvaneFilledButtonStyle() : ThemeHelper::orvaneOutlinedButtonStyle());
    // The new answers are empty, so a post button enabled for the former type is disabled here.
    refresh();
}

bool RoadmapSubmitDialog::canPost() const
{
    if (m_title->controller()->text().trimmed().isEmpty())
        return false;
    // "Why it matters" is the one optional answer.
    const int required = m_type == RoadmapItemType::bug ? 4 : 2;
    for (int i = 0; i < required && i < m_bodies.size(); ++i) {
        if (m_bodies.at(i)->controller()->text().trimmed().isEmpty())
            return false;
    }
    return true;
}

RoadmapSubmission RoadmapSubmitDialog::submission() const
{
    QList<RoadmapBodySection> sections;
    const QStringList names = headings(m_type);
    // Each answer goes in with its heading, untrimmed and even when blank, so compose() also
    // receives an optional answer left empty. The title, in contrast, is trimmed.
    for (qsizetype i = 0; i < names.size() && i < m_bodies.size(); ++i)
        sections.append({names.at(i), m_bodies.at(i)->controller()->text()});
    return {m_title->controller()->text().trimmed(), RoadmapBodyFormHelper::compose(sections), m_type, m_attachments};
}

void RoadmapSubmitDialog::refresh() { m_post->setEnabled(canPost()); }

void RoadmapSubmitDialog::refreshAttachments()
{
    // This can run from the click of a remove button inside one of these rows, so deleting a row
    // at once would destroy the button while it is still emitting its signal.
    for (QWidget *row : m_attachmentRows)
        row->deleteLater();
    m_attachmentRows.clear();
    for (const ChatPendingAttachmentModel &attachment : m_attachments) {
        auto *row = new QWidget(this);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        QLabel *name = submitLabel(attachment.fileName + QStringLiteral(" · ") +
                                       ChatAttachmentHelper::formatSizeLabel(attachment.sizeBytes),
                                   false, row);
        name->setToolTip(attachment.fileName);
        line->addWidget(name, 1);
        auto *remove = new OrvaneButton(QString(), ThemeHelper::orvaneOutlinedButtonStyle(), row);
        remove->setIconName(QStringLiteral("close"));
        remove->setAccessibleName(QStringLiteral("Remove ") + attachment.fileName);
        // The id is copied because the loop's reference points into the list, which the handler
        // changes later. An index would go stale as well once an earlier file is removed.
        const QString id = attachment.id;
        connect(remove, &QAbstractButton::clicked, this, [this, id] {
            m_attachments.removeIf([&](const ChatPendingAttachmentModel &a) { return a.id == id; });
            refreshAttachments();
        });
        line->addWidget(remove);
        m_attachmentLayout->addWidget(row);
        m_attachmentRows.append(row);
    }
    const qsizetype count = m_attachments.size();
    // The text below is set even for an empty list, but stays hidden. Otherwise it gives the
    // count, the total size and the limit, with "file" for exactly one and "files" for more.
    m_attachmentSummary->setVisible(count > 0);
    m_attachmentSummary->setText(QString::number(count) + (count == 1 ? QStringLiteral(" file") : QStringLiteral(" files")) +
                                 QStringLiteral(" · ") +
                                 ChatAttachmentHelper::formatSizeLabel(RoadmapAttachmentHelper::totalBytes(m_attachments)) +
                                 QStringLiteral(" / ") +
                                 ChatAttachmentHelper::formatSizeLabel(RoadmapAttachmentHelper::kMaxReportBytes));
}

void RoadmapSubmitDialog::showMessage(const QString &text)
{ showOrvaneSnackBarText(this, text); }

// Runs one pick from the button press to the updated list. The form may be destroyed while the
// picker is open, so no member may be touched after the wait until the guard pointer has been
// checked.
QCoro::Task<void> RoadmapSubmitDialog::pickFiles()
{
    if (m_picking || !m_picker)
        co_return;
    // Set before the first suspension, so a second call made while the picker is open returns at
    // once.
    m_picking = true;
    m_addFiles->setText(QStringLiteral("Opening…"));
    m_addFiles->setEnabled(false);
    QPointer<RoadmapSubmitDialog> self(this);
    std::exception_ptr failure;
    QList<ChatPendingAttachmentModel> picked;
    try {
        QCoro::Task<QList<ChatPendingAttachmentModel>> picking = m_picker();
        picked = co_await std::move(picking);
    } catch (...) {
        // The exception is kept rather than thrown on, so that the button can first be restored;
        // otherwise it would stay disabled with its "Opening…" text.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (!picked.isEmpty()) {
        // The new files are judged together with those already attached, and a refusal adds none
        // of them. An empty pick, from a cancel or a failure, leaves the list alone.
        if (const std::optional<QString> refused = RoadmapAttachmentHelper::validatePending(picked, m_attachments))
            showMessage(*refused);
        else
            m_attachments.append(picked);
        refreshAttachments();
    }
    m_picking = false;
    m_addFiles->setText(QStringLiteral("Add files"));
    m_addFiles->setEnabled(true);
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<std::optional<RoadmapSubmission>> showRoadmapSubmitDialog(QWidget *context, RoadmapItemType type)
{
    DialogBuilder builder = [type](OrvaneModalRoute *route) -> QWidget * {
        // The post callback outlives this builder, so it watches the route through a guarded
        // pointer and does nothing once the route is gone.
        QPointer<OrvaneModalRoute> open(route);
        auto *form = new RoadmapSubmitDialog(
            type,
            [open](RoadmapSubmission submission) {
                if (open)
                    open->pop(QVariant::fromValue(submission));
            },
            &RoadmapAttachmentHelper::pickFiles);
        OrvaneDialogShellOptions options;
        options.title = QStringLiteral("Ask the community");
        options.subtitle = QStringLiteral("Fill out the form below — others can vote and share opinions.");
        options.icon = QStringLiteral("forum");
        options.maxWidth = 640;
        options.scrollable = true;
        options.content = form;
        options.actions = QList<QWidget *>{form->postButton()};
        auto *shell = new OrvaneDialogShell(options);
        // Queued, so the focus is set from the event loop after the builder has returned the
        // shell, not while the dialog is still being put together. If the field is deleted before
        // then, nothing happens.
        QMetaObject::invokeMethod(form->titleField(), [field = QPointer<OrvaneTextField>(form->titleField())] {
            if (field)
                field->setFocus(Qt::OtherFocusReason);
        }, Qt::QueuedConnection);
        return shell;
    };
    QCoro::Task<std::optional<QVariant>> showing = showOrvaneDialog(context, std::move(builder));
    const std::optional<QVariant> result = co_await std::move(showing);
    // Closing the dialog without posting gives no result, and a value of another type is treated
    // the same way, so the caller sees a submission only after a post.
    if (!result || !result->canConvert<RoadmapSubmission>())
        co_return std::nullopt;
    co_return result->value<RoadmapSubmission>();
}

} // namespace orvane
