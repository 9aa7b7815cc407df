/*
 * Loads the poster's preferences into a dialog and stores them again on Apply. Form_Load fills the
 * controls from the settings and ticks the rows now hidden, remembering those ticks.
 * Command1_Click copies the controls into the settings, drops the category selector if the site
 * changed, rewrites the hidden rows only if the ticks differ from the remembered ones, and saves
 * the configuration last.
 */
#include "listing/ui/posterprefsform.h"

#include "core/configfile.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/settings.h"
#include "core/windowstate.h"
#include "listing/postertable.h"
#include "listing/ui/catselectorform.h"
#include "listing/valuelists.h"
#include "platform/dialogs.h"
#include "platform/tablefile.h"

#include <QFile>

namespace bm {

bool writehiderows(const QStringList& labels)
{
    // No labels means no file; one that is already missing counts as success.
    if (labels.isEmpty())
        return !QFile::exists(hiddenrowsfile()) || QFile::remove(hiddenrowsfile());
    QByteArray bytes;
    // One label to a line, the last one ended too: A and B become "A\r\nB\r\n".
    for (const QString& label : labels)
        bytes += label.toUtf8() + "\r\n";
    try {
        writeFileAtomically(hiddenrowsfile(), bytes);
        return true;
    } catch (const TableFileError&) {
        return false;
    }
}

posterprefsform::posterprefsform(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    connect(Command1, &QPushButton::clicked, this, &posterprefsform::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &QDialog::reject);
    connect(Command3, &QPushButton::clicked, this, &posterprefsform::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &posterprefsform::Command4_Click);
    Form_Load();
}

void posterprefsform::Form_Load()
{
    const Settings& s = settings();
    Check1->setChecked(s.manualcategory != 0);
    Check2->setChecked(s.manualimagenames != 0);
    Check3->setChecked(s.posttaxonshipping != 0);
    Text1->setText(s.originzip);
    Check4->setChecked(s.ignoreauctiontype != 0);
    Check5->setChecked(s.failifnotinstock != 0);
    Check6->setChecked(s.failifalreadyup != 0);
    Check7->setChecked(s.postsite == QLatin1String("UK"));
    (s.convertusebin != 0 ? Option2 : Option1)->setChecked(true);
    List1->clear();
    loadedhidden_.clear();
    // A list that cannot be had counts as empty, so no row is ticked.
    const QStringList hidden = readhiddenrowlabels().value_or(QStringList());
    for (const QString& label : valuelisttexts(QStringLiteral("hiderows"))) {
        auto* item = new QListWidgetItem(label, List1);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(hidden.contains(label) ? Qt::Checked : Qt::Unchecked);
        // Remembered in the order of List1, the order in which Command1_Click collects the ticks,
        // so the two lists compare equal when nothing changed. A hidden label that List1 does not
        // offer is left out, and a changed list is written without it.
        if (hidden.contains(label))
            loadedhidden_ << label;
    }
}

void posterprefsform::Command1_Click()
{
    const auto flag = [](const QCheckBox* box) { return static_cast<std::int16_t>(box->isChecked() ? 1 : 0); };
    setSetting(&Settings::manualcategory, flag(Check1));
    setSetting(&Settings::manualimagenames, flag(Check2));
    setSetting(&Settings::posttaxonshipping, flag(Check3));
    setSetting(&Settings::originzip, Text1->text());
    setSetting(&Settings::ignoreauctiontype, flag(Check4));
    setSetting(&Settings::failifnotinstock, flag(Check5));
    setSetting(&Settings::failifalreadyup, flag(Check6));
    const bool uk = Check7->isChecked();
    // Compared before postsite is stored below; afterwards the two would agree and the selector
    // would keep the old site's categories.
    if (uk != (settings().postsite == QLatin1String("UK"))) {
        // The category tree holds the other site's categories: its next opening reads this site's.
        windowstate().status.setText(QStringLiteral("Unloading Category Data..."));
        unloadcatselectorform();
        windowstate().status.setText(QString());
    }
    // Only "UK" or an empty text is stored: any other site in the settings becomes empty on Apply.
    setSetting(&Settings::postsite, uk ? QStringLiteral("UK") : QString());
    setSetting(&Settings::convertusebin, static_cast<std::int16_t>(Option1->isChecked() ? 0 : 1));
    QStringList hidden;
    for (int i = 0; i < List1->count(); ++i) {
        if (List1->item(i)->checkState() == Qt::Checked)
            hidden << List1->item(i)->text();
    }
    // The file is touched only when the ticks changed. A failed write is reported, but the other
    // preferences are still saved and the dialog closes.
    if (hidden != loadedhidden_ && !writehiderows(hidden))
        dialogs().message(QStringLiteral("The rows to hide could not be saved to ") + hiddenrowsfile(),
                          QStringLiteral("Poster Preferences"), MsgButtons::OkOnly, MsgIcon::Exclamation);
    saveconfig();
    accept();
}

void posterprefsform::Command3_Click()
{
    if (dialogs().message(QStringLiteral("Un-hide all rows ?"), QStringLiteral("Confirm Un-hide All"), MsgButtons::YesNo,
                          MsgIcon::Question)
        == MsgResult::No)
        return;
    // Only the ticks go here. The file is removed on Apply, when writehiderows gets an empty list;
    // Cancel keeps the rows hidden.
    for (int i = 0; i < List1->count(); ++i)
        List1->item(i)->setCheckState(Qt::Unchecked);
}

void posterprefsform::Command4_Click()
{
    shellx(vendorsite() + QStringLiteral("/Help/posterprefs.htm"), QStringLiteral("open"));
}

void showposterprefsform()
{
    posterprefsform dialog;
    dialogs().exec(dialog);
}

} // namespace bm
