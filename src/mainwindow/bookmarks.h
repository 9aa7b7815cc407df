#pragma once

#include "ui_bookmarkform.h"

#include <QDialog>
#include <QString>

#include <utility>
#include <vector>

namespace bm {

// The bookmark dialog "Bookmark Add/Edit": the address box Text2, the title box Text1, Command1
// "&Apply" (closes it keeping both boxes) and Command2 "&Cancel" (empties the title box and closes it).
class bookmarkform : public QDialog, private Ui::bookmarkform
{
    Q_OBJECT

public:
    explicit bookmarkform(QWidget* parent = nullptr);

    void Command1_Click();
    void Command2_Click();
    void setBoxes(const QString& address, const QString& title);
    QString address() const;
    QString title() const;
};

// \Data\bookmark.dat: two lines per bookmark (address, then title), CR LF, no header.
QString bookmarkfilepath();
// The six bookmarks written when the file is missing: (address, title) in file order.
std::vector<std::pair<QString, QString>> defaultbookmarks();

// Writes the default file when it is missing, loads the bookmarks under "Bookmarks" and leaves that
// node closed. A file that cannot be read is kept aside under a new name and the defaults are written
// and loaded in its place.
void initbookmarks();
// Adds a node under "Bookmarks" per bookmark of the file. Throws std::runtime_error for a file that
// cannot be read or does not hold whole bookmarks; the nodes it added before are removed again.
void loadbookmarks();
// Writes every bookmark node of the tree, in the order the nodes were made, to the file.
void savebookmarks();
// The toolbar's "Bookmark": adds the page whose address is in the address line, or edits its bookmark.
void addbookmark();
// True when a node of the tree has exactly this key.
bool bookmarkexists(const QString& address);
// Deletes the selected bookmark node after the seller confirms.
void deletebookmark();

} // namespace bm
