#pragma once

#include "ui_listofitemsform.h"

#include <QDialog>
#include <QString>

namespace bm {

inline constexpr int kLeastListOfItemsDescLen = 30;
inline constexpr int kMostListOfItemsDescLen = 55;
// The description width typed in the dialog: the number at its start (0 when none), rounded with
// halves to the even neighbour, kept within 30 to 55.
int typedlistofitemsdesclen(const QString& typed);

// "Configure LISTOFITEMS Formletter Code": the <LISTOFITEMS> line template and the description
// width. Apply Changes takes the width at once and, once the seller confirms a template that is not
// empty, stores both in \Config\_listofitems.cfg and closes.
class listofitemsform : public QDialog, private Ui::listofitemsform
{
    Q_OBJECT

public:
    explicit listofitemsform(QWidget* parent = nullptr);
    ~listofitemsform() override;

    void Command1_Click();   // Restore Defaults
    void Command2_Click();   // Apply Changes
    void Command3_Click();   // Cancel

    QString linetext() const;
    QString widthtext() const;
};

// The dialog, modal.
void showlistofitemsform();

} // namespace bm
