/*
 * Replaces the program's own actions in a Thunar action list, telling them by a prefix of their
 * unique-id, and leaves the bytes of the other actions alone. The edit is a plain string search
 * and splice; libxml2 only reads the ids. mergedThunarActions works on text alone: it parses the
 * list before and after the splice and gives up unless the ids come out as expected.
 * updateUserThunarActions chooses the file to start from, runs the merge, and then writes, deletes
 * or leaves the user's file.
 */
#include "platform/desktop/thunar_actions.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/ascii.h"
#include "base/path.h"
#include "base/printable_text.h"
#include "base/reason.h"
#include "platform/rich_text/xml_doc.h"
#include "platform/system/file_system.h"

namespace platform {

namespace {

// xmlNodeGetContent returns a copy the caller must release with xmlFree, so the text moves into a
// string first; a null result becomes an empty string.
std::string elementText(xmlNode* node) {
  xmlChar* text = xmlNodeGetContent(node);
  std::string out = text ? reinterpret_cast<const char*>(text) : "";
  xmlFree(text);
  return out;
}

// The unique-ids of the file's actions in order; absent when it is not a
// list of actions.
std::optional<std::vector<std::string>> actionIds(const std::string& text) {
  // XML_PARSE_NONET keeps the parser off the network and the other two flags keep its messages
  // quiet. Malformed text gives a null document, which ends as absent below.
  XmlDocPtr doc(xmlReadMemory(text.data(), static_cast<int>(text.size()), "uca.xml", nullptr,
                              XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
  if (!root || std::strcmp(reinterpret_cast<const char*>(root->name), "actions") != 0)
    return std::nullopt;
  std::vector<std::string> ids;
  for (xmlNode* action = root->children; action; action = action->next) {
    if (action->type != XML_ELEMENT_NODE) continue;
    // An element without a unique-id still adds an empty string, so the list keeps one item per
    // child element of the root and the check after a merge notices a lost one. Of several ids the
    // last counts.
    std::string id;
    for (xmlNode* child = action->children; child; child = child->next)
      if (child->type == XML_ELEMENT_NODE &&
          std::strcmp(reinterpret_cast<const char*>(child->name), "unique-id") == 0)
        id = elementText(child);
    ids.push_back(id);
  }
  return ids;
}

// Whether the file's XML declaration names an encoding other than UTF-8:
// text of ours then goes in as character references, which mean the same in
// every encoding.
bool declaresAnotherEncoding(const std::string& text) {
  if (text.compare(0, 5, "<?xml") != 0) return false;
  std::string declaration = text.substr(0, text.find("?>"));
  size_t at = declaration.find("encoding=");
  if (at == std::string::npos || at + 10 > declaration.size()) return false;
  // "encoding=" has 9 characters, so the quote stands at at + 9 and the name starts at at + 10,
  // running to the next quote of the same kind. encoding="ISO-8859-1" gives iso-8859-1 and so
  // true.
  char quote = declaration[at + 9];
  size_t end = declaration.find(quote, at + 10);
  if (end == std::string::npos) return false;
  std::string name = base::asciiLowercase(declaration.substr(at + 10, end - at - 10));
  return name != "utf-8" && name != "utf8";
}

// UTF-8 text with every character outside ASCII written as &#x...;.
std::string withCharacterReferences(const std::string& utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    // The lead byte tells the length, and the mask keeps its payload bits. For C3 A9 the length is
    // 2, C3 & 1F is 3, and (3 << 6) | 29 is E9, written as &#xE9;.
    int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    char32_t point = c & (0x7F >> length);
    for (int k = 1; k < length && i + k < utf8.size(); ++k)
      point = (point << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    // Even eight hex digits need only 13 bytes here, the ending null included.
    char reference[16];
    std::snprintf(reference, sizeof reference, "&#x%X;", static_cast<unsigned>(point));
    out += reference;
    i += static_cast<size_t>(length);
  }
  return out;
}

// An action as Thunar writes one (ASCII only when the file is in another
// encoding than UTF-8).
std::string actionText(const ThunarAction& action, bool asciiOnly) {
  auto escaped = [asciiOnly](const std::string& text) {
    // Escaping comes first: done after the references, it would turn their own & into &amp;.
    std::string xml = base::xmlEscaped(text);
    return asciiOnly ? withCharacterReferences(xml) : xml;
  };
  auto element = [&](const char* name, const std::string& text) {
    return std::string("\t<") + name + ">" + escaped(text) + "</" + name + ">\n";
  };
  std::string text = "<action>\n" + element("icon", action.icon);
  for (const auto& [language, name] : action.names)
    text += language.empty()
                ? element("name", name)
                : "\t<name xml:lang=\"" + escaped(language) + "\">" + escaped(name) + "</name>\n";
  // ThunarAction has no field for submenu or range, so both are written empty.
  text += element("submenu", "") + element("unique-id", action.uniqueId) +
          element("command", action.command) + element("description", action.description) +
          element("range", "") + element("patterns", action.patterns);
  if (action.directories) text += "\t<directories/>\n";
  if (action.otherFiles) text += "\t<other-files/>\n";
  if (action.textFiles) text += "\t<text-files/>\n";
  return text + "</action>\n";
}

bool hasPrefix(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

std::optional<std::string> mergedThunarActions(std::string_view existing,
                                               const std::string& idPrefix,
                                               const std::vector<ThunarAction>& added,
                                               std::string* reason) {
  std::string text(existing);
  // A blank text becomes an empty list, which gives the code below a closing tag to insert before.
  if (text.find_first_not_of(" \t\r\n") == std::string::npos)
    text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n</actions>\n";
  auto before = actionIds(text);
  if (!before) {
    base::setReason(reason, "it is not a list of Thunar's custom actions (<actions>)");
    return std::nullopt;
  }
  // The text is changed where our actions are, and nowhere else: every other
  // byte (the user's actions, comments, layout) stays as it was.
  std::string out;
  size_t at = 0;
  while (true) {
    size_t start = text.find("<action>", at);
    // With no further start tag, or a start tag without an end, the loop stops and the remaining
    // text is copied unchanged after it.
    size_t end = start == std::string::npos ? start : text.find("</action>", start);
    if (end == std::string::npos) break;
    end += std::strlen("</action>");
    // The line break goes with its block, so a removed action leaves no empty line behind.
    if (end < text.size() && text[end] == '\n') ++end;
    std::string block = text.substr(start, end - start);
    size_t id = block.find("<unique-id>");
    // The block is raw XML, so the prefix is compared in its escaped form: a prefix a&b has to be
    // looked for as a&amp;b.
    bool ourAction =
        id != std::string::npos &&
        hasPrefix(block.substr(id + std::strlen("<unique-id>")), base::xmlEscaped(idPrefix));
    out += text.substr(at, start - at);
    if (!ourAction) out += block;
    at = end;
  }
  out += text.substr(at);
  // New actions go before the last closing tag. A list written as <actions/> parses well but has
  // no such tag, and is refused here.
  size_t closing = out.rfind("</actions>");
  if (closing == std::string::npos) {
    base::setReason(reason, "it has no end (</actions>)");
    return std::nullopt;
  }
  // Inserting the line break moves the tag by one, hence closing++: in <actions></actions> the
  // break goes in at 9 and the tag then starts at 10.
  if (closing > 0 && out[closing - 1] != '\n' && !added.empty()) out.insert(closing++, 1, '\n');
  std::string ours;
  bool asciiOnly = declaresAnotherEncoding(text);
  for (const ThunarAction& action : added) ours += actionText(action, asciiOnly);
  out.insert(closing, ours);

  // What came out holds the user's actions as before and ours after them.
  std::vector<std::string> expected;
  // The parser sees more spellings than the string search does. An action of ours opened with
  // "<action >" is passed over by the search but still listed in after, so the lists differ and
  // the merge is refused instead of leaving a duplicate. Order counts too: kept ids first, then
  // the added ones.
  for (const std::string& id : *before)
    if (!hasPrefix(id, idPrefix)) expected.push_back(id);
  for (const ThunarAction& action : added) expected.push_back(action.uniqueId);
  auto after = actionIds(out);
  if (!after || *after != expected) {
    base::setReason(reason, "its actions cannot be told apart safely");
    return std::nullopt;
  }
  return out;
}

std::string userThunarActionsFile() {
  return base::appendingPathComponent(base::xdgFolder("XDG_CONFIG_HOME", ".config"),
                                      "Thunar/uca.xml");
}

std::string systemThunarActionsFile() {
  // The first folder in the list that has the file wins; an empty string means none has it.
  for (const std::string& folder : base::xdgSystemFolders("XDG_CONFIG_DIRS", "/etc/xdg")) {
    std::string file = base::appendingPathComponent(folder, "Thunar/uca.xml");
    if (fileExistsAtPath(file)) return file;
  }
  return {};
}

std::string updateUserThunarActions(const std::string& idPrefix,
                                    const std::vector<ThunarAction>& added) {
  std::string file = userThunarActionsFile();
  bool exists = fileExistsAtPath(file);
  std::string source = exists ? file : systemThunarActionsFile();
  // With neither a user file nor a system copy the merge starts from empty text. An existing
  // source that cannot be read, or is over 16 MiB, stops the update before anything is written.
  std::optional<std::string> before =
      source.empty() ? std::optional<std::string>("") : readFileLimited(source, 16 << 20);
  if (!before) return "cannot read " + source;
  std::string reason;
  auto after = mergedThunarActions(*before, idPrefix, added, &reason);
  if (!after) return source + ": " + reason;
  // An unchanged existing file is not written again.
  if (exists && *after == *before) return {};
  // Ours taken out of a file that then holds only what the system's copy
  // holds: the file was made for ours, and would now hide later changes of
  // the system's copy.
  if (exists && added.empty()) {
    std::string system = systemThunarActionsFile();
    auto systemText =
        system.empty() ? std::optional<std::string>("") : readFileLimited(system, 16 << 20);
    std::string ignored;
    // The system's copy goes through the same merge with nothing added, so both sides have had our
    // ids removed and a blank text turned into the same empty list. Only then does equal text mean
    // that the user's file adds nothing.
    auto bare =
        systemText ? mergedThunarActions(*systemText, idPrefix, {}, &ignored) : std::nullopt;
    if (bare && *after == *bare)
      return ::unlink(file.c_str()) == 0 ? std::string() : file + ": " + std::strerror(errno);
  }
  // A missing file needs its folder first; if that fails, && skips the write and reason holds the
  // folder's error.
  bool written =
      exists ? rewriteFile(file, *after, &reason)
             : createFolderWithParents(base::deletingLastPathComponent(file), false, &reason) &&
                   writeFileAtomically(file, *after, &reason, 0644);
  return written ? std::string() : file + ": " + reason;
}

}  // namespace platform
