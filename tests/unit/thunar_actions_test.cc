// Our entries in Thunar's uca.xml: merged into what the user has, never at
// the cost of an action of theirs, and taken out again without a trace.
#include <gtest/gtest.h>

#include "platform/desktop/thunar_actions.h"

namespace {

// A uca.xml as Thunar writes it, with an action of the user's.
const char* const USERS =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<actions>\n"
    "<action>\n"
    "\t<icon>utilities-terminal</icon>\n"
    "\t<name>Open Terminal Here</name>\n"
    "\t<name xml:lang=\"de\">Terminal hier &#246;ffnen</name>\n"
    "\t<submenu></submenu>\n"
    "\t<unique-id>1609872837432517-1</unique-id>\n"
    "\t<command>exo-open --working-directory %f --launch TerminalEmulator &amp;&amp; "
    "true</command>\n"
    "\t<description>Example for a custom action</description>\n"
    "\t<range></range>\n"
    "\t<patterns>*</patterns>\n"
    "\t<startup-notify/>\n"
    "\t<directories/>\n"
    "</action>\n"
    "</actions>\n";

platform::ThunarAction ours(const std::string& id) {
  platform::ThunarAction action;
  action.uniqueId = "snapglyph-" + id;
  action.icon = "view-refresh";
  action.names = {{"", "Refresh page icon"}, {"de", "Seitensymbol aktualisieren"}};
  action.command = "env SNAPGLYPH_NOTIFY=1 '/b d/snapglyph-action' refresh %F";
  action.description = "<Load> & make";
  action.patterns = "*.webloc;*.url";
  action.otherFiles = true;
  return action;
}

}  // namespace

TEST(ThunarActions, MergedIntoTheUsersOwnAndTakenOutAgain) {
  std::string reason;
  auto added = platform::mergedThunarActions(USERS, "snapglyph-", {ours("refresh")}, &reason);
  ASSERT_TRUE(added) << reason;
  // The user's action is there as it was; ours after it, its text escaped.
  std::string users(USERS);
  std::string userAction =
      users.substr(users.find("<action>"), users.find("</action>") - users.find("<action>") + 9);
  EXPECT_NE(added->find(userAction), std::string::npos) << *added;
  EXPECT_LT(added->find("1609872837432517-1"), added->find("snapglyph-refresh"));
  EXPECT_NE(added->find("<name xml:lang=\"de\">Seitensymbol aktualisieren</name>"),
            std::string::npos);
  EXPECT_NE(added->find("<description>&lt;Load&gt; &amp; make</description>"), std::string::npos);
  EXPECT_NE(added->find("<other-files/>"), std::string::npos);

  // Twice is once: ours are replaced, not added again.
  auto again = platform::mergedThunarActions(*added, "snapglyph-", {ours("refresh")}, &reason);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *added);

  // Taken out, the file is the user's again, byte for byte.
  auto removed = platform::mergedThunarActions(*added, "snapglyph-", {}, &reason);
  ASSERT_TRUE(removed);
  EXPECT_EQ(*removed, USERS);
}

TEST(ThunarActions, AnEmptyFileIsAnEmptyListAndOtherTextIsRefused) {
  std::string reason;
  auto fresh = platform::mergedThunarActions("", "snapglyph-", {ours("make")}, &reason);
  ASSERT_TRUE(fresh) << reason;
  EXPECT_EQ(fresh->rfind("<?xml", 0), 0u);
  EXPECT_NE(fresh->find("<unique-id>snapglyph-make</unique-id>"), std::string::npos);
  for (const char* text : {"<html/>", "<actions><action>", "not xml"}) {
    reason.clear();
    EXPECT_FALSE(platform::mergedThunarActions(text, "snapglyph-", {ours("make")}, &reason))
        << text;
    EXPECT_NE(reason, "") << text;
  }
}

// A file in another encoding than UTF-8 keeps the user's bytes, and our
// text, written as character references, reads back as it is.
TEST(ThunarActions, AFileInAnotherEncodingReadsBackOurTextAsItIs) {
  const std::string latin1 =
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<actions>\n<action>\n"
      "\t<name>Caf\xE9</name>\n\t<unique-id>1-1</unique-id>\n\t<command>true %f</command>\n"
      "\t<patterns>*</patterns>\n</action>\n</actions>\n";
  platform::ThunarAction french = ours("make");
  french.names = {{"fr", "Cr\u00e9er les ic\u00f4nes de page"}};
  std::string reason;
  auto merged = platform::mergedThunarActions(latin1, "snapglyph-", {french}, &reason);
  ASSERT_TRUE(merged) << reason;
  EXPECT_EQ(merged->rfind(latin1.substr(0, latin1.rfind("</actions>")), 0), 0u);
  EXPECT_NE(merged->find("Cr&#xE9;er les ic&#xF4;nes de page"), std::string::npos) << *merged;
  for (unsigned char c : merged->substr(latin1.rfind("</actions>"))) EXPECT_LT(c, 0x80);
  // In UTF-8, as it is.
  auto utf8 = platform::mergedThunarActions(USERS, "snapglyph-", {french}, &reason);
  ASSERT_TRUE(utf8) << reason;
  EXPECT_NE(utf8->find("Cr\u00e9er les ic\u00f4nes de page"), std::string::npos);
}
