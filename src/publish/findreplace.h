#pragma once

#include "ui_findreplaceform.h"

#include <QDialog>
#include <QString>

namespace bm {

// "Find & Replace": a text replaced in one field of the saved listings of the selected inventory
// items: the title, the description, the gallery picture or the picture address. A changed title
// renames the item: its record's Item and the name of its listing file follow it (the file under the
// old name stays); a title that another item of the same format has, or an empty one, is refused.

// How a text is found: by default every occurrence, letter case as typed, also inside a word or
// markup; without `matchcase` letter case is ignored, with `wholewords` only an occurrence that is no
// part of a longer word counts.
struct FindReplaceRule {
    QString find;
    QString replace;
    bool matchcase = true;
    bool wholewords = false;
};
// The text with every occurrence replaced; an empty text to find finds nothing.
QString replaceoccurrences(const QString& text, const FindReplaceRule& rule);
// The listing row a field of the list names ("Title" 0, "Description" 1, "PIC URL" 17, "Gallery
// Image" 18); -1 for any other text.
int findreplacerow(const QString& field);

// The replacement in every selected listing after asking; the dialog's "Find & Replace".
void findreplaceselected(const QString& field, const FindReplaceRule& rule);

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

} // namespace bm
