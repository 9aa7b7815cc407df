/*
 * Ends the bookmark dialog: Apply accepts with both texts as edited, while Cancel empties the
 * title before rejecting, which tells the caller to stop.
 */
#include "mainwindow/bookmarkform.h"

namespace bm {

bookmarkform::bookmarkform(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    connect(Command1, &QPushButton::clicked, this, &bookmarkform::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &bookmarkform::Command2_Click);
}

void bookmarkform::Command1_Click()
{
    accept();
}

void bookmarkform::Command2_Click()
{
    Text1->clear();
    reject();
}

} // namespace bm
