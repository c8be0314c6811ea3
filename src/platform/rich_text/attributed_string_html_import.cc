// HTML to rich text with libxml2's HTML parser, as a browser would lay the
// text out on a plain page:
// - the character set from the document's meta tag, UTF-8 when it names none;
// - entities decoded, runs of white space collapsed to one blank (kept in <pre>);
// - block elements start and end lines; paragraphs, headings and lists are
//   separated by an empty line; <br> breaks the line;
// - <b>, <strong>, <th> and headings are bold; <i> and <em> stay plain
//   (terminals render italics unevenly); <u>, <ins> and links are underlined;
// - <font color> and inline "color:" styles give the foreground colour; text
//   without one keeps the terminal's default colour (no foreground attribute),
//   so it stays readable on dark and light terminals alike;
// - list items start with a bullet U+2022 and a tab ("1.", "2.", ... in
//   ordered lists), nested lists indented by one tab per level;
// - every character carries the system font.
#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <cctype>
#include <cstring>
#include <map>
#include <string>

#include "base/ascii.h"
#include "base/utf16.h"
#include "platform/rich_text/attributed_string.h"
#include "platform/rich_text/xml_doc.h"

namespace platform {

namespace {

// The charset a document names in its first kilobytes, or "" when none.
std::string declaredCharset(const std::string& html) {
  std::string head = base::asciiLowercase(html.substr(0, 4096));
  size_t at = head.find("charset=");
  if (at == std::string::npos) return "";
  at += 8;
  while (at < head.size() && (head[at] == '"' || head[at] == '\'' || head[at] == ' ')) ++at;
  size_t end = at;
  while (end < head.size() && (std::isalnum(static_cast<unsigned char>(head[end])) ||
                               head[end] == '-' || head[end] == '_'))
    ++end;
  return head.substr(at, end - at);
}

std::optional<Color> parseColor(std::string text) {
  text = base::asciiLowercase(text);
  size_t start = text.find_first_not_of(" \t");
  size_t end = text.find_last_not_of(" \t;");
  if (start == std::string::npos) return std::nullopt;
  text = text.substr(start, end - start + 1);
  static const std::map<std::string, Color> named = {
      {"black", Color::blackColor()},
      {"red", Color::redColor()},
      {"green", Color::greenColor()},
      {"lime", Color::greenColor()},
      {"yellow", Color::yellowColor()},
      {"blue", Color::blueColor()},
      {"magenta", Color::magentaColor()},
      {"fuchsia", Color::magentaColor()},
      {"cyan", Color::cyanColor()},
      {"aqua", Color::cyanColor()},
      {"white", Color::whiteColor()},
      {"gray", Color::colorWithCalibratedWhite(0.5f, 1)},
      {"grey", Color::colorWithCalibratedWhite(0.5f, 1)},
      {"silver", Color::colorWithCalibratedWhite(0.75f, 1)},
      {"maroon", Color::colorWithCalibratedRed(0.5f, 0, 0, 1)},
      {"navy", Color::colorWithCalibratedRed(0, 0, 0.5f, 1)},
      {"olive", Color::colorWithCalibratedRed(0.5f, 0.5f, 0, 1)},
      {"purple", Color::colorWithCalibratedRed(0.5f, 0, 0.5f, 1)},
      {"teal", Color::colorWithCalibratedRed(0, 0.5f, 0.5f, 1)},
      {"orange", Color::colorWithCalibratedRed(1, 0.647f, 0, 1)},
  };
  if (auto it = named.find(text); it != named.end()) return it->second;
  auto hexValue = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  if (text[0] == '#' && (text.size() == 4 || text.size() == 7)) {
    int v[6];
    for (size_t i = 1; i < text.size(); ++i)
      if ((v[i - 1] = hexValue(text[i])) < 0) return std::nullopt;
    if (text.size() == 4)
      return Color::colorWithCalibratedRed(v[0] * 17 / 255.f, v[1] * 17 / 255.f, v[2] * 17 / 255.f,
                                           1);
    return Color::colorWithCalibratedRed((v[0] * 16 + v[1]) / 255.f, (v[2] * 16 + v[3]) / 255.f,
                                         (v[4] * 16 + v[5]) / 255.f, 1);
  }
  int r, g, b;
  if (std::sscanf(text.c_str(), "rgb(%d,%d,%d)", &r, &g, &b) == 3 ||
      std::sscanf(text.c_str(), "rgb(%d, %d, %d)", &r, &g, &b) == 3) {
    auto clamp = [](int x) { return x < 0 ? 0.f : x > 255 ? 1.f : x / 255.f; };
    return Color::colorWithCalibratedRed(clamp(r), clamp(g), clamp(b), 1);
  }
  return std::nullopt;
}

// The value of "color:" in an inline style.
std::optional<Color> styleColor(const std::string& style) {
  std::string s = base::asciiLowercase(style);
  for (size_t at = s.find("color"); at != std::string::npos; at = s.find("color", at + 5)) {
    if (at > 0 && (std::isalnum(static_cast<unsigned char>(s[at - 1])) || s[at - 1] == '-'))
      continue;  // background-color and the like
    size_t colon = s.find(':', at);
    if (colon == std::string::npos) return std::nullopt;
    size_t end = s.find(';', colon);
    return parseColor(
        s.substr(colon + 1, end == std::string::npos ? std::string::npos : end - colon - 1));
  }
  return std::nullopt;
}

std::string attribute(xmlNode* node, const char* name) {
  xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
  if (!value) return "";
  std::string out = reinterpret_cast<const char*>(value);
  xmlFree(value);
  return out;
}

bool isOneOf(const std::string& name, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (name == n) return true;
  return false;
}

class HtmlLayout {
 public:
  AttributedString result;

  void walk(xmlNode* node, Attributes attrs, int listDepth, bool pre) {
    for (; node; node = node->next) {
      if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
        text(reinterpret_cast<const char*>(node->content ? node->content : BAD_CAST ""), attrs,
             pre);
        continue;
      }
      if (node->type != XML_ELEMENT_NODE) continue;
      std::string name = base::asciiLowercase(reinterpret_cast<const char*>(node->name));
      if (isOneOf(name, {"head", "script", "style", "title", "template", "noscript"})) continue;
      Attributes inner = attrs;
      if (isOneOf(name, {"b", "strong", "th", "h1", "h2", "h3", "h4", "h5", "h6"}))
        inner.font = convertFontToHaveTrait(*inner.font, FONT_TRAIT_BOLD);
      if (isOneOf(name, {"u", "ins"}) || (name == "a" && !attribute(node, "href").empty()))
        inner.underlineStyle = 1;
      if (name == "font")
        if (auto c = parseColor(attribute(node, "color"))) inner.foregroundColor = *c;
      if (auto c = styleColor(attribute(node, "style"))) inner.foregroundColor = *c;

      if (name == "br") {
        newline();
        continue;
      }
      bool separated = isOneOf(name, {"p", "h1", "h2", "h3", "h4", "h5", "h6", "ul", "ol", "pre",
                                      "blockquote", "table", "dl", "hr"});
      bool block = separated || isOneOf(name, {"div", "li", "tr", "section", "article", "header",
                                               "footer", "nav", "main", "aside", "address",
                                               "figure", "dt", "dd", "body", "html"});
      bool nestedList = (name == "ul" || name == "ol") && listDepth > 0;
      if (block) breakForBlock(separated && !nestedList);
      if (name == "li") {
        std::u16string marker(static_cast<size_t>(listDepth > 0 ? listDepth - 1 : 0), u'\t');
        if (orderedCounter_.empty() || orderedCounter_.back() == 0) {
          marker += u"\u2022\t";
        } else {
          marker += base::toUtf16(std::to_string(orderedCounter_.back()++) + ".\t");
        }
        append(marker, attrs);
        atLineStart_ = true;  // white space right after the marker is dropped
      }
      if (name == "ul" || name == "ol") orderedCounter_.push_back(name == "ol" ? 1 : 0);
      walk(node->children, inner, listDepth + (name == "ul" || name == "ol" ? 1 : 0),
           pre || name == "pre");
      if (name == "ul" || name == "ol") orderedCounter_.pop_back();
      if (block) breakForBlock(separated && !nestedList);
    }
  }

  void finish() {
    // Exactly one line break at the end of non-empty text.
    trimTrailing(u'\n');
    if (result.length() > 0) result.appendAttributedString(AttributedString(u"\n", base_));
  }

  Attributes base_;

 private:
  void append(const std::u16string& text, const Attributes& attrs) {
    if (text.empty()) return;
    if (pendingBreaks_ > 0 && result.length() > 0)
      result.appendAttributedString(AttributedString(std::u16string(pendingBreaks_, u'\n'), base_));
    pendingBreaks_ = 0;
    result.appendAttributedString(AttributedString(text, attrs));
    atLineStart_ = text.back() == u'\n';
  }

  void text(const std::string& utf8, const Attributes& attrs, bool pre) {
    std::u16string t = base::toUtf16(utf8);
    if (pre) {
      append(t, attrs);
      return;
    }
    std::u16string out;
    for (char16_t c : t) {
      bool space = c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
      if (space) {
        if (atLineStart_ && out.empty()) continue;
        if (!out.empty() && out.back() == u' ') continue;
        if (out.empty() && lastWasSpace()) continue;
        out += u' ';
      } else {
        out += c;
      }
    }
    append(out, attrs);
  }

  bool lastWasSpace() const {
    const std::u16string& s = result.string();
    return pendingBreaks_ == 0 && !s.empty() && (s.back() == u' ' || s.back() == u'\t');
  }

  // Removes the run of c at the end of the text.
  void trimTrailing(char16_t c) {
    const std::u16string& s = result.string();
    size_t end = s.size();
    while (end > 0 && s[end - 1] == c) --end;
    if (end < s.size())
      result.replaceCharactersInRange(TextRange{end, s.size() - end}, AttributedString());
  }

  void newline() {
    trimTrailing(u' ');
    if (pendingBreaks_ > 0) {
      ++pendingBreaks_;
    } else {
      result.appendAttributedString(AttributedString(u"\n", base_));
    }
    atLineStart_ = true;
  }

  // Ends the current line before and after a block; "separated" blocks get an
  // empty line between them and their neighbours.
  void breakForBlock(bool separated) {
    trimTrailing(u' ');
    if (result.length() == 0) return;
    int wanted = separated ? 2 : 1;
    int have = trailingNewlines() + pendingBreaks_;
    if (have < wanted) pendingBreaks_ += wanted - have;
    atLineStart_ = true;
  }

  int trailingNewlines() const {
    const std::u16string& s = result.string();
    int n = 0;
    for (size_t i = s.size(); i > 0 && s[i - 1] == u'\n'; --i) ++n;
    return n;
  }

  int pendingBreaks_ = 0;
  bool atLineStart_ = true;
  std::vector<int> orderedCounter_;
};

}  // namespace

AttributedString attributedStringWithHTML(const std::string& html) {
  if (html.empty() || html.size() > (64u << 20)) return AttributedString();
  std::string charset = declaredCharset(html);
  if (charset.empty()) charset = "utf-8";
  XmlDocPtr doc(htmlReadMemory(html.data(), static_cast<int>(html.size()), nullptr, charset.c_str(),
                               HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                                   HTML_PARSE_NONET | HTML_PARSE_NOBLANKS));
  if (!doc) {
    // An unknown charset name: read it as UTF-8.
    doc.reset(htmlReadMemory(
        html.data(), static_cast<int>(html.size()), nullptr, "utf-8",
        HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET));
  }
  if (!doc) return AttributedString();
  HtmlLayout layout;
  layout.base_.font = Font::systemFontOfSize(Font::systemFontSize());
  xmlNode* root = xmlDocGetRootElement(doc.get());
  if (root) layout.walk(root, layout.base_, 0, false);
  layout.finish();
  return std::move(layout.result);
}

}  // namespace platform
