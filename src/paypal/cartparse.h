#pragma once

#include <QString>

namespace bm {

class Grid;

// A shopping-cart payment's page into rows of the detail table, every row with "Cart" = "1".

// Whether a detail page is a shopping cart's: it carries one of the non-empty marker texts of
// "paypal_cart".
bool cartpayment(const QString& page);
// The cart payment's row ("UserID" is the buyer's e-mail address, "Status" as the page writes it,
// `address` as parsedetails cut it) and the rows of its lines. A page without a status gives none.
void parsecartpayment(Grid& details, const QString& page, const QString& ref, const QString& address);
// The cart's lines: the first into the payment's row `row`, each further one into a row of its own;
// `row` ends as the last row written. A line's "Price" is its amount divided by its quantity in whole
// cents; a line whose amount does not divide so becomes two rows, the last of one piece carrying the
// remainder, so that the rows still add up to what the buyer paid.
void parsecarttable(Grid& details, int& row, const QString& ref, QString page, const QString& userid);

} // namespace bm
