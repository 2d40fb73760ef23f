// The accessible names the template builder gives controls that show no caption of
// their own, read through Qt's accessibility interfaces, which the AT-SPI bridge
// passes on to screen readers.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QWidget>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/ui/window_test_support_qt.h"
#include "ui/qt/control_tags_qt.h"
#include "ui/cwnd.h"
#include "ui/qt/dialog_builder_qt.h"
#include "ui/qt/dialog_template_qt.h"

namespace {

/// The accessible name of the control with that id, as a screen reader gets it.
QString AccessibleName(QWidget* dialog, int id) {
  for (QWidget* child : dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (child->property(kControlIdProperty).toInt() != id) continue;
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(child);
    return accessible ? accessible->text(QAccessible::Name) : QStringLiteral("<no interface>");
  }
  return QStringLiteral("<no control>");
}

struct NamesCase {
  const char* what;
  std::string controls;  // the CONTROL statements of the template
  std::vector<std::pair<int, QString>> names;
};

void PrintTo(const NamesCase& c, std::ostream* out) { *out << c.what; }

class AccessibleNames : public ::testing::TestWithParam<NamesCase> {
 protected:
  static void SetUpTestSuite() { testsupport::StartWindowLayer(); }
};

TEST_P(AccessibleNames, FromTheTemplate) {
  const NamesCase& c = GetParam();
  const std::string text = std::string("DIALOG 900 1033\nSTYLE WS_POPUP|WS_CAPTION|DS_SETFONT\nRECT 0 0 200 100\n"
                                       "CAPTION \"Test\"\nFONT 8 0 0 1 \"MS Sans Serif\"\n") +
                           c.controls;
  CWnd window;
  std::unique_ptr<QWidget> dialog(BuildDialogWidget(ParseDialogTemplate(text), &window, [](int) {}, nullptr));
  for (const auto& [id, name] : c.names) {
    EXPECT_EQ(AccessibleName(dialog.get(), id), name) << "control " << id;
  }
}

constexpr const char* kEdit = " WS_CHILD|WS_VISIBLE|WS_BORDER|WS_TABSTOP 0 0 \"\"\n";

INSTANTIATE_TEST_SUITE_P(
    Template, AccessibleNames,
    ::testing::Values(
        // The label right before a field names it, whatever its place.
        NamesCase{"label first",
                  "CONTROL Static 10 5 60 40 8 WS_CHILD|WS_VISIBLE 0 0 \"Street\"\n"
                  "CONTROL Edit 11 5 5 80 14" + std::string(kEdit) +
                      "CONTROL Static 12 5 20 40 8 WS_CHILD|WS_VISIBLE 0 0 \"Town\"\n"
                      "CONTROL Edit 13 50 20 80 14" + kEdit,
                  {{11, "Street"}, {13, "Town"}}},
        // Labels listed after the fields, as in the request dialog: the label on the
        // field's line to its left, the nearest one when there are two, and none from
        // another line or from the right.
        NamesCase{"labels after the fields",
                  std::string("CONTROL Edit 20 80 10 100 14") + kEdit +
                      "CONTROL Edit 21 80 30 100 14" + kEdit +
                      "CONTROL Edit 22 80 50 50 14" + kEdit +
                      "CONTROL Button 1 5 80 50 14 WS_CHILD|WS_VISIBLE|WS_TABSTOP 0 0 \"OK\"\n"
                      "CONTROL Static -1 5 12 30 8 WS_CHILD|WS_VISIBLE 0 0 \"Far\"\n"
                      "CONTROL Static -1 40 12 30 8 WS_CHILD|WS_VISIBLE 0 0 \"Near\"\n"
                      "CONTROL Static -1 40 34 30 8 WS_CHILD|WS_VISIBLE 0 0 \"Second\"\n"
                      "CONTROL Static -1 140 52 30 8 WS_CHILD|WS_VISIBLE 0 0 \"Right\"\n",
                  {{20, "Near"}, {21, "Second"}, {22, ""}, {1, "OK"}}},
        // A mnemonic mark is not part of the name; a doubled one is a plain '&'.
        NamesCase{"mnemonics",
                  "CONTROL Static -1 5 5 40 8 WS_CHILD|WS_VISIBLE 0 0 \"&Name\"\n"
                  "CONTROL Edit 30 50 5 80 14" + std::string(kEdit) +
                      "CONTROL Static -1 5 20 40 8 WS_CHILD|WS_VISIBLE 0 0 \"R&&D\"\n"
                      "CONTROL Edit 31 50 20 80 14" + kEdit +
                      "CONTROL Button 2 5 40 50 14 WS_CHILD|WS_VISIBLE|WS_TABSTOP 0 0 \"&Cancel\"\n",
                  {{30, "Name"}, {31, "R&D"}, {2, "Cancel"}}},
        // Controls with a caption keep it, a label names one control only, and a
        // button without text is named like a field.
        NamesCase{"captions kept",
                  "CONTROL Static -1 5 5 40 8 WS_CHILD|WS_VISIBLE 0 0 \"Send\"\n"
                  "CONTROL Button 1 50 5 50 14 WS_CHILD|WS_VISIBLE|WS_TABSTOP 0 0 \"Go\"\n"
                  "CONTROL Static -1 5 25 40 8 WS_CHILD|WS_VISIBLE 0 0 \"Pick\"\n"
                  "CONTROL Button 3 50 25 14 14 WS_CHILD|WS_VISIBLE|WS_TABSTOP 0 0 \"\"\n"
                  "CONTROL Edit 40 70 25 80 14" + std::string(kEdit) +
                      "CONTROL Button -1 0 0 190 60 WS_CHILD|WS_VISIBLE|BS_GROUPBOX 0 0 \"Box\"\n",
                  {{1, "Go"}, {3, "Pick"}, {40, ""}}}),
    [](const ::testing::TestParamInfo<NamesCase>& param) {
      std::string name = param.param.what;
      for (char& ch : name) {
        if (ch == ' ') ch = '_';
      }
      return name;
    });

}  // namespace
