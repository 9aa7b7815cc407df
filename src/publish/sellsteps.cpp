#include "publish/sellsteps.h"

#include "core/configfile.h"
#include "core/globals.h"
#include "core/settings.h"
#include "core/windowstate.h"
#include "listing/categoryfields.h"
#include "listing/listingglobals.h"
#include "listing/postertable.h"
#include "platform/escapes.h"
#include "platform/grid.h"
#include "platform/textvalues.h"
#include "publish/posting.h"
#include "publish/description.h"
#include "publish/relist.h"
#include "publish/sellformbodies.h"
#include "web/ebaysignin.h"
#include "web/ebayvars.h"
#include "web/netform.h"
#include "web/pagetext.h"
#include "web/webglobals.h"

namespace bm {

namespace sellsteps_detail {

// A step's success test: the page carries the step's marker. An empty marker names nothing to know
// eBay's page by, so no page (garbage, a sign-in page, a page cut short) passes it.
bool found(const QString& page, const QString& marker)
{
    return pagecarries(page, marker);
}

// A page by address through Inet9; a failed transfer is a page that carries nothing.
QString fetch(const QString& address)
{
    try {
        return inetGetText(*getnetform().Inet9, address);
    } catch (const TransferError&) {
        return QString();
    }
}

// A page known by any of the markers in columns 1 to `columns` of a key. A column the table leaves
// empty names no marker: it lets no page pass, and a key of empty columns passes none.
bool foundany(const QString& page, const QString& key, int columns)
{
    for (int col = 1; col <= columns; ++col)
        if (found(page, getebayvar(key, col)))
            return true;
    return false;
}

QString withsession(QString address, const QString& sessionid)
{
    return address.replace(QStringLiteral("[SESSIONID]"), sessionfield(sessionid));
}

// The seller at the poster is shown the page once the run is over; a batch shows none.
void trouble(const QString& file)
{
    if (postervisible())
        postingg().troublepage = file;
}

// Runs a step's body; an unexpected error is the run's to tell, under the step's title, and the step
// fails. A missing key of the eBay variables table was told by the table itself.
template <typename Body>
bool guarded(const char* title, Body body)
{
    try {
        return body();
    } catch (const EbayVarsStop&) {
        return false;
    } catch (const CredentialRefused&) {
        return false;
    } catch (const StepValueError& error) {
        postingg().told.push_back(Failure::inErrorBox(error.number(), error.description(), QLatin1String(title)));
    } catch (const std::exception& error) {
        postingg().told.push_back(Failure::inErrorBox(5, QString::fromStdString(error.what()), QLatin1String(title)));
    }
    return false;
}

} // namespace sellsteps_detail

namespace sst = sellsteps_detail;

QString postdescription()
{
    return composedescription(postgrid());
}

bool postpart2(const QString& sessionid, const PostCurrencyAsk& askCurrency)
{
    if (g().dialogcancelled)
        return false;
    posterstatus(QStringLiteral("Posting Auction Format"));
    return sst::guarded("Error Post_Part2", [&] {
        QString format = postgrid().TextMatrix(postrow::AuctionType, kCodeCol);
        if (format.isEmpty() || format == QLatin1String("0"))
            format = QStringLiteral("1");
        const bool store = format == QLatin1String("7");
        const bool fixed = format == QLatin1String("9");
        listingg().postformat = store ? QStringLiteral("Store") : fixed ? QStringLiteral("Fixed Price") : QStringLiteral("Regular");
        postingg().poststore = store || fixed ? QStringLiteral("1") : QString();
        for (int attempt = 1; attempt <= 3; ++attempt) {
            Settings& s = settings();
            const auto currency = leadingDecimal(s.postcurrency, NumberRule::Plain);
            if (s.ebayserver == QLatin1String("CA") && s.postselectedserver == 1 && (!currency || currency->isZero())) {
                s.postcurrency = askCurrency ? askCurrency() : QStringLiteral("1");
                saveconfig();
            }
            QString address = sst::withsession(getebayvar(QStringLiteral("post_part2"), 1), sessionid);
            address.replace(QStringLiteral("[CURRENCY]"), urlencode(s.postcurrency));
            address.replace(QStringLiteral("[FORMAT]"), urlencode(format));
            address = sitefix(address);
            TroubleshootingDump(QStringLiteral("Post_Part2_url.txt"), address);
            const QString page = sst::fetch(address);
            TroubleshootingDump(QStringLiteral("Post_Part2.htm"), page);
            if (sst::found(page, getebayvar(QStringLiteral("post_part2"), 2)))
                return true;
        }
        sst::trouble(QStringLiteral("Post_Part2.htm"));
        return false;
    });
}

bool postpart3(const QString& sessionid)
{
    const QString category1 = postgrid().TextMatrix(postrow::Category, kCodeCol);
    const QString category2 = postgrid().TextMatrix(postrow::Category2, kCodeCol);
    if (g().dialogcancelled)
        return false;
    posterstatus(QStringLiteral("Posting Category"));
    return sst::guarded("Error Post_Part3", [&] {
        for (int attempt = 1; attempt <= 3; ++attempt) {
            QString address = sst::withsession(getebayvar(QStringLiteral("post_part3"), 1), sessionid);
            address.replace(QStringLiteral("[CATEGORY1]"), urlencode(category1));
            address.replace(QStringLiteral("[CATEGORY2]"), urlencode(category2));
            address = sitefix(address);
            QString page = sst::fetch(address);
            if (pagecarries(page, getebayvar(QStringLiteral("post_part3"), 5))) {
                address = sitefix(sst::withsession(getebayvar(QStringLiteral("post_part3"), 4), sessionid));
                page = sst::fetch(address);
            }
            TroubleshootingDump(QStringLiteral("Post_Part3_url.txt"), address);
            TroubleshootingDump(QStringLiteral("Post_Part3.htm"), page);
            if (sst::foundany(page, QStringLiteral("post_test3"), 4))
                return true;
        }
        sst::trouble(QStringLiteral("Post_Part3.htm"));
        return false;
    });
}

namespace sellsteps_detail {

// The sign-in from step 7's sign-in page, without telling the seller: true when its reply is eBay's
// confirmation of the listing.
bool signinagain()
{
    posterstatus(QStringLiteral("Signing In..."));
    try {
        QString address = getebayvar(QStringLiteral("post2_signin"), 1);
        const QString returnaddress = parsepagevalue(webg().inetresponse, QStringLiteral("post2_ru"));
        address.replace(QStringLiteral("[RU]"), encodereturnaddress(returnaddress));
        address = sitefix(fillsignin(address));
        checkcredentialaddress(address, QStringLiteral("post2_signin"), 1);
        // The dump masks the password (TroubleshootingDump): the address is kept, never the secret.
        TroubleshootingDump(QStringLiteral("Post_signin_url.txt"), address);
        webg().inetresponse.clear();
        try {
            webg().inetresponse = credentialGet(*getnetform().Inet9, address, QStringLiteral("post2_signin"), 1);
        } catch (const TransferError&) {
            webg().inetresponse.clear();
        }
        TroubleshootingDump(QStringLiteral("Post_signin.htm"), webg().inetresponse);
        windowstate().progress.setValue(0);
        posterstatus(QString());
        return found(webg().inetresponse, getebayvar(QStringLiteral("post_part7"), 2));
    } catch (const std::exception&) {
        webg().inetresponse.clear();
        return false;
    }
}

} // namespace sellsteps_detail

bool postsignin()
{
    if (sst::signinagain())
        return true;
    sst::trouble(QStringLiteral("Post_signin.htm"));
    return false;
}

bool postpart4(const QString& sessionid)
{
    if (g().dialogcancelled)
        return false;
    posterstatus(QStringLiteral("Posting Title & Description"));
    return sst::guarded("Error Post_Part4", [&] {
        const Grid& poster = postgrid();
        const QString title = poster.TextMatrix(postrow::Title, kValueCol);
        const QString subtitle = poster.TextMatrix(postrow::SubTitle, kValueCol);
        postingg().posttitle = title;
        const QString description = postdescription();
        const QString specifics = postableitemspecifics(poster);
        const bool withspecifics = specifics.contains(QLatin1String("attr"));
        int specfailures = 0;
        for (int attempt = 1; attempt <= 3; ++attempt) {
            const QString address = sitefix(getebayvar(QStringLiteral("post_part4"), 1));
            QString body = postpart4body(getebayvar(QStringLiteral("post_part4"), 2), sessionid, settings().postcurrency,
                                         title, description, subtitle, QString());
            if (withspecifics) {
                posterstatus(QStringLiteral("Posting Item Specifics"));
                const QString pageaddress = sitefix(sst::withsession(getebayvar(QStringLiteral("post_itemspecifics"), 1), sessionid));
                while (true) {
                    const QString page = sst::fetch(pageaddress);
                    TroubleshootingDump(QStringLiteral("itemspecs.htm"), page);
                    if (page.contains(QLatin1String("Item specifics")))
                        break;
                    if (++specfailures == 3)
                        return false;
                }
                body += specifics;
            }
            TroubleshootingDump(QStringLiteral("Post_Part4_posttext.txt"), address + body);
            posterstatus(QStringLiteral("Posting Title & Description"));
            QString page = inetPost(address, body, QString(), QStringLiteral("Post_Part4.htm"));
            if (pagecarries(page, getebayvar(QStringLiteral("itemspecs_other"), 1)))
                page = sst::fetch(sst::withsession(getebayvar(QStringLiteral("itemspecs_other"), 2), sessionid));
            if (sst::found(page, getebayvar(QStringLiteral("post_part4"), 3)))
                return true;
        }
        sst::trouble(QStringLiteral("Post_Part4.htm"));
        return false;
    });
}

bool postpart5(const QString& sessionid)
{
    if (g().dialogcancelled)
        return false;
    posterstatus(QStringLiteral("Posting Duration/Qty/Price/Etc..."));
    return sst::guarded("Error Post_Part5", [&] {
        for (int attempt = 1; attempt <= 3; ++attempt) {
            const QString address = sitefix(getebayvar(QStringLiteral("post_part5"), 1));
            Step5Values values{listingg().postformat, postingg().postquantity, postingg().postprice, listingg().postreserve};
            const QString body = postpart5body(postgrid(), getebayvar(QStringLiteral("post_part5"), 2), sessionid,
                                               listingg().schedstartday, listingg().schedstarttime, values);
            listingg().postformat = values.postformat;
            listingg().postreserve = values.postreserve;
            postingg().postquantity = values.postquantity;
            postingg().postprice = values.postprice;
            TroubleshootingDump(QStringLiteral("Post_Part5_posttext.txt"), address + body);
            const QString page = inetPost(address, body, QString(), QStringLiteral("Post_Part5.htm"));
            if (sst::found(page, getebayvar(QStringLiteral("post_part5"), 3)))
                return true;
        }
        sst::trouble(QStringLiteral("Post_Part5.htm"));
        return false;
    });
}

bool postpart6(const QString& sessionid)
{
    if (g().dialogcancelled)
        return false;
    posterstatus(QStringLiteral("Posting Payment & Shipping Options"));
    return sst::guarded("Error Post_Part6", [&] {
        const bool withspecifics = postableitemspecifics(postgrid()).contains(QLatin1String("attr"));
        int failures = 0;
        QString page;
        while (true) {
            const QString address = sitefix(getebayvar(QStringLiteral("post_part6"), 1));
            Step6Values values{postingg().postshipping, postingg().postinsurance};
            const QString body = postpart6body(postgrid(), getebayvar(QStringLiteral("post_part6"), 2), sessionid,
                                               settings().postsite, settings().posttaxonshipping == 1, values);
            postingg().postshipping = values.postshipping;
            postingg().postinsurance = values.postinsurance;
            TroubleshootingDump(QStringLiteral("Post_Part6_posttext.txt"), address + body);
            page = inetPost(address, body, QString(), QStringLiteral("Post_Part6x.htm"));
            if (!sst::found(page, getebayvar(QStringLiteral("post_part6"), 3))) {
                if (++failures < 3)
                    continue;
                sst::trouble(QStringLiteral("Post_Part6x.htm"));
                return false;
            }
            const QString taken1 = getebayvar(QStringLiteral("itemspecs_other"), 3);
            const QString taken2 = getebayvar(QStringLiteral("itemspecs_other"), 4);
            const bool checkable = !taken1.isEmpty() || !taken2.isEmpty();
            if (withspecifics && checkable && !pagecarries(page, taken1) && !pagecarries(page, taken2)) {
                if (++failures < 2)
                    continue;
                if (!postervisible())
                    return false;
                postingg().told.push_back(Failure::inMessageBox(QStringLiteral("Item Specifics Didn't Take! Retry"),
                                                                QStringLiteral("eBay Server Problem"), MsgIcon::Exclamation));
            }
            break;
        }
        const QString seqid = parsepagevalue(page, QStringLiteral("post_preview_seqid"));
        postingg().postpreviewurl.clear();
        if (!seqid.isEmpty()) {
            QString preview = sst::withsession(getebayvar(QStringLiteral("post_preview_url"), 1), sessionid);
            preview.replace(QStringLiteral("[SEQID]"), urlencode(seqid));
            preview.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
            postingg().postpreviewurl = sitefix(preview);
        }
        QString filtered = previewfromreply(page, getebayvar(QStringLiteral("post7_trim"), 1),
                                            getebayvar(QStringLiteral("post7_trim"), 2),
                                            getebayvar(QStringLiteral("post_part6_cleanup"), 1), QStringList());
        applyjavafilter(filtered);
        TroubleshootingDump(QStringLiteral("Post_Part6.htm"), filtered);
        return true;
    });
}

bool postpart7(const QString& sessionid, bool* answered)
{
    // Whether the page that ends the step is eBay's answer to the submission; anything else (lost,
    // cut short, the sign-in page) says nothing of whether eBay listed the item.
    const auto answer = [answered](bool read) {
        if (answered)
            *answered = read;
    };
    answer(false);
    bool repaired = false;
    bool signedin = false;
    bool askedagain = false;
    try {
        while (true) {
            if (g().dialogcancelled)
                return false;
            posterstatus(QStringLiteral("Posting Confirmation"));
            const QString address = sitefix(sst::withsession(getebayvar(QStringLiteral("post_part7"), 1), sessionid));
            TroubleshootingDump(QStringLiteral("Post_Part7_url.txt"), address);
            webg().inetresponse.clear();
            webg().inetresponse = sst::fetch(address);
            TroubleshootingDump(QStringLiteral("Post_Part7.htm"), webg().inetresponse);
            windowstate().progress.setValue(0);
            const QString reply = webg().inetresponse;
            if (sst::found(reply, getebayvar(QStringLiteral("post_part7"), 2))) {
                answer(true);
                return true;
            }
            if (pagecarries(reply, getebayvar(QStringLiteral("post_part7"), 3))) {
                // Signed in once already and asked again: the sign-in does not hold.
                if (signedin)
                    break;
                signedin = true;
                if (sst::signinagain()) {
                    answer(true);
                    return true;
                }
                if (!webg().inetresponse.isEmpty()) {
                    answer(submissionanswered(webg().inetresponse));
                    sst::trouble(QStringLiteral("Post_signin.htm"));
                    return false;
                }
                // The sign-in's reply was lost on its way, perhaps after eBay listed the item: step
                // 7's page tells, rather than leave the seller to post the item a second time.
                continue;
            }
            if (!pagecarries(reply, getebayvar(QStringLiteral("post_part7_syierror"), 2))) {
                // No page eBay sends here (lost on its way, or cut off): the item may be listed
                // already. Asking once more shows the confirmation of a listed item, where a failure
                // would leave the seller to post it a second time.
                if (askedagain)
                    break;
                askedagain = true;
                continue;
            }
            TroubleshootingDump(QStringLiteral("Post_Part7_ItemSpecs.htm"), reply);
            if (repaired)
                break;
            posterstatus(QStringLiteral("Attempting to handle Item Specifics Issue..."));
            repaired = true;
            sst::fetch(sitefix(sst::withsession(getebayvar(QStringLiteral("post_part7_syierror"), 1), sessionid)));
            webg().inetresponse.clear();
        }
    } catch (const std::exception& error) {
        // No box here: the posting was under way on eBay's side, so the seller is told in the status
        // line that the confirmation did not go through, and the step fails.
        windowstate().status.setText(QStringLiteral("Posting confirmation failed: ") + QString::fromStdString(error.what()));
        return false;
    }
    answer(submissionanswered(webg().inetresponse));
    sst::trouble(QStringLiteral("Post_Part7.htm"));
    return false;
}

} // namespace bm
