#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace httplib {
struct Request;
struct Response;
}

namespace bm::sim {

struct Core;
struct World;

// The sites the simulator plays. Each answers on its own loopback address, so that hosts and
// cookies are as separate as on the real web.
enum class Site { Vendor, Ebay, PayPal, Postal, Ups, FedEx };
inline constexpr std::array<Site, 6> kSites = {Site::Vendor, Site::Ebay, Site::PayPal, Site::Postal, Site::Ups, Site::FedEx};
inline constexpr int kSiteCount = static_cast<int>(kSites.size());
inline int siteIndex(Site site) { return static_cast<int>(site); }

// "vendor", "ebay", "paypal", "postal": the names scenarios and the control route use.
QString siteName(Site site);
std::optional<Site> siteFromName(const QString& name);
// "the vendor's site", "eBay", "PayPal", "the postal service": for pages and messages.
QString siteTitle(Site site);
// 127.0.0.1, 127.0.0.2, ...: every address of 127.0.0.0/8 is the machine's loopback without set-up.
std::string siteHost(Site site);

// The base address of every site ("http://127.0.0.2:8631", no trailing slash).
struct SiteAddresses {
    std::array<QString, kSiteCount> base;

    QString of(Site site) const { return base[static_cast<size_t>(siteIndex(site))]; }
    // Fills {VENDOR} (also {SIM}), {EBAY}, {PAYPAL} and {POSTAL} with the sites' addresses.
    QString fill(QString text) const;
};

// One row of the eBay variables table, declared by the page it belongs to: the addresses that lead
// to the page, or the markers that cut a value out of it.
struct VarsRow {
    QString key;
    QStringList cols;  // columns 1 to 5; site addresses written as {EBAY}, {PAYPAL}, ...

    // A column that holds an address of the page; the program appends the item number to some.
    struct Address {
        int col = 1;
        bool appendsItem = false;
    };
    std::vector<Address> addresses;
    bool markers = false;  // columns 1 to 4 are a marker group
    // The address of a page that carries the markers, when the declaring page's sample shows none (a
    // reserve not met, a hidden bidder, a store item's sales, another page of the conversation);
    // [ITEMNUMBER], [USERID] and [PASSWORD] stand for an item and the seller's own, [SCHEDULEDITEM]
    // for a listing of the seller's that starts later, [WITHDRAWNLOT] for an ended multi-quantity
    // auction of the seller's with a bid taken back. Empty: the declaring page's sample.
    QString sample{};

    static VarsRow markerGroup(const QString& key, const QString& m1, const QString& m2, const QString& m3,
                               const QString& m4);
    static VarsRow address(const QString& key, const QStringList& cols, std::vector<Address> addresses);
    static VarsRow value(const QString& key, const QStringList& cols);
    // Column n (1 to 5), empty when the row has fewer.
    QString col(int n) const;
};

class Call;

// One page of a site: its route, whether it needs a signed-in session, the table rows that point
// at it or cut values from it, and how it is rendered from the world.
struct Page {
    const char* method = "GET";  // "GET", "POST" or "DELETE"
    QString path{};              // an exact path, or a pattern such as "/(Help/[A-Za-z]+\\.htm)"
    bool signIn = false;         // without a session: the site's sign-in page
    bool control = false;        // the control route: loopback callers only, never logged or switched
    QString sample{};            // an address on this site that shows the page ([ITEMNUMBER] allowed)
    std::vector<VarsRow> rows{};
    std::function<void(Call&)> render{};

    bool isPattern() const;
    // Whether a request path is this page's route.
    bool matches(const QString& requestPath) const;
};

// The pages every site module adds, collected before the servers start.
class SiteRouter
{
public:
    explicit SiteRouter(Site site)
        : m_site(site)
    {
    }
    Site site() const { return m_site; }
    void add(Page page) { m_pages.push_back(std::move(page)); }
    const std::vector<Page>& pages() const { return m_pages; }

private:
    Site m_site;
    std::vector<Page> m_pages;
};

// The site modules. Each adds its own pages.
void addVendorSite(SiteRouter& router);
void addEbaySite(SiteRouter& router);
// eBay's pages of one item and of the seller's sales: the item page, its bid or purchase history
// (single auctions through `auctionHistory`), the seller's list, a hidden bidder's e-mail and the
// checkout details of a sale.
void addEbayItemPages(SiteRouter& router, const std::function<void(Call&)>& auctionHistory);
// A single auction's bid history (highest bid first, the underbidders eBay lets the seller make a
// second-chance offer to), and the four pages of such an offer.
void renderAuctionBids(Call& call);
void addEbaySecondChancePages(SiteRouter& router);
void addPayPalSite(SiteRouter& router);
void addPostalSite(SiteRouter& router);
// The postal service's label form: the priority label with delivery confirmation, and its image.
void addPostalLabelPages(SiteRouter& router);
// UPS's tracking page (the other carrier of the program's shipping).
void addUpsSite(SiteRouter& router);
// FedEx's tracking page.
void addFedExSite(SiteRouter& router);
// The carriers' tracking of the packages of the world's paid sales: the postal service's
// track-and-confirm page, and the tracking addresses of UPS and FedEx.
void addCarrierTrackingPages(SiteRouter& router);
void renderUpsTracking(Call& call);
// Test pages of the transfer layer (echo, cookie, raw bytes), on every site.
void addTestPages(SiteRouter& router);
// The sign-in, sign-out and session pages of a site whose pages need a signed-in user. `home` is
// where a sign-in without a return address leads.
void addSignInPages(SiteRouter& router, const QString& home);
// eBay's own sign-in conversation (cookie page, sign-in answers, image code, pass, account-status
// and adult sign-ins) and the unpaid-item pages.
void addEbaySignInPages(SiteRouter& router);
// eBay's pages for ending items early and cancelling high bids: each with a sign-in of its own.
void addEbayEndItemPages(SiteRouter& router);
// eBay's sell form: the first page, which hands out the selling session, the seller's store
// categories of that session, the pages and POSTs of the steps that list an item (format, category,
// description and item specifics, details, payment and shipping, the review and its preview, the
// submit with its sign-in and item-specifics repair) and the confirmation of the listed item.
void addEbaySellFormPages(SiteRouter& router);
// eBay's relist and re-post of the seller's ended items: each a form page that hands out a session
// (a relist's with the relist credit notice when the item earns one) and its submission, which puts
// the item up again under a new number.
void addEbayRelistPages(SiteRouter& router);
// eBay's member-to-member mail: the form, its POST (refused for an unknown member, a wrong pass, an
// empty message or past the day's allowance) and the seller's sent messages.
void addEbayMemberMailPages(SiteRouter& router);
// eBay's blocked-bidder list: the seller's list page (with the pass value its form carries), its
// submission, which replaces the list, and the sign-in address that leads to it.
void addEbayBlockedBidderPages(SiteRouter& router);
// eBay's account status pages: the seller's fees, credits and payments of the days the address names,
// page by page.
void addEbayAccountStatusPages(SiteRouter& router);
// eBay's feedback: a member's feedback profile (received or left, newest first, one page), the
// seller's leave-feedback page of a buyer's sales and its submission.
void addEbayFeedbackPages(SiteRouter& router);
// The sign-in and the list's old address on eBay's ISAPI path; false for any other request there.
bool renderBlockedBidderIsapi(Call& call);
// The control route on the vendor's address.
void addControlPages(SiteRouter& router);

class Catalog;

// What a page's renderer gets: the request, the reply to fill, the world (locked while the renderer
// runs) and the signed-in user of this site's session, if any.
class Call
{
public:
    Call(const httplib::Request& req, httplib::Response& res, Core& core, const Catalog& catalog,
         const SiteAddresses& sites, Site site, const Page& page);

    const httplib::Request& req;
    httplib::Response& res;
    Core& core;
    World& world;
    const Catalog& catalog;
    const SiteAddresses& sites;
    const Site site;
    const Page& page;

    // A parameter of the query or of a form-encoded body; empty when absent.
    QString param(const char* name) const;
    bool hasParam(const char* name) const;
    // The names of every parameter of the query and of a form-encoded body.
    QStringList paramNames() const;

    // The user signed in on this site through its session cookie, or empty.
    QString user() const;
    // Starts a session for `userid` (a fresh cookie) or ends the current one.
    void signIn(const QString& userid);
    void signOut();

    // A page as the real sites send it: CR LF line ends, Windows-1252 (eBay's in UTF-8 when the world
    // says so). The text's {key:n} become
    // column n of the first of this page's table rows with that key (else of the site's other pages),
    // so that the markers the table serves are the ones the page carries.
    void html(const QString& text);
    void text(const QByteArray& bytes, const char* type = "text/plain");
    void redirect(const QString& to);
    void fail(int status, const QString& message);

    QString markers(QString text) const;
};

// A fixture compiled into the simulator (":/sim/fixtures/<relative>"). Throws std::runtime_error
// naming it when it is not there (a broken build, never a page of its own).
QByteArray fixture(const QString& relative);
bool hasFixture(const QString& relative);

// Windows servers end lines with CR LF.
QByteArray withCrLf(const QByteArray& text);

} // namespace bm::sim
