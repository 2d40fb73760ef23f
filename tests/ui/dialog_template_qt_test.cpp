#include <gtest/gtest.h>

#include "app/resource.h"
#include "talvenor_version.h"
#include "ui/qt/dialog_template_qt.h"
#include "ui/qt/resources_qt.h"

namespace {

// The request dialog as the Qt window layer loads it: made at build time from the
// DIALOGEX statement of res/talvenor.rc and compiled into the program.
DialogTemplate RequestTemplate() {
  const std::optional<DialogTemplate> tpl = LoadDialogResource(IDD_REQUEST_DIALOG);
  if (!tpl) throw std::runtime_error("dialog resource 102 not loaded");
  return *tpl;
}

TEST(RequestDialogTemplate, DialogProperties) {
  const DialogTemplate tpl = RequestTemplate();
  EXPECT_EQ(tpl.id, 102u);
  EXPECT_EQ(tpl.language, 1033);
  EXPECT_EQ(tpl.helpId, 0u);
  EXPECT_EQ(tpl.exStyle, 0x00040000u);
  EXPECT_EQ(tpl.style, 0x90C800C0u);
  EXPECT_EQ(tpl.x, 0);
  EXPECT_EQ(tpl.y, 0);
  EXPECT_EQ(tpl.cx, 276);
  EXPECT_EQ(tpl.cy, 92);
  EXPECT_EQ(tpl.caption, u"Zemora Key Request");
  EXPECT_EQ(tpl.pointSize, 8);
  EXPECT_EQ(tpl.typeface, u"MS Sans Serif");
  EXPECT_EQ(tpl.weight, 0);
  EXPECT_EQ(tpl.italic, 0);
  EXPECT_EQ(tpl.charset, 1);
}

TEST(RequestDialogTemplate, SevenControlsInOrder) {
  const DialogTemplate tpl = RequestTemplate();
  struct Row {
    WORD windowClass;
    LONG id;
    const char16_t* text;
    short x, y, cx, cy;
    DWORD style;
  } const rows[] = {
      {0x0081, 1006, u"", 78, 18, 182, 14, 0x50810080},
      {0x0081, 1007, u"", 78, 37, 181, 14, 0x50810080},
      {0x0080, 1, u"Save SoftKey Request File", 7, 71, 141, 14, 0x50010001},
      {0x0080, 2, u"Cancel", 219, 71, 50, 14, 0x50010000},
      {0x0082, -1, u"Name", 47, 20, 20, 8, 0x50020000},
      {0x0082, -1, u"Company", 37, 42, 30, 8, 0x50020000},
      {0x0080, -1, u"User Information", 7, 7, 262, 54, 0x50000007},
  };
  ASSERT_EQ(tpl.controls.size(), 7u);
  for (size_t i = 0; i < 7; ++i) {
    const DialogControlTemplate& c = tpl.controls[i];
    const Row& r = rows[i];
    SCOPED_TRACE("control " + std::to_string(i + 1));
    EXPECT_EQ(c.windowClass, r.windowClass);
    EXPECT_EQ(c.id, r.id);
    EXPECT_EQ(c.text, r.text);
    EXPECT_EQ(c.x, r.x);
    EXPECT_EQ(c.y, r.y);
    EXPECT_EQ(c.cx, r.cx);
    EXPECT_EQ(c.cy, r.cy);
    EXPECT_EQ(c.style, r.style);
    EXPECT_EQ(c.exStyle, 0u);
    EXPECT_EQ(c.helpId, 0u);
  }
}

TEST(DialogTemplateParser, TextsNumbersAndFlags) {
  const DialogTemplate tpl = ParseDialogTemplate(
      "# comment line\n"
      "DIALOG 7 0x409   # trailing comment\r\n"
      "STYLE 0x10|WS_CAPTION\n"
      "CAPTION \"say \\\"hi\\\" \\\\ # not a comment\"\n"
      "CONTROL 0x85 65535 -3 4 5 6 WS_CHILD 0x20 9 \"\"\n");
  EXPECT_EQ(tpl.id, 7u);
  EXPECT_EQ(tpl.language, 0x409);
  EXPECT_EQ(tpl.style, 0x00C00010u);
  EXPECT_EQ(tpl.caption, u"say \"hi\" \\ # not a comment");
  ASSERT_EQ(tpl.controls.size(), 1u);
  EXPECT_EQ(tpl.controls[0].windowClass, 0x85);
  EXPECT_EQ(tpl.controls[0].id, 65535);
  EXPECT_EQ(tpl.controls[0].x, -3);
  EXPECT_EQ(tpl.controls[0].exStyle, 0x20u);
  EXPECT_EQ(tpl.controls[0].helpId, 9u);
}

TEST(DialogTemplateParser, ErrorsNameTheLine) {
  struct Case {
    const char* text;
    const char* message;
  } const cases[] = {
      {"", "no DIALOG statement"},
      {"CAPTION \"x\"\n", "line 1: CAPTION before the DIALOG statement"},
      {"DIALOG 1 0\nDIALOG 2 0\n", "line 2: a second DIALOG statement"},
      {"DIALOG 1 0\n\nRECT 0 0 10\n", "line 3: RECT takes 4 operands, found 3"},
      {"DIALOG 1 0\nCAPTION \"open\n", "line 2: text not closed by a quote"},
      {"DIALOG 1 0\nSTYLE WS_CHILD|WS_NOPE\n", "line 2: unknown style \"WS_NOPE\""},
      {"DIALOG 1 0\nSTYLE WS_CHILD||WS_VISIBLE\n", "line 2: empty style name"},
      {"DIALOG x 0\n", "line 1: expected a number, found \"x\""},
      {"DIALOG 1 0\nRECT 0 0 -5 1\n", "line 2: value -5 out of range"},
      {"DIALOG 1 0\nCAPTION plain\n", "line 2: expected a quoted text"},
      {"DIALOG 1 0\nBUTTON 1\n", "line 2: unknown statement BUTTON"},
      {"DIALOG 1 0\nCONTROL Edit 1 0 0 1 1 0 0 0\n", "line 2: CONTROL takes 10 operands, found 9"},
  };
  for (const Case& c : cases) {
    try {
      ParseDialogTemplate(c.text);
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const DialogTemplateError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

}  // namespace

namespace {

TEST(Version, FileAndProductVersion) {
  EXPECT_EQ(talvenor::kVersionMajor, 2009u);
  EXPECT_EQ(talvenor::kVersionMinor, 4u);
  EXPECT_EQ(talvenor::kVersionPatch, 4u);
  EXPECT_EQ(talvenor::kVersionTweak, 0u);
  EXPECT_STREQ(talvenor::kVersionText, "2009.04.04");
}

}  // namespace
