#pragma once

#include "ui_scheduleform.h"

#include <QDialog>

namespace bm {

// "Scheduled Post": the start day (Combo1) and time (Combo2). Its load empties `schedstartday` and
// `schedstarttime`; "Preview" (Command1) sets them, hides the window and posts the listing; "Help"
// (Command2) opens the vendor's page; "Cancel" (Command3) and the close box unload it, which empties
// them again.
class scheduleform : public QDialog, private Ui::scheduleform
{
    Q_OBJECT

public:
    explicit scheduleform(QWidget* parent = nullptr);
    void Command1_Click();
    void Command2_Click();
    void reject() override;
};

// The poster's "ScheduledPost" button: the dialog shown modally; its "Preview" posts the listing.
void showscheduleform();

} // namespace bm
