# Nautilus extension (nautilus-python): snapGlyph's right-click actions.
#   "Refresh page icon" on link files, "Make page icons",
#   "Watch for new links" and "Check links" on a folder. Each runs snapglyph-action with the
# selected paths as arguments of their own (no shell), which ends with a
# desktop notification.
import os

# The program the actions run; `snapglyph-action --install-for-user` writes
# the full path of a build-folder program here.
PROGRAM = "snapglyph-action"

LINK_EXTENSIONS = (".webloc", ".desktop", ".url")

# The menu entries, by language (the first of LANGUAGE, LC_ALL, LC_MESSAGES
# and LANG that is set); English for every other.
LABELS = {
    "refresh": {"en": "Refresh page icon", "de": "Seitensymbol aktualisieren",
                "fr": "Actualiser l\u2019ic\u00f4ne de page"},
    "make": {"en": "Make page icons", "de": "Seitensymbole erstellen",
             "fr": "Cr\u00e9er les ic\u00f4nes de page"},
    "watch": {"en": "Watch for new links", "de": "Auf neue Links achten",
              "fr": "Surveiller les nouveaux liens"},
    "check": {"en": "Check links", "de": "Links pr\u00fcfen", "fr": "V\u00e9rifier les liens"},
}

# The actions of a folder, in their menu's order.
FOLDER_ACTIONS = ("make", "watch", "check")


def language(environ=os.environ):
    for name in ("LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"):
        value = environ.get(name, "")
        if value:
            return value.split(":")[0][:2].lower()
    return "en"


def label(action, lang=None):
    names = LABELS[action]
    return names.get(lang or language(), names["en"])


def is_link_file(path):
    return os.path.splitext(path)[1].lower() in LINK_EXTENSIONS


def command(action, paths):
    """The program's arguments for an action on the paths (bytes or str)."""
    return [PROGRAM, action] + [os.fsencode(p) for p in paths]


def run(action, paths):
    import subprocess
    environ = dict(os.environ, SNAPGLYPH_NOTIFY="1")
    child = subprocess.Popen(command(action, paths), env=environ, stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                             start_new_session=True)
    try:
        from gi.repository import GLib
        GLib.child_watch_add(GLib.PRIORITY_DEFAULT, child.pid, lambda *args: child.wait())
    except ImportError:
        pass


try:
    import gi
    gi.require_version("Nautilus", "4.0")
    from gi.repository import GObject, Nautilus
except (ImportError, ValueError):
    Nautilus = None

if Nautilus is not None:
    class SnapGlyphActions(GObject.GObject, Nautilus.MenuProvider):
        def _item(self, action, paths):
            item = Nautilus.MenuItem(name="SnapGlyph::" + action, label=label(action))
            item.connect("activate", lambda _item: run(action, paths))
            return item

        @staticmethod
        def _local_paths(files):
            paths = [f.get_location().get_path() for f in files]
            return paths if all(paths) else []

        def get_file_items(self, *args):
            files = args[-1]
            paths = self._local_paths(files)
            if not paths:
                return []
            if len(paths) == 1 and files[0].is_directory():
                return [self._item(action, paths) for action in FOLDER_ACTIONS]
            if all(is_link_file(p) and not f.is_directory() for p, f in zip(paths, files)):
                return [self._item("refresh", paths)]
            return []

        def get_background_items(self, *args):
            paths = self._local_paths([args[-1]])
            return [self._item(action, paths) for action in FOLDER_ACTIONS] if paths else []
