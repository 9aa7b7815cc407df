#pragma once

#include "ui_statusform.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <optional>

namespace bm {

class Grid;

// The status folder editor's rules, apart from its window.

// The statuses of the table as the editor lists them: each status cell that is not empty, once, in
// table order (a status of blanks is listed).
QStringList editorstatuslist(const Grid& table);
// The six statuses every table keeps; they cannot be deleted (compared exactly).
bool isbuiltinstatus(const QString& status);

// Why a name typed for a new status folder is refused: the message and its title, or nothing when
// it may be added. The fixed folders and names a row carries already (letter case ignored) "exist";
// "STOREWIN", "ENDED" and every other name whose folder file would be one of the program's own
// files are system files; a name whose folder file would be an existing status's file ("Not_Paid"
// beside "Not Paid", "paid" beside "Paid") exists already too; a name too long for the disk to name
// the folder's files, and any name once the tree shows no more status folders, is refused.
struct Refusal {
    QString text;
    QString title;
};
std::optional<Refusal> newstatusrefusal(const QString& name, const Grid& table);

// The first row carrying exactly that status, else the first carrying it in another letter case;
// -1 for none. Twins such as "Paid" and "paid" each find their own row.
int statusrowanycase(const Grid& table, const QString& status);

// "Status Folder Editor": add a status folder, delete one the seller added, choose a folder's icon.
// Every change saves the status table and rebuilds the folder tree (reloadfoldersetup) and closes the
// window; Close changes nothing.
class statusform : public QDialog, private Ui::statusform
{
    Q_OBJECT

public:
    explicit statusform(QWidget* parent = nullptr);

    void initialize(int row);
    void loadstatuslist();
    bool notinstatuslist(const QString& status) const;
    bool deletestandard(const QString& status);
    bool deleteanyway(const QString& status);
    QString geticon();

    void Combo1_Click();
    void Check1_Click();
    void Image1_Click();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();

    // The state the window keeps while open.
    int statusrow() const { return m_statusrow; }
    QString iconkey() const { return m_iconkey; }
    int iconindex() const { return m_iconindex; }
    bool newstatus() const { return m_newstatus; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Selects a list entry as the seller would, which runs Combo1_Click.
    void selectEntry(int index);
    void setNoIcon(bool on);
    void showIcon(const QString& key);
    void clearPicture();
    // Ends the window after a change or a "No" to "Apply Changes ?".
    void closeEditor(int result);

    int m_statusrow = -1;
    QString m_iconkey;
    int m_iconindex = 0;
    bool m_newstatus = false;
};

// Opens the editor on a status-table row (-1: none), modally.
void showstatusform(int row);

} // namespace bm
