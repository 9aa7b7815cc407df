#pragma once

#include "publish/findreplace.h"
#include "ui_findreplaceform.h"

#include <QDialog>

namespace bm {

// The field to search (Combo1), the text to find (Text1) and its replacement (Text2), the rules
// (Check1 "Match Case", Check2 "Whole Words Only"); "Find & Replace" (Command2) replaces in the
// selected listings and leaves the dialog open for the next replacement, "Cancel" (Command1) closes it.
class findreplaceform : public QDialog, private Ui::findreplaceform
{
    Q_OBJECT

public:
    explicit findreplaceform(QWidget* parent = nullptr);

    void Form_Load();
    void Command1_Click();
    void Command2_Click();
    FindReplaceRule rule() const;
};

// The dialog, modal.
void showfindreplaceform();
// Its "Replace": "Find and Replace Text in Selected Items ?", then the replacement in every selected
// listing (findreplace.h), and what it hands back shown.
void findreplaceselected(const QString& field, const FindReplaceRule& rule);

} // namespace bm
