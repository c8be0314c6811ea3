// Consent dialogs (the cookie banners of most European sites) hidden before
// a page is captured, so that its icon shows the page rather than the same
// grey dialog for every site. Hidden, never clicked: no consent is given and
// nothing is stored. The user may keep them (PagePolicy::hideConsentDialogs).
#pragma once

namespace platform::chromium {

// The script, evaluated in the page; it returns how many elements it hid.
extern const char* const CONSENT_DIALOGS_SCRIPT;

}  // namespace platform::chromium
