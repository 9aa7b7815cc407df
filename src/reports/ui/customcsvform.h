#pragma once

#include "reports/ui/fieldchoicelists.h"
#include "ui_customcsvform.h"

#include <QDialog>
#include <QStringList>

#include <optional>

namespace bm {

// The 49 fields custom.csv can hold, "<BLANK>" (an empty column, any number of times) first.
const QStringList& customcsvfields();

// "Custom CSV": the custom CSV export's layout. The chosen list starts from CustomCSV.cfg (empty
// without one) and "Include Column Headers" from the setting; Save asks before it writes the list
// (an empty list deletes the file without asking) and keeps the tick in the settings; Close keeps
// nothing.
class customcsvform : public QDialog, private Ui::customcsvform
{
    Q_OBJECT

public:
    explicit customcsvform(QWidget* parent = nullptr);

    void initialize();
    void loadcustomcsv();

    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();
    void Command6_Click();

    QStringList chosenFields() const { return m_choice.chosen; }
    QStringList availableFields() const { return m_choice.available; }

private:
    FieldChoice m_choice;
    std::optional<FieldChoiceLists> m_lists;
};

// "Define Custom CSV Layout": the layout window, modal over the active window.
void showcustomcsvform();
// "Write Selected Items to custom.csv": without a layout it says so and offers the layout window.
void writeCustomCsvCommand();

} // namespace bm
