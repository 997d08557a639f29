/*
 * Builds one box per record in the constructor and has no way to update them, so changed records
 * need a new widget. The copy buttons are collected in record order, while the boxes own them.
 */
#include "app/publish/publish_dns_table_widget.h"

#include "app/billing/billing_text_label.h"
#include "app/publish/publish_kit.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/theme_helper.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace orvane {

PublishDnsTableWidget::PublishDnsTableWidget(const QList<DnsRecordModel> &records, QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    for (const DnsRecordModel &record : records) {
        auto *box = new QFrame(this);
        box->setObjectName(QStringLiteral("publishDnsRecord"));
        // The object name in the selector limits the style to the frame; a bare rule would give
        // the labels inside the same background and border.
        box->setStyleSheet(QStringLiteral("#publishDnsRecord { background: #1F2230; border: 1px solid "
                                          "rgba(213,210,208,43); border-radius: 10px; }"));
        auto *boxColumn = new QVBoxLayout(box);
        boxColumn->setContentsMargins(12, 8, 8, 8);
        boxColumn->setSpacing(4);
        auto *line = new QHBoxLayout;
        line->setSpacing(8);
        auto *pill = billingTextLabel(record.type, box, 11, 700, OrvaneColors::accent);
        pill->setObjectName(QStringLiteral("publishDnsPill"));
        pill->setWordWrap(false);
        pill->setStyleSheet(QStringLiteral("#publishDnsPill { background: rgba(242,102,35,36); border-radius: 6px; "
                                           "padding: 1px 6px; }"));
        line->addWidget(pill);
        auto *target = billingTextLabel(QString(), box, 12, 500, OrvaneColors::text);
        // The text is shortened to one line below, so it must not wrap.
        target->setWordWrap(false);
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        mono.setPixelSize(12);
        // The font has to be set before the text is shortened, because the width is measured with
        // the label's own font metrics.
        target->setFont(mono);
        const QString full = record.name + QStringLiteral(" → ") + record.value;
        // Text wider than 360 pixels ends in an ellipsis; the tooltip keeps the whole line, and
        // copying uses the record, not this label.
        target->setText(target->fontMetrics().elidedText(full, Qt::ElideRight, 360));
        target->setToolTip(full);
        line->addWidget(target, 1);
        ButtonStyle style = ThemeHelper::orvaneDialogHeaderIconButtonStyle(15, 28);
        auto *copy = new OrvaneButton(QString(), style, box);
        copy->setIconName(QStringLiteral("content_copy"));
        copy->setToolTip(record.copyLabel);
        copy->setAccessibleName(record.copyLabel);
        // The handler holds a copy of the record, since the list passed in may be gone by the time
        // of a click, and a guarded pointer to the table for the snack bar.
        const QPointer<PublishDnsTableWidget> self(this);
        connect(copy, &OrvaneButton::clicked, this, [self, record] {
            // The clipboard does not depend on the table, so it is filled before the pointer is
            // tested.
            QGuiApplication::clipboard()->setText(record.copyText());
            if (self)
                publishSnackBar(self, record.copyLabel + QStringLiteral(" copied"));
        });
        m_copy << copy;
        line->addWidget(copy);
        boxColumn->addLayout(line);
        // Both extra lines are optional, and an unset one takes no space.
        if (record.proxyHint)
            boxColumn->addWidget(billingTextLabel(*record.proxyHint, box, 11, 400, OrvaneColors::mutedText));
        if (record.note)
            boxColumn->addWidget(billingTextLabel(*record.note, box, 11, 400, OrvaneColors::text));
        column->addWidget(box);
    }
}

} // namespace orvane
