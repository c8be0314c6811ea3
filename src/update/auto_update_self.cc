// The install half of the self-update: release notes, confirmation,
// download, verification, extraction, installer, clean-up and report.
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "ansi/rich_text_wrapping.h"
#include "main/console.h"
#include "main/internal_inconsistency.h"
#include "platform/file_system.h"
#include "platform/http_client.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/utf16.h"
#include "platform/workspace.h"
#include "update/DVCLIAutoUpdater.h"
#include "update/archive_signature.h"

using Operation = DVCLIAutoUpdaterProvider::Operation;

namespace {

constexpr const char* RULER_45 = "=============================================\n";
constexpr const char* RULER_44 = "--------------------------------------------\n";
constexpr const char* RULER_23 = "=======================\n";

// Statuses of failed steps that have no program exit status of their own.
constexpr int STATUS_NOT_STARTED = 127;
// A program ended by a signal has no exit status, so this one number stands for every signal.
constexpr int STATUS_SIGNALED = 128;
constexpr int STATUS_FOLDER_NOT_CREATED = 73;
constexpr int STATUS_NOT_VERIFIED = 65;

// The environment variable that tells the installer which executable to replace.
constexpr const char* INSTALL_TARGET_VARIABLE = "SNAPGLYPH_INSTALL_TARGET";

// A TMPDIR that is set but empty counts as unset.
std::string temporaryFolder() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp && *tmp ? platform::standardizePath(tmp) : "/tmp";
}

// A new folder only we can enter, inside the shared temporary folder: the
// fixed file names below are safe from other users there.
std::optional<std::string> makePrivateFolder(const std::string& parent,
                                             const std::string& appName) {
  // mkdtemp writes the chosen name over the six X's, so it needs the string's own writable buffer,
  // and pattern then holds the real path. For "snapGlyph" in "/tmp" that is
  // "/tmp/snapGlyph-update-" and six characters.
  std::string pattern = platform::appendingPathComponent(parent, appName + "-update-XXXXXX");
  if (!::mkdtemp(pattern.data())) return std::nullopt;
  return pattern;
}

// The order matters: exitStatus has a meaning only for a program that started and ended by itself.
// Callers take 0 as success and anything else as a failed step.
int statusOf(const platform::ProcessResult& result) {
  if (!result.started) return STATUS_NOT_STARTED;
  if (result.signaled) return STATUS_SIGNALED;
  return result.exitStatus;
}

// Splits at white space only and knows no quoting: run "a b" becomes three words, with the
// quotation marks left in the last two. A blank command gives an empty list, which the install
// step reports as not started.
std::vector<std::string> words(const std::string& command) {
  std::vector<std::string> out;
  std::istringstream in(command);
  for (std::string word; in >> word;) out.push_back(word);
  return out;
}

// The last path component of a URL's path ("snapGlyph-v0.9.10.zip").
std::string fileNameOfURL(const std::string& url) {
  // The query and fragment go first, since they may contain slashes: "site/a/x.zip?d=/b" gives
  // "x.zip". Without any slash rfind returns npos, and npos + 1 wraps to 0, so the whole text is
  // the name.
  std::string path = url.substr(0, url.find_first_of("?#"));
  return path.substr(path.rfind('/') + 1);
}

// The order of steps counts. The tab after each bullet becomes a space before the lines are
// wrapped at 80, and the escape sequences are added last so that they take no part in the
// wrapping.
void printReleaseNotes(const std::string& html, const SgrConverter& converter) {
  platform::AttributedString notes = platform::attributedStringWithHTML(html);
  platform::AttributedString editable;
  editable.appendAttributedString(notes);
  const platform::AttributedString plainBullet(u"\u2022 ");
  replaceInMutableAttrStr(&editable, std::u16string(u"\u2022\t"), &plainBullet);
  wordWrapMutableAttrStr(&editable, 80);
  Print(platform::toUtf8(converter.ansiEscapedStringWithAttributedString(editable)));
}

}  // namespace

// Moves one file or folder to the Trash; false for an absent path or when
// the Trash refuses it.
bool moveFileToTrash(const std::optional<std::string>& path) {
  if (!path) return false;
  return platform::moveToTrash(*path, nullptr);
}

// The steps run inside a lambda, so that each can stop the sequence with a return while clean-up
// and report still follow. Returning false leads on to those two, with success telling how it
// went; returning true skips both. Declining at the prompt takes the same way as a failed step:
// success stays false and didFailToInstallVersion is called if offered.
void DVCLIAutoUpdater::autoUpdateSelfFromURL(const URL& archiveURL) {
  if (!appName_) internalInconsistency("DVCLIAutoUpdater", "self.appName is nil");
  if (!currentVersionStr_)
    internalInconsistency("DVCLIAutoUpdater", "self.currentVersionStr is nil");
  if (!latestVersionStr_) internalInconsistency("DVCLIAutoUpdater", "self.latestVersionStr is nil");
  // These references rest on the three checks above: the values must have been set before the
  // update starts.
  const std::string& app = *appName_;
  const std::string& current = *currentVersionStr_;
  const std::string& latest = *latestVersionStr_;

  std::optional<std::string> privateFolder;
  std::string archivePath, extractFolder;
  // Sets both paths together, so they always lie in the same folder. For "/tmp" and "snapGlyph"
  // the archive is "/tmp/snapGlyph-autoUpdate-archive.zip".
  auto placeFiles = [&](const std::string& folder) {
    archivePath = platform::appendingPathComponent(folder, app + "-autoUpdate-archive.zip");
    extractFolder = platform::appendingPathComponent(folder, app + "-autoUpdate-tempdir");
  };
  placeFiles(temporaryFolder());  // where the names go until the private folder exists

  bool success = false;
  auto failStep = [](int status) {
    PrintfErr("\n\nAutomatic update failed with exit status %i\n\n", status);
  };

  // Runs the steps; true means "end at once", without clean-up or notification.
  bool endAtOnce = [&]() -> bool {
    // Release notes.
    std::optional<URL> notesURL;
    // Release notes are optional: without a URL from the delegate the update goes straight to the
    // question.
    if (offers(Operation::ReleaseNotesHTMLURL))
      notesURL = delegate_->releaseNotesHTMLURLWithCurrentVersion(current, latest);
    if (notesURL) {
      Printf("\n\n");
      Printf("CHANGES SINCE THE CURRENT VERSION (%@):\n", current);
      Printf(RULER_45);
      Printf("\n");
      platform::ErrorValue error;
      auto response = platform::httpGet(*notesURL, &error);
      if (!response) {
        PrintfErr("\n\nFailed to load list of changes from server (error: %@)\n\n",
                  error.description);
        return false;
      }
      // Tested before the status, so an error answer with no body, such as a bare 404, ends here
      // with false and not in the branch below that returns true.
      if (response->body.empty()) {
        PrintfErr("\n\nFailed to load list of changes from server (error: %@)\n\n", "?");
        return false;
      }
      if (response->statusCode >= 400) {
        PrintfErr(
            "\n\nFailed to load list of changes from server (HTTP status code: %d \"%@\")\n\n",
            response->statusCode, platform::httpStatusText(response->statusCode));
        // The one place that ends without clean-up or a call to the delegate. No folder or file
        // has been made yet, so nothing is left lying about.
        return true;
      }
      printReleaseNotes(response->body, *sgrConverter_);
    }

    // Confirmation.
    Printf("\n\n");
    Printf(RULER_45);
    Printf("Do you want to automatically download and\n");
    Printf("install the latest version (%@) ?\n", latest);
    while (true) {
      Printf("[y/n]: ");
      std::optional<char> answer = readSelection();
      if (!answer || *answer == 'n' || *answer == 'N') return false;  // end of input declines
      // Any other letter asks again.
      if (*answer == 'y' || *answer == 'Y') break;
    }

    // Download.
    privateFolder = makePrivateFolder(temporaryFolder(), app);
    if (privateFolder) placeFiles(*privateFolder);
    Printf("\n\n");
    Printf(">> Downloading distribution archive...\n");
    Printf(RULER_44);
    Printf(" - downloading from: %@\n", archiveURL);
    Printf(" - saving archive to: %@\n", archivePath);
    Printf("\n");
    // Checked only after the heading is printed, so the failure message appears under the step it
    // belongs to.
    if (!privateFolder) {
      failStep(STATUS_FOLDER_NOT_CREATED);
      return false;
    }
    platform::ProcessOptions download;
    // curl writes the download to its standard output, which is sent into the archive file.
    download.stdoutPath = archivePath;
    int status = statusOf(platform::runProcess({"curl", archiveURL}, download));
    if (status != 0) {
      failStep(status);
      return false;
    }

    // Verification: nothing is extracted or run unless the publisher signed
    // exactly this archive under this file name.
    platform::ErrorValue error;
    auto signature = platform::httpGet(archiveURL + ".sig", &error);
    auto archive = platform::readFileLimited(archivePath, 1u << 30);
    // This text is printed when the condition below stops before verifyArchiveSignature has run
    // and could set its own reason.
    std::string reason = "the signature cannot be downloaded";
    if (!signature || signature->statusCode >= 400 || !archive ||
        !verifyArchiveSignature(fileNameOfURL(archiveURL), *archive, signature->body,
                                updatePublicKey(), &reason)) {
      PrintfErr("Cannot verify the distribution archive: %@\n", reason);
      failStep(STATUS_NOT_VERIFIED);
      return false;
    }

    // Extraction.
    Printf("\n\n");
    Printf(">> Extracting distribution archive...\n");
    Printf(RULER_44);
    Printf(" - extracting to: %@\n", extractFolder);
    Printf("\n");
    if (!platform::createFolderWithParents(extractFolder, true, nullptr)) {
      failStep(STATUS_FOLDER_NOT_CREATED);
      return false;
    }
    status = statusOf(platform::runProcess({"unzip", archivePath, "-d", extractFolder}));
    if (status != 0) {
      failStep(status);
      return false;
    }

    // Installation.
    Printf("\n\n");
    Printf(">> Running installation script...\n");
    Printf(RULER_44);
    // The default is a relative path, meant for the extracted folder, which becomes the
    // installer's working directory below.
    std::string command = offers(Operation::CommandToRunInstaller)
                              ? delegate_->commandToRunInstaller()
                              : std::string("./install.command");
    // Called once the archive has been verified and unpacked, and before the installer starts, so
    // a delegate does not hear of an install that failed earlier.
    if (offers(Operation::WillInstallVersion))
      delegate_->willInstallVersion(*this, latestVersionStr_);
    platform::ProcessOptions install;
    install.workingDirectory = extractFolder;
    char self[4096] = {};
    // readlink adds no terminating zero. Reading at most 4095 bytes into the zero-filled array
    // leaves one at the end. If the link cannot be read, the variable is left out.
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0)
      install.extraEnvironment.push_back(std::string(INSTALL_TARGET_VARIABLE) + "=" + self);
    std::vector<std::string> argv = words(command);
    status = argv.empty() ? STATUS_NOT_STARTED : statusOf(platform::runProcess(argv, install));
    if (status != 0) {
      failStep(status);
      return false;
    }
    // Reached only when the installer exits with 0; every earlier return leaves success false.
    success = true;
    return false;
  }();
  if (endAtOnce) return;

  // Clean-up.
  Printf("\n\n");
  Printf(">> Cleaning up...\n");
  Printf(RULER_44);
  for (auto [path, line] : {std::pair{archivePath, " - Moving distribution archive to trash\n"},
                            std::pair{extractFolder,
                                      " - Moving temporary extract folder for distribution archive "
                                      "to trash\n"}}) {
    // Without a private folder both paths still point into the shared temporary folder, where an
    // item of that name may belong to someone else, so nothing is touched. Items that no step got
    // round to making are skipped as well.
    if (!privateFolder || !platform::fileExistsAtPath(path)) continue;
    Printf(line);
    if (!moveFileToTrash(path)) PrintfErr("   Could not move to trash.\n");
    std::error_code ignored;
    // Does nothing after a successful move, as the path is gone by then; after a refused one it
    // deletes the item. The error_code overload reports failure without throwing.
    std::filesystem::remove_all(path, ignored);  // our own temporary item: never left behind
  }
  // Comes after the loop, because removing the folder first would delete the two items before they
  // could go to the Trash.
  if (privateFolder) {
    std::error_code ignored;
    std::filesystem::remove_all(*privateFolder, ignored);
  }

  // Report.
  if (success) {
    Printf("\n\n");
    Printf(RULER_23);
    Printf("%@ has been successfully updated to v%@!\n", app, latest);
    Printf("\n");
    if (offers(Operation::DidInstallVersion))
      delegate_->didInstallVersion(*this, latestVersionStr_);
  } else if (offers(Operation::DidFailToInstallVersion)) {
    delegate_->didFailToInstallVersion(*this, latestVersionStr_);
  }
}
