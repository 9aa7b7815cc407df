#pragma once

#include "platform/desktop.h"
#include "platform/transfer.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <array>
#include <functional>

namespace bm {

// The hidden window that holds the twelve transfer controls, each with its role:
// Inet1 eBay's pages while signing in and reading data; Inet2 the feedback download; Inet3 the postal
// label pages; Inet4 the fee download (always 240 seconds); Inet8 ebayvars3.dat; Inet9 every POST and
// the GETs of the ending, selling and vendor conversations; Inet12 the seller-list pages.
// Inet5-7, 10 and 11 only receive the settings.
class netform : public QObject
{
    Q_OBJECT

public:
    netform();
    ~netform() override;

    Transfer* Inet1;
    Transfer* Inet2;
    Transfer* Inet3;
    Transfer* Inet4;
    Transfer* Inet5;
    Transfer* Inet6;
    Transfer* Inet7;
    Transfer* Inet8;
    Transfer* Inet9;
    Transfer* Inet10;
    Transfer* Inet11;
    Transfer* Inet12;

    // Inet1 .. Inet12 by number.
    Transfer& inet(int number) const;

    // Starts an asynchronous request on Inet9 whose end completes `inetdone` / `inetresponse`.
    void startInet9(const QString& address, const QString& verb, const QByteArray& body, const QString& headers);

    static constexpr int kFeeTimeoutSeconds = 240;
    // The request time-out the window lets the seller choose: 5 to 32767 seconds.
    static constexpr int kMinTimeoutSeconds = 5;
    static constexpr int kMaxTimeoutSeconds = 32767;

private:
    void Inet1_StateChanged(int state);
    void Inet2_StateChanged(int state);
    void Inet3_StateChanged(int state);
    void Inet4_StateChanged(int state);
    void Inet8_StateChanged(int state);
    void Inet9_StateChanged(int state);
    void Inet12_StateChanged(int state);
    void completeInet9();

    std::array<Transfer*, 12> m_controls{};
    bool m_inet9Async = false;   // only an asynchronous request on Inet9 completes inetdone
};

// Created on first use; lives to the end of the program (tests reset it).
netform& getnetform();
void resetnetform();

// Gives `inetaccesstype` and `inettimeout` to every control; Inet4 keeps 240 seconds.
void applyinetsettings();
// The time-out a control gets for an `inettimeout` setting: kept within 5 to 32767 seconds.
int requesttimeoutseconds(int inettimeout);

// Synchronous GETs: block while the event loop runs, raise TransferError on failure. An address that
// carries a registered secret is refused unless it is https (or plain http to this computer), one
// that carries the eBay or PayPal password or the pass unless credentialhostallowed.
QString inetGetText(Transfer& control, const QString& address);
QByteArray inetGetBytes(Transfer& control, const QString& address);
// Where inetGetText takes its pages from in place of the network, by address (after the checks
// above): for the fuzz target of the refresh's page readers, which hands them its input as the pages
// they fetch. The source throws TransferError for an address it has no page for. Empty (the
// program, the tests): the network.
using PageSource = std::function<QString(const QString& address)>;
void setPageSourceForTests(PageSource source);

// inetGetText in two halves, for a page asked for while the caller still works on the page before it
// (the refresh merges the rows of one page of the seller's list while the next one comes): made, it
// checks the address as inetGetText does and starts the request, the control busy with it; take()
// waits for the page and answers it, or throws, as inetGetText does. One not taken is cancelled when
// it goes, and the control is free again. With a page source the page is taken from it at take().
class PageAhead
{
public:
    PageAhead(Transfer& control, const QString& address);
    ~PageAhead();
    PageAhead(const PageAhead&) = delete;
    PageAhead& operator=(const PageAhead&) = delete;
    QString take();

private:
    Transfer& m_control;
    QString m_address;
    bool m_pending = false;   // a request of the control's that nobody took yet
};

// The POST conversation on Inet9: empties `inetresponse`, dumps the request under `requestDump`,
// sets `inetdone` False, posts the form-encoded body, waits with the event loop running until
// `inetdone` is True, dumps the reply under `replyDump` and returns it (empty after a failure).
QString inetPost(const QString& address, const QString& body, const QString& requestDump,
                 const QString& replyDump);
// The asynchronous GET on Inet9, completed like a POST: `inetresponse` holds the page, or is empty
// after a failure, when `inetdone` turns True. inetWaitInet9() waits for that.
void inetGetAsync(const QString& address);
QString inetWaitInet9();

// The address of a page of the vendor's site. Throws TransferError when the site is neither https
// nor this computer: the stamp and the table must come from the vendor with verified certificates.
QString vendorpage(const QString& path);

// Where the eBay and PayPal passwords and the pass value may go: over https to a host of the credential list
// (settings().credentialhosts: a host matches a name or ends in "." and the name), or to this
// computer (the simulator). Every request and redirect that carries one is held to it.
bool credentialhostallowed(const QUrl& url);

// Writes one step of a conversation into \Troubleshooting under its fixed name (the name may carry
// the "\Troubleshooting\" prefix), followed by CR LF, replacing an older copy. Registered secrets
// are masked. A dump that cannot be written does not stop the conversation. The file is always
// directly in \Troubleshooting, whatever the name holds (troubleshootingPath). Within a
// TroubleshootingCopiesBehind scope the copy is written on a thread of its own.
void TroubleshootingDump(const QString& name, const QString& text);
void TroubleshootingDumpBytes(const QString& name, const QByteArray& bytes);
// The file of a dump's name. It waits first for the copies still being written on their thread, so
// whoever opens, shows or removes the file next meets the newest copy: name a dump's file through
// it, never by putting its path together.
QString troubleshootingPath(const QString& name);

} // namespace bm
