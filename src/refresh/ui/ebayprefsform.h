#pragma once

#include "ui_ebayprefsform.h"

#include <QDialog>
#include <QString>

namespace bm {

// The "eBay Refresh Preferences" window: the settings that steer the refresh (days of listings read,
// reserve look-ups, the store quantity shortcut, the auto-refresh interval, the eBay site and its
// uses, the adult sign-in, the checkout details), written on Apply only.

// The refresh period's box text for a period ("1 Day", else "<period> Days").
QString refreshperiodtext(const QString& period);
// The interval box's text (minutes) as seconds: rounded, at least 60 (also for no number); -1 when
// the number is too large to keep, and the old interval stays.
long long autorefreshsecondsfromtext(const QString& text);

// The window is laid out in ebayprefsform.ui: Frame1..Frame7, Combo1..Combo3, Check1..Check6, Text1,
// Label1, Label2, Command1 (Apply), Command2 (Cancel), Command3 (Update eBayvars Data), Command4 (Help).
class Ebayprefsform : public QDialog, private Ui::Ebayprefsform
{
    Q_OBJECT

public:
    explicit Ebayprefsform(QWidget* parent = nullptr);

    void Form_Load();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Check5_Click();
};

// Opens the window modally through the dialog host.
void showebayprefsform();

} // namespace bm
