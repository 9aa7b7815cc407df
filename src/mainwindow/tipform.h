#pragma once

#include "ui_tipform.h"

#include <QWidget>

namespace bm {

// The "Tip of the Day" window, not modal: one numbered tip page of the vendor's site in
// `WebBrowser1`, the next one at each showing; ticking `Check1` and closing it takes the tick off
// the `tod` menu item.
class tipform : public QWidget, private Ui::tipform
{
    Q_OBJECT

public:
    explicit tipform(QWidget* parent = nullptr);

    // Steps to the next tip, opens its page, lets the event loop run and shows the window.
    void Form_Load(int maxtip);
    void Form_Resize();
    void Form_Unload();

    Browser& browser() { return *WebBrowser1; }
    QCheckBox& check() { return *Check1; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
};

} // namespace bm
