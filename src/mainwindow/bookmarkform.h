#pragma once

#include "ui_bookmarkform.h"

#include <QDialog>
#include <QString>

namespace bm {

// The "Bookmark Add/Edit" dialog: `Text1` the bookmark's title, `Text2` its address. The caller
// fills both, shows it modally (through the dialog host) and reads both back: "&Apply" hides it
// with the texts as edited, "&Cancel" empties the title and hides it, so that an empty title means
// no bookmark.
class bookmarkform : public QDialog, private Ui::bookmarkform
{
    Q_OBJECT

public:
    explicit bookmarkform(QWidget* parent = nullptr);

    void Command1_Click();
    void Command2_Click();

    QString title() const { return Text1->text(); }
    QString address() const { return Text2->text(); }
    void setTitle(const QString& title) { Text1->setText(title); }
    void setAddress(const QString& address) { Text2->setText(address); }
};

} // namespace bm
