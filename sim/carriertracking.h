#pragma once

#include "sim/world.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace bm::sim {

// A package of a paid sale, as a carrier knows it: every item of a paid checkout went out when it
// was paid, under a number of each carrier (its prefix, then the item number), so a test or the
// demo can name one for any carrier.
struct SimPackage {
    QString number;
    QString itemnumber;
    SimBuyer to;
    QDateTime shipped;
};

enum class Carrier { Usps, Ups, FedEx };

QString packageNumber(Carrier carrier, const QString& itemnumber);
std::optional<SimPackage> findPackage(const World& w, Carrier carrier, const QString& number);
// The carrier's one-line status of a package at the world's time: accepted, in transit ("1 day",
// "2 days") or delivered at the buyer's town.
QString packageStatus(const SimPackage& package, const QDateTime& now);

} // namespace bm::sim
