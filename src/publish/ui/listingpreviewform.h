#pragma once

#include "publish/listingpreview.h"
#include "ui_listingpreviewform.h"

#include <QString>
#include <QWidget>

namespace bm {

// The preview of the poster's listing: the pictures waiting for upload go up first (so the preview
// shows them from the picture host), then the page is made, made safe, written to
// \Troubleshooting\preview.htm (replacing the last one) and shown in the preview window. A step
// that fails is passed over: a failed upload or a file that cannot be written still shows what could
// be made.
void previewlisting();

// The Post command's first question, unless \Config\nopreviewoption.cfg exists: "Post Preview
// Options". "Preview Locally" shows the preview; true only when the seller chose to post ("Preview
// on eBay") or was not asked.
bool askpostpreview();

// The preview window: the page in `WebBrowser1` (scripts off), the file shown in `StatusBar1`. One
// window, not modal, reused by every preview; Esc or the close box closes it.
class listingpreviewform : public QWidget, private Ui::listingpreviewform
{
    Q_OBJECT

public:
    explicit listingpreviewform(QWidget* parent = nullptr);

    // Shows the saved page at `path`, or `html` when there is no file (it could not be written).
    void showpreview(const QString& path, const QString& html);
    Browser& browser() { return *WebBrowser1; }
};

// The preview window, loaded on first use; nullptr when none is loaded.
listingpreviewform& loadlistingpreviewform();
listingpreviewform* listingpreviewformloaded();

} // namespace bm
