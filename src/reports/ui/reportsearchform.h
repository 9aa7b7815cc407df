#pragma once

#include "ui_reportsearchform.h"

#include <QDialog>
#include <QString>
#include <QStringList>

namespace bm {

// The field of the last find confirmed with a field ("" until then); kept until the program ends.
QString& reportsearchfield();

// "Search List": the report tool's find. The field box offers the criterion fields and opens on
// the field of the last confirmed find, else "Description"; "Search" keeps a non-empty field and
// ends the dialog, "Cancel" empties the words.
class reportsearchform : public QDialog, private Ui::reportsearchform
{
    Q_OBJECT

public:
    explicit reportsearchform(const QStringList& fields, QWidget* parent = nullptr);

    QString words() const { return Text1->text(); }
    QString field() const { return Combo1->currentText(); }

    void Command1_Click();
    void Command2_Click();

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace bm
