// snapglyph-thumbnailer: the freedesktop thumbnailer for .webloc files
// (snapglyph.thumbnailer), so that file managers that draw thumbnails through
// a thumbnailer (Thunar through tumbler, and others) show the icon snapGlyph
// made. It never loads a page: it writes the stored icon of the file, scaled
// to the size asked for, and fails when the file has no icon of snapGlyph's
// made for it (another file under its name, or one changed since).
//   snapglyph-thumbnailer -s SIZE INPUT OUTPUT     (INPUT a file:// URI or a path)
//   snapglyph-thumbnailer --register-for-user      (or --unregister-for-user)
#include <fcntl.h>
#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/write_all.h"
#include "platform/desktop/custom_icon_store.h"
#include "platform/desktop/thumbnailer_registration.h"
#include "platform/image/image.h"
#include "platform/image/png_encoder.h"
#include "platform/image/png_text.h"
#include "platform/system/executable_path.h"
#include "platform/system/file_system.h"
#include "platform/system/glib_handles.h"

namespace {

int fail(const std::string& why) {
  std::fprintf(stderr, "snapglyph-thumbnailer: %s\n", why.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  // Registering itself for the user's file managers, when asked (snapGlyph
  // does it on its own only where no other user could replace the program).
  if (argc == 2 && std::strcmp(argv[1], platform::REGISTER_THUMBNAILER_OPTION) == 0) {
    std::string done = platform::registerThumbnailerForUser(platform::executablePath(), true);
    std::printf("%s\n", done.empty() ? "already registered" : done.c_str());
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], platform::UNREGISTER_THUMBNAILER_OPTION) == 0) {
    std::string done = platform::unregisterThumbnailerForUser();
    std::printf("%s\n", done.empty() ? "not registered" : done.c_str());
    return 0;
  }
  if (argc != 5 || std::strcmp(argv[1], "-s") != 0)
    return fail("usage: snapglyph-thumbnailer -s SIZE INPUT OUTPUT");
  int size = std::atoi(argv[2]);
  if (size <= 0 || size > 1024) return fail("the size must be 1 to 1024");
  std::string input = argv[3], output = argv[4];
  std::string path = input;
  if (input.rfind("file://", 0) == 0) {
    // A file:// URI may name another machine's file: none of ours, whatever
    // its path says here.
    gchar* host = nullptr;
    path = platform::takeGString(g_filename_from_uri(input.c_str(), &host, nullptr));
    std::string hostName = platform::takeGString(host);
    if (path.empty() || (!hostName.empty() && hostName != "localhost"))
      return fail("not a local file: " + input);
  }
  std::string fileUri = platform::takeGString(g_filename_to_uri(path.c_str(), nullptr, nullptr));
  if (fileUri.empty()) return fail("not an absolute path: " + path);
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return fail("no such file: " + path);

  // The icon is stored under a name made from the file's URI and carries the
  // URI and the identity (device, inode, modification time) of the file it
  // was made for.
  auto icon = platform::readFileLimited(platform::customIconFileForPath(path), 16 << 20);
  if (!icon) return fail("no icon of snapGlyph's for " + path);
  auto chunks = platform::pngTextChunks(*icon);
  if (!chunks || (*chunks)["Thumb::URI"] != fileUri ||
      (*chunks)[platform::ICON_FILE_CHUNK] != platform::fileIdentity(path))
    return fail("the stored icon was made for another file at " + path);

  // A stored icon is 512 pixels wide; a picture put in its place that claims
  // more pixels than a favicon may have is not decoded at all.
  auto image = platform::Image::decodeFittingIn(*icon, 1024);
  if (!image) return fail("the stored icon cannot be read");
  auto scaled = image->width() == size ? image->copy() : image->scaledTo(size, size);
  if (!scaled) return fail("out of memory");
  platform::PngOptions options;
  options.textChunks = {{"Thumb::URI", fileUri},
                        {"Thumb::MTime", platform::thumbnailModificationTime(info.st_mtim)},
                        {"Software", "snapGlyph"}};
  auto png = platform::encodePng(*scaled, options);
  if (!png) return fail("cannot encode the thumbnail");
  // Written into the file the caller named, not renamed over it: tumbler
  // made that file and reads it back through what it opened.
  int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return fail("cannot write " + output + ": " + std::strerror(errno));
  bool written = base::writeAll(fd, *png);
  if (::close(fd) != 0 || !written) return fail("cannot write " + output);
  return 0;
}
