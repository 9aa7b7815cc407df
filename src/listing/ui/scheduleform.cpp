/*
 * Lets the seller pick a start day and time and then posts the current listing with them. The two
 * shared fields `schedstartday` and `schedstarttime` carry the schedule to the posting. They are
 * emptied when the dialog is built, filled just before the posting starts and emptied again once
 * the dialog has ended.
 */
#include "listing/ui/scheduleform.h"

#include "core/helpers.h"
#include "core/settings.h"
#include "listing/listingglobals.h"
#include "listing/schedule.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "publish/ui/postcommand.h"

namespace bm {

scheduleform::scheduleform(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    listingg().schedstartday.clear();
    listingg().schedstarttime.clear();
    Combo1->addItems(scheduledays(clock().today()));
    Combo1->setCurrentIndex(0);
    const Settings& s = settings();
    // Local time needs both a server entered and one selected. The one flag picks the frame's
    // title and the list of times, so the two agree.
    const bool local = !s.ebayserver.isEmpty() && s.postselectedserver != 0;
    Frame2->setTitle(local ? QStringLiteral("Start Time (Local Time)") : QStringLiteral("Start Time (eBay Time)"));
    Combo2->addItems(scheduletimes(local));
    Combo2->setCurrentIndex(0);
    connect(Command1, &QPushButton::clicked, this, &scheduleform::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &scheduleform::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &scheduleform::reject);
}

void scheduleform::Command1_Click()
{
    const QString day = schedulestartday(Combo1->currentText());
    const QString time = schedulestarttime(Combo2->currentText());
    // A typed day or time that is none would post the listing at once: the seller is asked again.
    if (day.isEmpty() || time.isEmpty()) {
        dialogs().message(QStringLiteral("Choose a start day and a start time from the lists."),
                          QStringLiteral("Scheduled Post"), MsgButtons::OkOnly, MsgIcon::Exclamation);
        return;
    }
    // Both fields must be set before postcurrentitem(), which runs inside this click.
    // showscheduleform() is still waiting in exec meanwhile, so its clearing comes only after the
    // call has returned.
    listingg().schedstartday = day;
    listingg().schedstarttime = time;
    hide();
    postcurrentitem();
    accept();
}

void scheduleform::Command2_Click()
{
    shellx(vendorsite() + QStringLiteral("/Help/schedule.htm"), QStringLiteral("open"));
}

void scheduleform::reject()
{
    listingg().schedstartday.clear();
    listingg().schedstarttime.clear();
    QDialog::reject();
}

void showscheduleform()
{
    scheduleform dialog;
    dialogs().exec(dialog);
    // The posting is over (or never began): the schedule belongs to this one listing.
    listingg().schedstartday.clear();
    listingg().schedstarttime.clear();
}

} // namespace bm
