#pragma once

#include "ui_convertform.h"
#include "ui_previewselectform.h"
#include "ui_showpixform.h"

#include <QDialog>
#include <QString>

namespace bm {

// The small dialogs on the way to listing; each hands its choice to the publication that opened it.

// "Convert Auction Format": the format (Option1 regular, Option2 fixed price, Option3 store, none at
// first), the duration (Combo1, whose list follows the format) and the price factor (Text1, "1").
// "Convert" (Command2) only hides it; "Cancel" (Command3) and the close box unload it, and a reader
// then finds a fresh window: no format, the factor "1".
class convertform : public QDialog, private Ui::convertform
{
    Q_OBJECT

public:
    explicit convertform(QWidget* parent = nullptr);
    void OptionN_Click(int option);
    void Command1_Click();
    // 0 for none chosen, else the option's number; the duration and factor texts.
    int chosenformat() const;
    QString duration() const;
    QString factor() const;
    void reject() override;

private:
    bool m_cancelled = false;
};

// "Post Preview Options": "Preview Locally" sets `previewchoice` 1, "Preview on eBay" 2, both hide the
// window; "Cancel" and the close box unload it, which sets 0.
class previewselectform : public QDialog, private Ui::previewselectform
{
    Q_OBJECT

public:
    explicit previewselectform(QWidget* parent = nullptr);
    void reject() override;
};

// "ShowPix": a picture just picked (Image1) to be accepted ("Ok" hides the window) or rejected
// ("Wrong Pix" unloads it). Every unloading, the caller's own after an accepted picture too, sets
// `dialogcancelled`.
class showpixform : public QDialog, private Ui::showpixform
{
    Q_OBJECT

public:
    explicit showpixform(QWidget* parent = nullptr);
    ~showpixform() override;
    void setpicture(const QPixmap& picture);
};

// The publication's readers: each shows its dialog modally and answers what the seller chose.
struct ConvertChoice {
    int format = 0; // 0 none (nothing to do), 1 regular, 2 fixed price, 3 store
    QString duration;
    QString factor;
};
ConvertChoice showconvertform();
int showpreviewselectform();
// True when the seller accepted the picture.
bool showpicture(const QPixmap& picture);
// The file dialog "Choose Template File" on \Post\Templates: the chosen template's full path, ""
// when cancelled.
QString choosetemplatefile();

} // namespace bm
