// Draws the custom icons of files side by side into one PNG, with each file's
// name below its icon, for a person to look at.
//   Usage: contact_sheet <output.png> <file>...
#include <cairo.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "base/path.h"
#include "platform/desktop/custom_icon_store.h"
#include "platform/image/png_encoder.h"
#include "platform/system/file_system.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: contact_sheet <output.png> <file>...\n");
    return 2;
  }
  constexpr int CELL = 256, LABEL = 28, COLUMNS = 4;
  int count = argc - 2;
  int rows = (count + COLUMNS - 1) / COLUMNS;
  int columns = count < COLUMNS ? count : COLUMNS;
  auto sheet = platform::Image::create(columns * CELL, rows * (CELL + LABEL));
  if (!sheet) return 1;
  sheet->fill({250, 250, 250, 255});
  int missing = 0;
  for (int i = 0; i < count; ++i) {
    std::string file = argv[i + 2];
    int x = (i % COLUMNS) * CELL, yTop = (i / COLUMNS) * (CELL + LABEL);
    std::optional<platform::Image> icon;
    if (platform::fileHasCustomIconAttribute(file)) {
      auto bytes = platform::readFileLimited(platform::customIconFileForPath(file), 1 << 26);
      if (bytes) icon = platform::Image::decode(*bytes);
    }
    if (icon)
      sheet->drawImage(*icon, {double(x), double(sheet->height() - yTop - CELL), CELL, CELL},
                       platform::CompositingOperation::SourceOver, 1.0);
    else
      ++missing;
    cairo_t* cr = cairo_create(sheet->surface());
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 14);
    cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
    std::string name = base::lastPathComponent(file) + (icon ? "" : " (no icon)");
    cairo_text_extents_t e;
    cairo_text_extents(cr, name.c_str(), &e);
    cairo_move_to(cr, x + (CELL - e.width) / 2, yTop + CELL + 18);
    cairo_show_text(cr, name.c_str());
    cairo_destroy(cr);
  }
  auto png = platform::encodePng(*sheet);
  if (!png) return 1;
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(png->data(), static_cast<std::streamsize>(png->size()));
  return missing == 0 ? 0 : 3;
}
