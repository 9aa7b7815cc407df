#pragma once

#include "reports/ui/fieldchoicelists.h"
#include "ui_reportsetupform.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace bm {

// \Reports\Research_<n>.cfg, the research report's layout n (1 to 3).
QString researchlayoutpath(int n);
// The layout a missing file gives.
QStringList defaultresearchfields();

// "Report Setup": the research report's layout chooser. Available fields are the result grid's
// headings (as given) and "Buyer's Address"; three layouts switched by One / Two / Three, each kept
// in its file when it is left and by Write Report (never an empty one). As the report tool's chooser
// Write Report checks the fields and the result grid's selection, then writes the report and stays
// open; as a pure chooser (`layoutonly`) it only keeps the layout and the font size and ends the
// window accepted. Cancel and the close box set dialogcancelled.
class reportsetupform : public QDialog, private Ui::reportsetupform
{
    Q_OBJECT

public:
    explicit reportsetupform(const QStringList& gridHeadings, QWidget* parent = nullptr);

    bool layoutonly = false;
    // The report tool's side (Write Report as its chooser): whether a result row is selected, the
    // writer, and the totals status line.
    std::function<bool()> hasselection;
    std::function<void()> writereport;
    std::function<void(const QString&)> setstatus;

    void initialize();
    void readresearchcfg(int n);
    void saveresearchcfg(const QString& n);

    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();
    void Command6_Click();
    void Option_Click(int k);
    void reject() override;

    QStringList chosenFields() const { return m_choice.chosen; }
    QStringList availableFields() const { return m_choice.available; }
    bool truncateEmails() const { return Check1->isChecked(); }
    QString currentlayout() const { return m_currentlayout; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString selectedLayout() const;
    void takeFontSize();

    QStringList m_headings;
    FieldChoice m_choice;
    std::optional<FieldChoiceLists> m_lists;
    QString m_currentlayout;
};

} // namespace bm
