#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>
#include <vector>

namespace bm {

// The seller's eBay store categories, kept by name in \Post\Config\storecats.txt: line n names store
// category n (eBay knows a store category by its small number), so the line order carries meaning.
// A number the store does not use leaves its line empty, and the choosers do not offer it.
inline constexpr int kMaxStoreCategories = 30;

// A store-category page the program cannot take: more categories than a store has, a number beyond
// them. The file is then left as it was.
class StoreCategoryError : public std::runtime_error
{
public:
    explicit StoreCategoryError(const QString& what)
        : std::runtime_error(what.toStdString())
    {
    }
    QString text() const { return QString::fromStdString(what()); }
};

QString storecatsfile();

// The entries of the category list of a normalised store-category page, in page order, each trimmed
// ("3\">Vintage Cameras"): the list region cut with "storecats_trim", then one entry after another
// with "storecats". Nothing when the page holds no list. Throws StoreCategoryError beyond 30 entries.
QStringList storecategoryentries(const QString& page);
// The file's lines of the entries: an entry begins with its number and a double quote, its name
// follows its first ">" (the whole entry without one); line n for category n up to the highest
// number, a repeated number keeping its first name. Entries without a number are passed over.
// Throws StoreCategoryError for a number above 30.
QStringList storecategorylines(const QStringList& entries);

// The file's lines; none when it does not exist or cannot be read.
std::optional<QStringList> readstorecategories();
// Writes the file whole as the settings files are written (synced, renamed over the old one, its
// folder synced), so a power cut leaves the old list or the new one; an old file that cannot be read
// is replaced too (the choosers take it for none and send the seller to download the list). False
// when it could not be written: the old file then stays as it was.
bool writestorecategories(const QStringList& lines);

// What the choosers offer: each named line with its number.
struct StoreCategoryOffer {
    QString name;
    int number = 0;
    // The chooser's answer (a StoreCategoryChoice): the name, "|" and the number.
    QString choice() const { return name + QLatin1Char('|') + QString::number(number); }
};
std::vector<StoreCategoryOffer> storecategoryoffers(const QStringList& lines);

} // namespace bm
