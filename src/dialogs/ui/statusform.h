#pragma once

#include "dialogs/statusrules.h"

#include "ui_statusform.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <optional>

namespace bm {

class Grid;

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
// Opens the editor on the status of the selected tree node (statusrowtoedit).
void editstatusfolders();

} // namespace bm
