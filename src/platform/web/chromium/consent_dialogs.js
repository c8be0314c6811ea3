// Run in the page just before its capture. Two layers:
//  - the root elements of the widespread consent-management platforms, as
//    they build their dialogs;
//  - for the rest, a fixed or sticky element that covers much of the view or
//    lies along its top or bottom edge (or any dialog by its role, or one
//    over a backdrop that dims the view), whose own text (not that of links
//    to other pages) speaks of cookies, consent or privacy and which has a
//    control (a button, not a link to another page) whose words, whole, are
//    to accept or close, in the common European languages; or that holds a
//    frame named so. A platform's name that any page may use as an id is
//    taken only with the platform's own structure. What lies under
//    the view's points is looked at, inside open shadow roots and frames of
//    the same origin, so a page's own fixed header or chat button that speaks
//    of none of it stays.
// Once one is hidden, a backdrop without text over the view goes too, and
// the scroll lock such dialogs put on the page (overflow hidden on html or
// body, a fixed body) is undone. Nothing is clicked: no consent is given.
// Returns how many elements it hid.
(() => {
  const PLATFORMS = [
    '#onetrust-consent-sdk', '#onetrust-banner-sdk', '.onetrust-pc-dark-filter',  // OneTrust
    '#didomi-host', '.didomi-popup-backdrop',                                        // Didomi
    '.qc-cmp2-container', '#qc-cmp2-container',                                      // Quantcast
    '#usercentrics-root', '#usercentrics-cmp-ui',                                    // Usercentrics
    '#truste-consent-track', '#consent_blackbar', '.truste_overlay',
    '.truste_box_overlay', '#trustarc-banner-overlay',                               // TrustArc
    '.osano-cm-window', '.osano-cm-dialog',                                          // Osano
    '.cky-consent-container', '.cky-overlay', '.cky-modal',
    '#cookie-law-info-bar', '.cli-modal-backdrop',                                   // CookieYes
    '#cmplz-cookiebanner-container', '.cmplz-cookiebanner',                          // Complianz
    '#iubenda-cs-banner', '.iubenda-cs-overlay',                                     // iubenda
    '#klaro', '.klaro',                                                              // Klaro
    '#cmpbox', '#cmpbox2', '.cmpboxBG',                                              // consentmanager
    '#BorlabsCookieBox', '#BorlabsCookieWidget',                                     // Borlabs
    '#CybotCookiebotDialog', '#CybotCookiebotDialogBodyUnderlay',                    // Cookiebot
    '[id^="sp_message_container"]',                                                  // Sourcepoint
    '.cc-window.cc-banner', '.cc-window.cc-floating',                               // cookieconsent
    '.fc-consent-root',                                                              // Google
    '#cookiescript_injected',                                                        // CookieScript
    '#tarteaucitronRoot',                                                            // tarteaucitron
    '#axeptio_overlay',                                                              // Axeptio
    '.cookiefirst-root',                                                             // CookieFirst
    '#ccc:has(#ccc-module)', '#ccc-overlay',                                         // Civic
    '#lanyard_root',                                                                 // Ketch
  ];
  // Built on first need: most pages have no floating element to test, and
  // building a case-blind Unicode pattern costs about half a millisecond.
  // wholeWords: a word must end where the text's word ends ("accept" in
  // "Accept all", not in "Acceptable"); a stem says so with \p{L}*.
  const words = (list, wholeWords) => {
    let pattern = null;
    const end = wholeWords ? '(?![\\p{L}])' : '';
    return {
      test: text =>
        (pattern =
             pattern || new RegExp('(^|[^\\p{L}])(' + list.join('|') + ')' + end, 'iu')).test(text),
    };
  };
  const CONSENT = words([
    'cookie', 'consent', 'gdpr', 'rgpd', 'dsgvo', 'einwilligung', 'zustimmung',
    'consentement', 'consentimiento', 'consenso', 'toestemming', 'zgod[ay]', 'ciasteczk',
    'consentimento', 'samtyck', 'kakor',
  ]);
  const PRIVACY = words([
    'privacy', 'datenschutz', 'confidentialit', 'vie priv', 'donn[ée]es personnelles',
    'privacidad', 'datos personales', 'riservatezza', 'dati personali', 'privacidade',
    'dados pessoais', 'persoonsgegevens', 'prywatno', 'dane osobowe', 'integritet',
    'personuppgifter',
  ]);
  const ACCEPT = words([
    'accept', 'agree', 'allow', 'akzeptier\\p{L}*', 'zustimmen', 'einverstanden', 'erlauben',
    'j.accepte', 'autoriser', 'acepto', 'aceptar', 'permitir', 'accett\\p{L}*', 'accepteren',
    'akkoord', 'toestaan', 'akceptuj\\p{L}*', 'zgadzam', 'zezw\\p{L}*', 'aceitar', 'aceito',
    'godk[äa]nn\\p{L}*', 'acceptera', 'till[åa]t', 'ok', 'got it', 'verstanden', 'd.accord',
    'entendido', 'ho capito', 'begrepen', 'rozumiem', 'entendi', 'f[öo]rst[åa]r',
  ], true);
  let hidden = 0;
  const hide = el => {
    if (el.dataset && el.dataset.snapglyphHidden) return;
    el.style.setProperty('display', 'none', 'important');
    if (el.dataset) el.dataset.snapglyphHidden = '1';
    ++hidden;
  };
  const styleOf = el => el.ownerDocument.defaultView.getComputedStyle(el);
  // Whether an element is fixed or sticky, looked up once an element: the
  // points below meet the same ancestors again and again.
  const floatingSeen = new Map();
  const isFloating = el => {
    let floating = floatingSeen.get(el);
    if (floating === undefined) {
      const position = styleOf(el).position;
      floating = position === 'fixed' || position === 'sticky';
      floatingSeen.set(el, floating);
    }
    return floating;
  };
  // The element's text, with that of its open shadow roots and frames of
  // the same origin; at most a few thousand characters.
  // Walked without recursion: shadow roots may nest deeply.
  const textOf = el => {
    let text = el.innerText || el.textContent || '';
    const pending = [el];
    while (pending.length && text.length <= 4000) {
      for (const child of pending.pop().querySelectorAll('*')) {
        if (text.length > 4000) break;
        if (child.shadowRoot) {
          text += ' ' + child.shadowRoot.textContent;
          pending.push(child.shadowRoot);
        }
        if (child.tagName === 'IFRAME') {
          try {
            text += ' ' + child.contentDocument.body.innerText;
          } catch (e) {}
        }
      }
    }
    return text.slice(0, 4000);
  };
  // Links that lead to another page (a policy, an agreement) are the site's
  // own navigation: their words are not what the element says.
  const LEAVING = 'a[href]:not([href^="#"]):not([href^="javascript:"])';
  const ownText = el => {
    let text = textOf(el);
    for (const link of el.querySelectorAll(LEAVING)) text = text.replace(link.innerText || '', ' ');
    return text;
  };
  const FRAME_NAMES = /consent|cookie|privacy|gdpr|\bcmp|sp_message/i;
  const holdsConsentFrame = el => [...el.querySelectorAll('iframe')].some(
      frame => FRAME_NAMES.test([frame.id, frame.name, frame.title, frame.src].join(' ')));
  // Consent or privacy in its text, a button (or link) to accept or close,
  // and no more text than a dialog has (a page laid out in a fixed element
  // has far more); or a frame named so.
  // Controls by their role: a button, or a link that stays on the page.
  const BUTTONS = 'button,[role="button"],input[type="button"],input[type="submit"],' +
                  'a:not([href]),a[href^="#"],a[href^="javascript:"]';
  const speaksOfConsent = el => {
    if (holdsConsentFrame(el)) return true;
    if ((el.innerText || '').length > 3000) return false;
    const text = ownText(el);
    if (!CONSENT.test(text) && !PRIVACY.test(text)) return false;
    const buttons = [...el.querySelectorAll(BUTTONS)];
    if (el.shadowRoot) buttons.push(...el.shadowRoot.querySelectorAll(BUTTONS));
    return buttons.some(button => ACCEPT.test(button.innerText || button.value || ''));
  };
  const isModal = el =>
      el.tagName === 'DIALOG' || el.getAttribute('aria-modal') === 'true' ||
      ['dialog', 'alertdialog'].includes(el.getAttribute('role'));
  // The outermost floating element an element lies in, across shadow roots
  // (once an element).
  const ancestorSeen = new Map();
  const floatingAncestor = (el, doc) => {
    if (ancestorSeen.has(el)) return ancestorSeen.get(el);
    let found = null;
    for (let at = el; at && at !== doc.body && at !== doc.documentElement;) {
      if (at.nodeType === 1 && isFloating(at)) found = at;
      at = at.parentElement || (at.getRootNode && at.getRootNode().host) || null;
    }
    ancestorSeen.set(el, found);
    return found;
  };
  // A shadow root's elements at a point include the hosts around it: each
  // root is looked into once, without recursion.
  const elementsAt = (doc, x, y) => {
    const out = [], seen = new Set([doc]), roots = [doc];
    while (roots.length) {
      for (const el of roots.pop().elementsFromPoint(x, y)) {
        out.push(el);
        if (el.shadowRoot && !seen.has(el.shadowRoot)) {
          seen.add(el.shadowRoot);
          roots.push(el.shadowRoot);
        }
      }
    }
    return out;
  };
  const unlockScrolling = doc => {
    for (const el of [doc.documentElement, doc.body]) {
      if (!el) continue;
      const style = styleOf(el);
      if (/hidden|clip/.test(style.overflow + style.overflowY))
        el.style.setProperty('overflow', el === doc.body ? 'visible' : 'auto', 'important');
      if (el === doc.body && style.position === 'fixed') {
        const top = -parseFloat(style.top) || 0;
        el.style.setProperty('position', 'static', 'important');
        el.style.setProperty('top', 'auto', 'important');
        doc.defaultView.scrollTo(0, top);
      }
    }
  };
  const scan = doc => {
    const view = doc.defaultView;
    if (!doc.body || !view) return;
    const before = hidden;
    for (const el of doc.querySelectorAll(PLATFORMS.join(','))) {
      const style = styleOf(el);
      if (style.display !== 'none' && style.visibility !== 'hidden') hide(el);
    }
    const width = view.innerWidth, height = view.innerHeight;
    const candidates = new Set(), frames = new Set();
    for (let i = 0; i <= 6; ++i) {
      for (let j = 0; j <= 6; ++j) {
        const x = Math.min(width - 1, (width * i) / 6), y = Math.min(height - 1, (height * j) / 6);
        for (const el of elementsAt(doc, x, y)) {
          if (el.tagName === 'IFRAME') frames.add(el);
          const floating = floatingAncestor(el, doc);
          if (floating) candidates.add(floating);
        }
      }
    }
    const placed = [...candidates].map(el => {
      const rect = el.getBoundingClientRect();
      const visibleWidth = Math.max(0, Math.min(rect.right, width) - Math.max(rect.left, 0));
      const visibleHeight = Math.max(0, Math.min(rect.bottom, height) - Math.max(rect.top, 0));
      const share = (visibleWidth * visibleHeight) / (width * height);
      const alongEdge = visibleWidth >= width / 2 && (rect.top <= 2 || rect.bottom >= height - 2);
      const backdrop =
          share >= 0.9 && !textOf(el).trim() && !el.querySelector('img,video,canvas,svg');
      return {el, share, alongEdge, backdrop};
    });
    // Over a backdrop that dims the view, a dialog counts whatever its size,
    // as a dialog by its role does.
    const overBackdrop = placed.some(p => p.backdrop);
    const backdrops = [];
    for (const {el, share, alongEdge, backdrop} of placed) {
      if (share < 0.15 && !alongEdge && !overBackdrop && !isModal(el)) continue;
      if (speaksOfConsent(el)) hide(el);
      else if (backdrop) backdrops.push(el);
    }
    for (const frame of frames) {
      try {
        if (frame.contentDocument) scan(frame.contentDocument);
      } catch (e) {}
    }
    if (hidden > before) {
      backdrops.forEach(hide);
      unlockScrolling(doc);
    }
  };
  scan(document);
  return hidden;
})()
