/*
 * Asks for an age in days, turns it into a cut-off date the seller must confirm, and passes that
 * date to the archiving. archivedata drives the run; the dialog only checks and holds the typed
 * text, so the number, the date and the result boxes are worked out after it has closed. Nothing
 * is archived unless the dialog was accepted and the date answered with Yes.
 */
#include "archive/ui/archivesetupform.h"

#include "archive/archiving.h"
#include "dialogs/failurebox.h"
#include "core/busyscope.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/windowstate.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/eventloop.h"

#include <QFontMetrics>

namespace bm {

archivesetupform::archivesetupform(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    // Room for five digits and the box's frame, no more: the age reads as a part of the sentence.
    Text1->setFixedWidth(Text1->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 16);
    // Connected by hand, since setupUi pairs up only slots named on_object_signal.
    connect(Command1, &QPushButton::clicked, this, &archivesetupform::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &archivesetupform::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &archivesetupform::Command3_Click);
}

void archivesetupform::setAgeText(const QString& text)
{
    Text1->setText(text);
    // The age offered is typed over at once.
    Text1->selectAll();
    Text1->setFocus();
}

QString archivesetupform::ageText() const
{
    return Text1->text();
}

void archivesetupform::Command1_Click()
{
    if (archiveageaccepted(Text1->text())) {
        accept();
        return;
    }
    dialogs().message(QStringLiteral("Must be at least 30 days old"), QStringLiteral("Invalid Archive Parameter"),
                      MsgButtons::OkOnly, MsgIcon::Information);
    Text1->setFocus();
}

void archivesetupform::Command2_Click()
{
    reject();
}

void archivesetupform::Command3_Click()
{
    shellx(archivehelppage(), QStringLiteral("open"));
}

QString archivehelppage()
{
    return vendorsite() + QStringLiteral("/Help/archivedata.htm");
}

void archivedata()
{
    QString age;
    {
        archivesetupform form;
        form.setAgeText(QStringLiteral("60"));
        g().dialogcancelled = false;
        if (dialogs().exec(form) != QDialog::Accepted)
            return;
        age = form.ageText();
    }
    const std::optional<int> days = archiveage(age);
    if (!days) {
        showErrorBox(6, QStringLiteral("Overflow"), QString::fromLatin1(kArchivingErrorTitle));
        return;
    }
    if (*days == 0)
        return;
    // 60 days before 1 July gives 2 May. The seller confirms this text and the same text is parsed
    // back below, so the date used stays the confirmed one even when midnight passes while the box
    // is open; the two date formats must stay in step.
    const QString cutoff = formatDateText(clock().today().addDays(-*days));
    if (dialogs().message(QStringLiteral("Archive Data where Completed Date is ") + cutoff
                              + QStringLiteral(" or Older"),
                          QStringLiteral("Confirm Archive Date"), MsgButtons::YesNo, MsgIcon::Question)
        != MsgResult::Yes)
        return;
    ArchiveOutcome outcome;
    {
        BusyScope scope;
        scope.setExitStatusText(QString());
        windowstate().status.setText(QStringLiteral("Archiving Data..."));
        // Lets the status text be painted before the archiving holds the thread.
        doevents();
        outcome = archivecompleted(*parseDateText(cutoff));
    }
    // The busy state has ended here, before any box opens.
    showFailures(outcome.told);
    if (outcome.finished)
        dialogs().message(QStringLiteral("Finished Archiving Data"), QStringLiteral("Archiving Complete"),
                          MsgButtons::OkOnly, MsgIcon::Information);
}

} // namespace bm
