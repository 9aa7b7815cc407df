/*
 * Checks that bm::setprogresscolors puts its first colour in a bar's Highlight role and its second
 * in Base, and that an invalid QColor leaves its role alone. One test reads the palette after a
 * chain of calls on the same bar; the other grabs a drawn bar and reads pixels.
 */
#include "dialogs/ui/progresscolors.h"

#include <QImage>
#include <QPalette>
#include <QProgressBar>

#include <gtest/gtest.h>

TEST(Setprogresscolors, ChangesOnlyTheColoursGiven)
{
    bm::setprogresscolors(nullptr, QColor(Qt::red), QColor(Qt::blue)); // no bar: nothing to do

    QProgressBar bar;
    const QPalette before = bar.palette();
    bm::setprogresscolors(&bar, QColor(), QColor());
    EXPECT_EQ(bar.palette().color(QPalette::Highlight), before.color(QPalette::Highlight));
    EXPECT_EQ(bar.palette().color(QPalette::Base), before.color(QPalette::Base));

    bm::setprogresscolors(&bar, QColor(150, 255, 150), QColor());
    EXPECT_EQ(bar.palette().color(QPalette::Highlight), QColor(150, 255, 150));
    EXPECT_EQ(bar.palette().color(QPalette::Base), before.color(QPalette::Base));

    // Highlight still holds the colour set by the call before, so an invalid colour means "leave
    // as it is", not "back to the default".
    bm::setprogresscolors(&bar, QColor(), QColor(10, 20, 30));
    EXPECT_EQ(bar.palette().color(QPalette::Highlight), QColor(150, 255, 150));
    EXPECT_EQ(bar.palette().color(QPalette::Base), QColor(10, 20, 30));
}

TEST(Setprogresscolors, PaintsTheFilledPartInTheBarColour)
{
    QProgressBar bar;
    bar.setTextVisible(false);
    bar.resize(200, 24);
    bar.setRange(0, 2);
    // Value 1 in the range 0 to 2 fills half the bar, so the samples at a quarter and three
    // quarters of the width fall in the filled and the empty half.
    bar.setValue(1);
    bm::setprogresscolors(&bar, QColor(250, 50, 50), QColor());
    const QImage image = bar.grab().toImage();
    // Styles shade the bar a little; the middle of the filled half must be clearly red.
    const QColor filled = image.pixelColor(image.width() / 4, image.height() / 2);
    EXPECT_GT(filled.red(), 200);
    EXPECT_LT(filled.green(), 110);
    EXPECT_LT(filled.blue(), 110);
    const QColor empty = image.pixelColor(image.width() * 3 / 4, image.height() / 2);
    EXPECT_LT(empty.red() - empty.green(), 50);
}
