#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <vector>

namespace bm::sim {

// One item the simulated seller has on the simulated site.
struct SimItem {
    QString itemnumber;
    QString title;
    std::int64_t startingbidCents = 0;
    std::int64_t currentbidCents = 0;
    int bids = 0;
    int quantity = 1;
    bool store = false;
    QString highbidder;
    QString highbidderEmail;
    QDateTime endsAt;   // eBay (US Pacific) wall-clock time
};

// The simulated world behind the pages: what the seller has listed and who bid. Pages are built
// from it when they are served, so a conversation can change it and see the change.
struct SimState {
    QString sellerid = QStringLiteral("testseller");
    QString password = QStringLiteral("secret-pass");
    std::vector<SimItem> items;
};

// How the simulator answers a path, for the failures the program must survive.
enum class PageMode {
    Normal,
    Missing,       // 404
    Garbage,       // 200 with bytes that are no page at all
    Short,         // 200 with only the first bytes of the page
    Slow,          // the page after the slow delay
    NeverAnswers,  // no answer until the simulator stops
};

} // namespace bm::sim
