#pragma once

#include "ui_searchform.h"

#include <QDialog>
#include <QString>
#include <QStringList>

namespace bm {

// "Search Database": finds records by one field in the shown status folder or in every status
// folder, selects them in the record grid and hands them to the invoice window, folder by folder.

// The folders one search walks: the shown folder first, then (allfolders) every other status folder
// of the tree in tree order. However many status folders the table holds, all are searched; statuses
// that share one folder file are one folder, listed under the first of their names.
QStringList searchfolderlist(bool allfolders);
// The terms of a column search: the trimmed text cut at each comma, the pieces kept as they are
// ("A, B" gives "A" and " B").
QStringList searchterms(const QString& text);

// The search dialog. It stays loaded, hidden, between searches, so the next search offers its text
// and field again; Cancel sets dialogcancelled and the search unloads it.
class searchform : public QDialog, private Ui::searchform
{
    Q_OBJECT

public:
    explicit searchform(QWidget* parent = nullptr);

    // Each time it is shown: the whole text selected and focused, the check boxes from the settings.
    void Form_Activate();
    void Command1_Click();
    void Command2_Click();
    void reject() override;

    QString searchText() const;
    QString field() const;
};

// The loaded search dialog, created at first use.
searchform& searchforminstance();
// Unloads it: the next search starts with a fresh dialog.
void unloadsearchform();

// One search with the dialog (the "&Search Database" menu command and the "Search" toolbar
// button); with "Keep Search Box Open" ticked the dialog comes back after each search.
void searchentry();
// Both searches end with the first folder shown, its matches selected and the first of them in
// view, and the count of what was found on the status line ("No records found", "3 records found",
// "5 records found in all folders, 2 of them in this folder").

// Selects, folder by folder, the records whose "Description" holds the upper-cased term anywhere
// (commas are part of the term), saving each folder after its invoices; the first folder is shown
// again at the end (read again only when the walk left it and its file or the change journal was
// written since: otherwise its rows are put back as the walk left them).
void searchdescription(const QString& term, bool allfolders);
// Selects the records whose cell in the column keyed `field` begins with one of the comma-separated
// terms (letter case ignored); an invoice number found is not looked for in later folders.
void searchcolumn(const QString& term, const QString& field, bool allfolders);

} // namespace bm
