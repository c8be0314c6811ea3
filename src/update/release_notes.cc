/*
 * Reshapes a release-notes page while it is still rich text and makes terminal text of it only in
 * the last step.
 */
#include "update/release_notes.h"

#include "base/utf16.h"
#include "text/rich_text_wrapping.h"
#include "update/server_text.h"

namespace update {

std::string releaseNotesTerminalText(const std::string& html, const text::SgrConverter& converter) {
  platform::AttributedString notes = platform::attributedStringWithHTML(html);
  // Has to come before the conversion below, whose own sequences start with ESC, a control this
  // would strip.
  removeTerminalControls(&notes);
  platform::AttributedString editable;
  editable.appendAttributedString(notes);
  const platform::AttributedString plainBullet(u"\u2022 ");
  text::replaceInMutableAttrStr(&editable, std::u16string(u"\u2022\t"), &plainBullet);
  text::wordWrapMutableAttrStr(&editable, 80);
  return base::toUtf8(converter.ansiEscapedStringWithAttributedString(editable));
}

}  // namespace update
