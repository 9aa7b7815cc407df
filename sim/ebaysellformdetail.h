#pragma once

#include "sim/site.h"
#include "sim/world.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

// What the sell form's steps share: its addresses and limits, the helpers each step's page and
// checks use, and the later steps' routes, which the form's router hands on.
namespace bm::sim::ebaysellform_detail {

const char* const kSellPath = "/ws/sell";
const char* const kStoreCatsPath = "/ws/storecategories";
const char* const kFormatPath = "/ws/sellformat";           // step 2
const char* const kCategoryPath = "/ws/sellcategory";       // step 3
const char* const kSecondCategoryPath = "/ws/sellcategory2";  // step 3's page after a second category
const char* const kDescribePath = "/ws/selldescribe";       // step 4
const char* const kSpecificsPath = "/ws/sellitemspecifics";
const char* const kSpecificsDonePath = "/ws/sellspecificsdone";
const char* const kDetailsPath = "/ws/selldetails";         // step 5
const char* const kPayShipPath = "/ws/sellpayship";         // step 6
const char* const kReviewPath = "/ws/sellreview";
const char* const kPreviewPath = "/ws/sellpreview";
const char* const kSubmitPath = "/ws/sellsubmit";           // step 7
const char* const kRepairPath = "/ws/sellspecificsrepair";
const char* const kSellSignInPath = "/ws/sellsignin";
const char* const kConfirmPath = "/ws/sellconfirm";

// A selling session lives two hours from the moment the form handed it out.
constexpr qint64 kSessionSeconds = 2 * 3600;
constexpr int kMaxTitle = 80;
constexpr int kMaxSubtitle = 55;
// eBay takes a description of at most this many characters, its markup counted.
constexpr qsizetype kMaxDescription = 500000;
constexpr int kMaxQuantity = 10000;
// eBay's number for a listing that runs until the seller ends it.
const char* const kGoodTillCancelled = "2147483647";

QString page(const QString& title, const QString& body, int number);
std::vector<std::pair<QString, QString>> formFields(const QByteArray& body);
std::optional<std::int64_t> formMoney(const QString& text);
QString expiredPage(const QString& sid);
void refuse(Call& call, const QStringList& problems, int number);
SimSellSession* liveSession(Call& call, const QString& sid);
bool inTurn(Call& call, const SimSellSession& s, int step);
void keepFields(SimSellSession& s, const std::vector<std::pair<QString, QString>>& fields);
QString valueOf(const std::vector<std::pair<QString, QString>>& fields, const char* name);
bool has(const std::vector<std::pair<QString, QString>>& fields, const char* name);
bool isAuction(const QString& format);
QString plural(int n, const QString& one, const QString& many);
QString durationProblem(const QString& format, const QString& duration);
QString pictureProblem(const QString& address, const QStringList& hostsDown);
QString detailsForm(const SimSellSession& s);
QString payShipForm(const SimSellSession& s);

// Steps 5 to 7 and the review.
void showDetails(Call& call);
void postDetails(Call& call);
void showPayShip(Call& call);
void postPayShip(Call& call);
void showReview(Call& call);
void renderPreview(Call& call);
void renderSubmit(Call& call);
void renderRepair(Call& call);
void renderSellSignIn(Call& call);
void renderConfirm(Call& call);

} // namespace bm::sim::ebaysellform_detail
