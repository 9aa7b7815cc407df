#pragma once

#include "ui_biginputform.h"

#include <QDialog>
#include <QString>

class QKeyEvent;

namespace bm {

// "Enter/Edit Description": the listing's description (Text1) with buttons that type the common
// HTML tags at the caret, paste the clipboard's description, import an HTML file with its pictures
// and open the item specifics. "Save Changes" (Command1) writes the poster's description row;
// "Cancel" (Command2) and the close box leave it as it was.
class biginputform : public QDialog, private Ui::biginputform
{
    Q_OBJECT

public:
    explicit biginputform(QWidget* parent = nullptr);

    void settext(const QString& text);
    QString text() const;
    // Whether "Save Changes" closed the window.
    bool saved() const { return m_saved; }

    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command6_Click();
    void Command12_Click();
    // A tag button: the tag typed at the caret, as if the seller typed it.
    void typetag(const QString& tag);
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    bool Text1_KeyPress(const QKeyEvent& key);

    bool m_saved = false;
};

// What Enter with these modifiers types before its line break: "<BR>" alone, "<P>" with Shift,
// nothing with Ctrl or Alt.
QString entertag(Qt::KeyboardModifiers modifiers);

// The description editor over the poster's description (row 1), modal: "Save Changes" writes the
// trimmed text back into the row.
void showbiginputform();

} // namespace bm
