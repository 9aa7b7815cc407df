#pragma once

#include "platform/gridview.h"

#include <QApplication>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

namespace bm::feestest {

// The seller clicks the title row of a shown report across both its cells: the title's cells keep
// the background of the lines below (the labels stand right-aligned, so a cell's left edge shows it).
inline void expectTitleClickMarksNothing(GridView& view)
{
    ASSERT_GE(view.model()->rowCount(), 3);
    const QRect title = view.visualRect(view.model()->index(0, 0));
    const QRect body = view.visualRect(view.model()->index(2, 0));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, title.center());
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      view.visualRect(view.model()->index(0, 1)).center());
    QApplication::processEvents();
    ASSERT_FALSE(view.selectionModel()->selectedIndexes().isEmpty());
    const QImage shot = view.viewport()->grab().toImage();
    EXPECT_EQ(shot.pixelColor(title.left() + 3, title.center().y()),
              shot.pixelColor(body.left() + 3, body.center().y()));
}

} // namespace bm::feestest
