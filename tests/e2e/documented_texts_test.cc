// What the README, the reference and the manual pages quote of the programs' output is what
// the programs print: each quoted text, found in its document, is produced
// by a real run. Numbers stand for any number ("60 files: 55 icons set" is
// the form of "1 file: 1 icon set"), and "..." for the rest of the line.
#include <sys/stat.h>

#include <filesystem>
#include <regex>

#include "support/iconify_fixture.h"
#include "support/terminal_program.h"

namespace {

// The document's text with its line breaks and markup runs folded into
// single blanks, so a quote wrapped over two lines is found.
std::string foldedDocument(const std::string& name) {
  std::string text = readTextFile(std::string(SNAPGLYPH_SOURCE_DIR) + "/" + name);
  return std::regex_replace(text, std::regex("\\s+"), " ");
}

// The text with every number as one placeholder, and without what follows "...".
std::string form(std::string text) {
  if (size_t dots = text.find("..."); dots != std::string::npos) text.resize(dots);
  return std::regex_replace(text, std::regex("[0-9]+"), "N");
}

class DocumentedTexts : public IconifyTest {};

}  // namespace

TEST_F(DocumentedTexts, EveryQuotedTextIsOneARunPrints) {
  serve("/", solidPage("rgb(0,160,0)"));
  server.start();
  writeWebloc(dir / "script.webloc", "javascript:alert(1)");
  writeTextFile(dir / "broken.webloc", "not a property list");
  writeTextFile(dir / "readonly.desktop",
                "[Desktop Entry]\nType=Link\nName=x\nURL=" + server.url("/") + "\n");
  ::chmod((dir / "readonly.desktop").c_str(), 0444);
  writeWebloc(dir / "page.webloc", server.url("/"));
  writeWebloc(dir / "also.webloc", server.url("/"));
  writeWebloc(dir / "nobody.webloc", "http://127.0.0.1:9/");  // nothing listens there
  ProgramOptions noBus = options({{"DBUS_SESSION_BUS_ADDRESS", std::nullopt}});
  ProgramOptions ownHome = options({{"HOME", dir / "home"}, {"PATH", dir / "no-bin"}});
  std::string action = std::filesystem::path(snapGlyphBinary()).parent_path() / "snapglyph-action";

  struct Case {
    std::string document, quote;
    std::function<std::string()> run;  // its output, both streams
  };
  auto both = [](const ProgramResult& r) { return r.out + r.err; };
  const std::vector<Case> cases = {
      {"doc/reference.md", "fails at once with \"unsupported URL\"",
       [&] { return both(snapGlyph({dir / "script.webloc"})); }},
      {"doc/reference.md", "\" -> cannot get URL for: ...\"",
       [&] { return both(snapGlyph({dir / "broken.webloc"})); }},
      {"doc/reference.md",
       "\" -> FAIL: Cannot set icon: Cannot write Icon= into the desktop entry: ...\"",
       [&] { return both(snapGlyph({dir / "readonly.desktop"})); }},
      {"doc/reference.md", "\" -> FAIL: Cannot set icon: no desktop session bus\"",
       [&] {
         return both(snapGlyph({"-f", dir / "page.webloc"}, noBus));
       }},
      {"doc/reference.md", "(\"Cannot make path absolute: Links\")",
       [&] {
         return both(snapGlyph({"-a", "Links"}, ownHome));
       }},
      {"doc/reference.md", "(\"File already exists\")",
       [&] {
         snapGlyph({"-a", "/srv/links"}, ownHome);
         return both(snapGlyph({"-a", "/srv/links"}, ownHome));
       }},
      {"README.md",
       "`snapGlyph: SNAPGLYPH_PAGE_TIMEOUT=abc is not a number of seconds above 0; 60 is used "
       "instead`",
       [&] {
         return both(
             snapGlyph({dir / "broken.webloc"}, options({{"SNAPGLYPH_PAGE_TIMEOUT", "abc"}})));
       }},
      {"README.md", "(\"60 files: 55 icons set, 2 failed, 3 skipped\")",
       [&] {
         TerminalProgram terminal(snapGlyphCommand({dir.path()}),
                                  {{"SNAPGLYPH_PAGE_TIMEOUT", "30"}});
         terminal.wait(120);
         return terminal.transcript();
       }},
      {"doc/reference.md", "\"12 page icons set, 1 failed\"",
       [&] {
         return both(runProgram(
             {action, "refresh", dir / "page.webloc", dir / "also.webloc", dir / "nobody.webloc"},
             options({{"SNAPGLYPH_NOTIFY", std::nullopt}})));
       }},
      {"doc/snapglyph-action.1", "\"12 page icons set, 1 failed\"",
       [&] {
         return both(runProgram(
             {action, "refresh", dir / "page.webloc", dir / "also.webloc", dir / "nobody.webloc"},
             options({{"SNAPGLYPH_NOTIFY", std::nullopt}})));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.document + ": " + c.quote);
    ASSERT_NE(foldedDocument(c.document).find(c.quote), std::string::npos)
        << "the document no longer quotes it";
    // The text inside the quote marks (or backticks), in its form.
    size_t open = c.quote.find_first_of("\"`"), close = c.quote.find_last_of("\"`");
    std::string quoted = form(c.quote.substr(open + 1, close - open - 1));
    std::string printed = form(c.run());
    EXPECT_NE(printed.find(quoted), std::string::npos) << printed;
  }
}
