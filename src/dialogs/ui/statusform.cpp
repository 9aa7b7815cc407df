#include "dialogs/ui/statusform.h"

#include "core/casefile.h"
#include "core/folderstore.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/hooks.h"
#include "core/statustable.h"
#include "core/storetransaction.h"
#include "dialogs/iconchoice.h"
#include "dialogs/ui/imagelist.h"
#include "dialogs/ui/modaldialogs.h"
#include "platform/dialogs.h"
#include "platform/grid.h"
#include "platform/savefile.h"
#include "platform/tablefile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>

#include <stdexcept>

namespace bm {
namespace statusform_detail {

const QString kCurrent = QStringLiteral("Current & Recent");
const QString kCompleted = QStringLiteral("Completed");

// An error box of the editor: "Error #" number " | " description, exclamation icon.
void errorBox(int number, const QString& description, const QString& title)
{
    msgbox(QStringLiteral("Error #%1 | ").arg(number) + description, MsgButtons::OkOnly, title, MsgIcon::Exclamation);
}

} // namespace statusform_detail

namespace stfd = statusform_detail;

statusform::statusform(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    connect(Combo1, &QComboBox::activated, this, &statusform::Combo1_Click);
    connect(Check1, &QCheckBox::toggled, this, &statusform::Check1_Click);
    connect(Image1, &QToolButton::clicked, this, &statusform::Image1_Click);
    connect(Command1, &QPushButton::clicked, this, &statusform::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &statusform::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &statusform::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &statusform::Command4_Click);
    connect(Command5, &QPushButton::clicked, this, &statusform::Command5_Click);
}

void statusform::showEvent(QShowEvent* event)
{
    // Form_Activate: the editor always opens in its normal size.
    setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
    QDialog::showEvent(event);
}

void statusform::selectEntry(int index)
{
    {
        const QSignalBlocker quiet(Combo1);
        Combo1->setCurrentIndex(index);
    }
    Combo1_Click();
}

void statusform::setNoIcon(bool on)
{
    // Set from here as by the seller's click: Check1_Click runs when the value changes.
    Check1->setChecked(on);
}

void statusform::clearPicture()
{
    Image1->setIcon(QIcon());
}

void statusform::showIcon(const QString& key)
{
    if (hooks().mainwindow.iconmissing(key))
        throw std::out_of_range("Element not found");
    Image1->setIcon(pictureLists().ImageList1.icon(key));
    const QStringList keys = treePictureKeys();
    const qsizetype at = keys.indexOf(key);
    m_iconindex = at >= 0 ? static_cast<int>(at) + 1 : 1;
}

void statusform::closeEditor(int result)
{
    done(result);
}

void statusform::initialize(int row)
{
    loadstatuslist();
    m_statusrow = row;
    const Grid& table = brindgrid();
    if (row < 0 || row >= table.Rows())
        return;   // no status to show: the window opens without a selection
    const QString icon = table.TextMatrix(row, 3).toLower();
    try {
        if (icon.isEmpty()) {
            clearPicture();
            m_iconkey.clear();
            setNoIcon(true);
        } else {
            showIcon(icon);
            setNoIcon(false);
            m_iconkey = icon;
        }
        const int entry = Combo1->findText(table.TextMatrix(row, 1), Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (entry >= 0)
            selectEntry(entry);
    } catch (const std::exception&) {
        // The window opens as far as it got.
    }
}

void statusform::loadstatuslist()
{
    const QSignalBlocker quiet(Combo1);
    Combo1->clear();
    for (const QString& status : editorstatuslist(brindgrid()))
        if (notinstatuslist(status))
            Combo1->addItem(status);
    Combo1->setCurrentIndex(-1);
}

bool statusform::notinstatuslist(const QString& status) const
{
    return Combo1->findText(status, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0;
}

void statusform::Combo1_Click()
{
    try {
        const QString chosen = Combo1->currentText();
        const Grid& table = brindgrid();
        m_statusrow = statusTableRow(table, chosen);
        if (m_statusrow >= 0) {
            const QString icon = table.TextMatrix(m_statusrow, 3).toLower();
            if (!iconfileexists(icon))
                setNoIcon(true);
            if (icon.isEmpty()) {
                clearPicture();
                setNoIcon(true);
            } else {
                showIcon(icon);
                m_iconkey = icon;
                setNoIcon(false);
            }
        }
        m_newstatus = false;
        Command3->setEnabled(chosen != stfd::kCurrent && chosen != stfd::kCompleted);
    } catch (const std::exception& e) {
        stfd::errorBox(35601, QString::fromUtf8(e.what()), QStringLiteral("Error Selecting Status"));
    }
}

void statusform::Check1_Click()
{
    if (Check1->isChecked()) {
        clearPicture();
        return;
    }
    if (m_iconindex != 0)
        return;
    const QStringList keys = treePictureKeys();
    m_iconindex = 1;
    m_iconkey = keys.isEmpty() ? QString() : keys.front();
    if (!m_iconkey.isEmpty())
        Image1->setIcon(pictureLists().ImageList1.icon(m_iconkey));
}

void statusform::Image1_Click()
{
    m_iconkey = geticon();
    if (m_iconkey.isEmpty())
        return;
    try {
        showIcon(m_iconkey);
    } catch (const std::exception& e) {
        // An icon put into \Icons after the start is not in the icon list yet; the key stays chosen.
        stfd::errorBox(35601, QString::fromUtf8(e.what()), QStringLiteral("Bad Icon File. Try Another"));
    }
}

QString statusform::geticon()
{
    const std::optional<IconChoice> chosen = chooseicon(QStringLiteral("Choose Icon for this Status Folder"));
    if (!chosen)
        return m_iconkey;   // cancelled: the icon chosen before stays
    setNoIcon(!chosen->inIconFolder);
    return chosen->key;
}

void statusform::Command1_Click()
{
    const QString text = Combo1->currentText();
    if (text.isEmpty())
        return;
    if (msgbox(QStringLiteral("Apply Changes ?"), MsgButtons::YesNo, QStringLiteral("Confirm Apply Changes"),
               MsgIcon::Exclamation)
        == MsgResult::No) {
        closeEditor(QDialog::Rejected);
        return;
    }
    if (text.trimmed().isEmpty()) {
        selectEntry(0);
        Command2->setEnabled(true);
        return;
    }
    Grid& table = brindgrid();
    if (m_newstatus) {
        table.AddItem({QString(), QString(), QString(), QString()});
        m_statusrow = table.Rows() - 1;
    }
    if (m_statusrow < 0 || m_statusrow >= table.Rows()) {
        closeEditor(QDialog::Rejected);
        return;
    }
    table.setTextMatrix(m_statusrow, 1, text);
    table.setTextMatrix(m_statusrow, 3, Check1->isChecked() ? QString() : m_iconkey.toLower());
    m_newstatus = false;
    try {
        reloadfoldersetup();
    } catch (const TableFileError& e) {
        // The change stays in the table and goes to brind.cfg with its next save.
        stfd::errorBox(75, e.message(), QStringLiteral("Error Applying Changes"));
    }
    closeEditor(QDialog::Accepted);
}

void statusform::Command2_Click()
{
    const QString name = inputdialog(false, QStringLiteral("Enter Status Name"), QStringLiteral("Add Status Folder"),
                                     QString());
    if (name.isEmpty())
        return;
    if (const std::optional<Refusal> refused = newstatusrefusal(name, brindgrid())) {
        msgbox(refused->text, MsgButtons::OkOnly, refused->title, MsgIcon::Exclamation);
        return;
    }
    if (msgbox(QStringLiteral("Add \"") + name + QStringLiteral("\" Status Folder?"), MsgButtons::YesNo,
               QStringLiteral("Confirm Add New Status Folder"), MsgIcon::Question)
        == MsgResult::No)
        return;
    {
        const QSignalBlocker quiet(Combo1);
        Combo1->addItem(name);
    }
    selectEntry(Combo1->count() - 1);
    clearPicture();
    m_iconkey.clear();
    setNoIcon(true);
    Image1_Click();
    m_newstatus = true;
    Command2->setEnabled(false);
    Combo1->setFocus();
    Command1_Click();
}

bool statusform::deletestandard(const QString& status)
{
    if (!isbuiltinstatus(status))
        return false;
    msgbox(QStringLiteral("You can only Delete Custom Statuses that you have Added"), MsgButtons::OkOnly,
           QStringLiteral("Attempt to Delete Built-in Status"), MsgIcon::Exclamation);
    return true;
}

bool statusform::deleteanyway(const QString& status)
{
    const QString path = folderfilepath(statusfolderkey(status));
    if (path.isEmpty() || !QFile::exists(path))
        return true;
    if (msgbox(QStringLiteral("Data Exists for Status \"") + status
                   + QStringLiteral("\"\r\n          Delete this Status anyway ?"),
               MsgButtons::YesNo, QStringLiteral("Confirm Delete Status"), MsgIcon::Critical, kNoByDefault)
        == MsgResult::No)
        return false;
    // The file goes only when no other status keeps its records in it ("Paid" going, "paid" staying
    // in Paid.dat); a file that cannot be deleted stays and the deletion goes on.
    deleteStatusFolderFileIfUnused(brindgrid(), status, statusrowanycase(brindgrid(), status));
    return true;
}

void statusform::Command3_Click()
{
    const QString status = Combo1->currentText();
    if (status.isEmpty())
        return;
    if (deletestandard(status))
        return;
    if (m_newstatus) {
        msgbox(QStringLiteral("Add New Status Aborted"), MsgButtons::OkOnly, QString(), MsgIcon::Information);
        selectEntry(0);
        return;
    }
    if (msgbox(QStringLiteral("Delete \"") + status + QStringLiteral("\" Status ?"), MsgButtons::YesNo,
               QStringLiteral("Confirm Delete Status"), MsgIcon::Question, kNoByDefault)
        == MsgResult::No)
        return;
    try {
        if (!deleteanyway(status))
            return;
        Grid& table = brindgrid();
        m_statusrow = statusrowanycase(table, status);
        if (m_statusrow >= 0) {
            if (!table.TextMatrix(m_statusrow, 0).isEmpty()) {
                // A form letter's row: the letter stays, without a status.
                table.setTextMatrix(m_statusrow, 1, QString());
                if (Check1->isChecked())
                    table.setTextMatrix(m_statusrow, 3, QString());
            } else {
                table.RemoveItem(m_statusrow);
            }
        }
        // The shown folder was this status: its records went with its file, and a later save of the
        // grid would bring them back under a status no folder shows.
        const bool stillListed = statusTableRow(table, status) >= 0;
        if (!stillListed && g().currentfolderkey == statusfolderkey(status)) {
            // A file kept for another status that shares it keeps the shown records too. When they
            // cannot be saved there (the seller has been told) they stay shown, as a folder switch
            // keeps them: loading another folder over them would lose their changes.
            const bool fileKept = QFile::exists(folderfilepath(g().currentfolderkey));
            // A folder whose load failed holds none of them: nothing to keep (its load told it).
            if (!fileKept || !gridloadedwhole(fromgrid()) || savefolder(g().currentfolderkey)) {
                g().currentfolderkey = QStringLiteral("ST-Current & Recent");
                loadfolder(g().currentfolderkey);
            }
        }
        reloadfoldersetup();
        if (!stillListed && g().currentfolderkey == QLatin1String("ST-Current & Recent"))
            selectfoldernode();
        loadstatuslist();
    } catch (const TableFileError& e) {
        stfd::errorBox(75, e.message(), QStringLiteral("Error Deleting Status"));
    } catch (const std::exception& e) {
        stfd::errorBox(5, QString::fromUtf8(e.what()), QStringLiteral("Error Deleting Status"));
    }
    closeEditor(QDialog::Accepted);
}

void statusform::Command4_Click()
{
    closeEditor(QDialog::Rejected);
}

void statusform::Command5_Click()
{
    shellx(vendorsite() + QStringLiteral("/Help/statuseditor.htm"), QStringLiteral("open"));
}

void showstatusform(int row)
{
    statusform form;
    form.initialize(row);
    dialogs().exec(form);
}

void editstatusfolders()
{
    if (const std::optional<int> row = statusrowtoedit())
        showstatusform(*row);
}

} // namespace bm
