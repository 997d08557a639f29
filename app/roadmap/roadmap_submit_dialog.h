#pragma once

#include "app/remote/chat_pending_attachment_model.h"
#include "app/roadmap/roadmap_item_model.h"

#include <QList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;
class QVBoxLayout;

namespace orvane {

class OrvaneTextField;

class OrvaneButton;

// What the dialog hands to the board: the trimmed title, the composed
// sections, the type and the files picked.
struct RoadmapSubmission {
    QString title;
    QString description;
    RoadmapItemType type = RoadmapItemType::feature;
    QList<ChatPendingAttachmentModel> attachments;
};

// The form of "Ask the community": the type, a title and the type's
// questions, and the files to attach. It only collects and checks.
class RoadmapSubmitDialog : public QWidget {
    Q_OBJECT
public:
    using Picker = std::function<QCoro::Task<QList<ChatPendingAttachmentModel>>()>;

    RoadmapSubmitDialog(RoadmapItemType type, std::function<void(RoadmapSubmission)> onPost, Picker picker,
                        QWidget *parent = nullptr);

    RoadmapItemType type() const { return m_type; }
    void setType(RoadmapItemType type);
    OrvaneTextField *titleField() const { return m_title; }
    // The shown body fields of the type, in order.
    const QList<OrvaneTextField *> &bodyFields() const { return m_bodies; }
    OrvaneButton *postButton() const { return m_post; }
    OrvaneButton *addFilesButton() const { return m_addFiles; }
    const QList<ChatPendingAttachmentModel> &attachments() const { return m_attachments; }
    bool canPost() const;
    RoadmapSubmission submission() const;
    QCoro::Task<void> pickFiles();

    static QStringList headings(RoadmapItemType type);

private:
    void buildBodies();
    void refresh();
    void refreshAttachments();
    void showMessage(const QString &text);

    RoadmapItemType m_type;
    std::function<void(RoadmapSubmission)> m_onPost;
    Picker m_picker;
    OrvaneButton *m_featureChip;
    OrvaneButton *m_bugChip;
    OrvaneTextField *m_title;
    QVBoxLayout *m_bodyLayout;
    QList<OrvaneTextField *> m_bodies;
    QList<QWidget *> m_bodyBlocks;
    QVBoxLayout *m_attachmentLayout;
    QLabel *m_attachmentSummary;
    QList<QWidget *> m_attachmentRows;
    OrvaneButton *m_addFiles;
    OrvaneButton *m_post;
    QList<ChatPendingAttachmentModel> m_attachments;
    bool m_picking = false;
};

// Opens the dialog; none when it was dismissed.
QCoro::Task<std::optional<RoadmapSubmission>> showRoadmapSubmitDialog(QWidget *context, RoadmapItemType type);

} // namespace orvane

Q_DECLARE_METATYPE(orvane::RoadmapSubmission)
