#include "publish/ui/postcommand.h"

#include "publish/posting.h"
#include "publish/ui/confirmform.h"
#include "publish/ui/listingpreviewform.h"
#include "publish/ui/showerrorform.h"

#include <utility>

namespace bm {

void postcurrentitem()
{
    // The preview question (unless switched off); a local preview or a cancel ends the command.
    if (askpostpreview())
        postfromposter(showconfirmwindow);
    else
        forgetpostschedule();
    if (const QString page = std::exchange(postingg().troublepage, QString()); !page.isEmpty())
        showtroublepage(page);
}

} // namespace bm
