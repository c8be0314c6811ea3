// Times the release notes' way to the terminal (HTML import, bullets,
// wrapping to 80 columns, SGR conversion) for generated notes of several
// sizes, to show that the time grows linearly with the size.
//   Usage: bench_release_notes [megabytes...]   (default: 0.25 0.5 1 2 4)
// Prints one line per size: mb=... seconds=... output_mb=...
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "update/release_notes.h"

namespace {

// Notes as a release page has them: headings, lists with bold and coloured
// words, paragraphs; repeated until the size is reached.
std::string notesOfSize(size_t bytes) {
  std::string html = "<html><body>";
  for (int release = 0; html.size() < bytes; ++release) {
    html += "<h2>Release 1." + std::to_string(release) + "</h2><ul>";
    for (int item = 0; item < 8; ++item)
      html += "<li>Item " + std::to_string(item) +
              ": icons are drawn <b>faster</b> on folders with many files, and the "
              "<font color=\"red\">favicon</font> now also comes from sites that name it in "
              "an ICO file of several sizes, which is common.</li>";
    html +=
        "</ul><p>Thanks to everyone who <i>reported</i> problems and tested the changes "
        "before this release went out to the update site.</p>";
  }
  return html + "</body></html>";
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<double> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atof(argv[i]));
  if (sizes.empty()) sizes = {0.25, 0.5, 1, 2, 4};
  text::SgrConverter converter;
  for (double mb : sizes) {
    std::string html = notesOfSize(static_cast<size_t>(mb * 1024 * 1024));
    auto start = std::chrono::steady_clock::now();
    std::string text = update::releaseNotesTerminalText(html, converter);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("mb=%.2f seconds=%.3f output_mb=%.2f\n", mb, seconds,
                text.size() / (1024.0 * 1024.0));
  }
  return 0;
}
