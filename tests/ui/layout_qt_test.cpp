#include <gtest/gtest.h>

#include "ui/dialog_units.h"
#include "ui/qt/file_filter_qt.h"

namespace {

TEST(DialogUnits, BaseUnitsRoundTheAverageWidth) {
  // 52 letters 312 px wide: 312 / 26 = 12 half-widths, (12 + 1) / 2 = 6.
  EXPECT_EQ(BaseUnitsFromFont(312, 13).cx, 6);
  EXPECT_EQ(BaseUnitsFromFont(312, 13).cy, 13);
  // 338 px: 13 half-widths round up to 7; 337 px: 12 half-widths give 6.
  EXPECT_EQ(BaseUnitsFromFont(338, 16).cx, 7);
  EXPECT_EQ(BaseUnitsFromFont(337, 16).cx, 6);
}

TEST(DialogUnits, MulDivRoundsHalfAwayFromZero) {
  struct Case {
    int number, numerator, denominator, result;
  } const cases[] = {
      {92, 13, 8, 150},   // 149.5
      {14, 13, 8, 23},    // 22.75
      {8, 13, 8, 13},     // exact
      {1, 1, 2, 1},       // 0.5
      {-1, 1, 2, -1},     // -0.5
      {-3, 13, 8, -5},    // -4.875
      {5, 1, 0, -1},      // no denominator
      {276, 6, 4, 414},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.result)
        << c.number << " * " << c.numerator << " / " << c.denominator;
  }
}

TEST(DialogUnits, TemplateGeometryAtSixByThirteen) {
  const DialogBaseUnits base{6, 13};
  // The request dialog, 276 x 92 units: 276 * 6 / 4 = 414, 92 * 13 / 8 = 149.5.
  EXPECT_EQ(DialogXToPixels(276, base), 414);
  EXPECT_EQ(DialogYToPixels(92, base), 150);
  // The Name field at 78, 18, 182 x 14: 117, 29.25, 273, 22.75.
  EXPECT_EQ(DialogXToPixels(78, base), 117);
  EXPECT_EQ(DialogYToPixels(18, base), 29);
  EXPECT_EQ(DialogXToPixels(182, base), 273);
  EXPECT_EQ(DialogYToPixels(14, base), 23);
}

TEST(FileFilter, PairsFromTheBarSeparatedList) {
  const auto filters = ParseFileFilter(u"ZEM License Request (*.qrx)|*.qrx|All Files (*.*)|*.*||", u'|');
  ASSERT_EQ(filters.size(), 2u);
  EXPECT_EQ(filters[0].description, u"ZEM License Request (*.qrx)");
  EXPECT_EQ(filters[0].patterns, u"*.qrx");
  EXPECT_EQ(filters[1].description, u"All Files (*.*)");
  EXPECT_EQ(filters[1].patterns, u"*.*");
}

TEST(FileFilter, ListEdges) {
  struct Case {
    const char16_t* list;
    size_t pairs;
  } const cases[] = {
      {u"", 0},
      {u"||", 0},
      {u"Text|*.txt", 1},          // no closing "||"
      {u"Text|*.txt||Lost|*.x||", 1},  // the empty entry ends the list
      {u"Text||", 0},              // a description without patterns
      {u"A|*.a|B|*.b|C|*.c||", 3},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseFileFilter(c.list, u'|').size(), c.pairs) << CString(c.list).ToUtf8();
}

TEST(FileFilter, NulSeparatedListParsesAlike) {
  const char16_t list[] = u"Text\0*.txt\0All\0*.*\0\0";
  const auto filters = ParseFileFilter(CString(list, static_cast<int>(sizeof list / 2 - 1)), u'\0');
  ASSERT_EQ(filters.size(), 2u);
  EXPECT_EQ(filters[1].description, u"All");
}

TEST(FileFilter, QtNameFilters) {
  EXPECT_EQ(QtNameFilter({u"ZEM License Request (*.qrx)", u"*.qrx"}), u"ZEM License Request (*.qrx) (*.qrx)");
  EXPECT_EQ(QtNameFilter({u"All Files (*.*)", u"*.*"}), u"All Files (*.*) (*)");
  EXPECT_EQ(QtNameFilter({u"Logs", u"*.txt;*.log"}), u"Logs (*.txt *.log)");
}

TEST(FileFilter, DriveLettersBecomeHome) {
  struct Case {
    const char16_t* folder;
    const char16_t* local;
  } const cases[] = {
      {u"C:\\", u"/home/ann"},
      {u"d:\\data", u"/home/ann"},
      {u"C:", u"/home/ann"},
      {u"/srv/requests", u"/srv/requests"},
      {u"", u""},
      {u"1:\\", u"1:\\"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LocalInitialFolder(c.folder, u"/home/ann"), c.local) << CString(c.folder).ToUtf8();
  }
}

}  // namespace
