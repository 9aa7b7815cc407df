/*
 * Connects two web hooks to the sign-in dialogs; showuseridform's answer is dropped, while
 * typeimagecode's goes back to the caller.
 */
#include "web/ui/webwindowhooks.h"

#include "core/hooks.h"
#include "web/ui/signinforms.h"

namespace bm {

void fillwebwindowhooks()
{
    WebHooks& h = hooks().web;
    h.showuseridform.fill([](const QString& caption) { showuseridform(caption); });
    h.typeimagecode.fill([](const QString& picture, QString& typed) { return typeimagecode(picture, typed); });
}

} // namespace bm
