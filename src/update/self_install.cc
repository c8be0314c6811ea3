#include "update/self_install.h"

#include <sstream>

#include "base/console.h"
#include "platform/desktop/workspace.h"
#include "platform/net/http_client.h"
#include "platform/system/executable_path.h"
#include "platform/system/file_system.h"
#include "platform/system/process.h"
#include "update/archive_signature.h"
#include "update/archive_totals.h"
#include "update/release_notes.h"
#include "update/server_text.h"
#include "update/update_limits.h"

namespace update {

using Operation = DVCLIAutoUpdaterProvider::Operation;

namespace {

constexpr const char* RULER_45 = "=============================================\n";
constexpr const char* RULER_44 = "--------------------------------------------\n";
constexpr const char* RULER_23 = "=======================\n";

// Statuses of failed steps that have no program exit status of their own.
constexpr int STATUS_NOT_STARTED = 127;
constexpr int STATUS_SIGNALED = 128;
constexpr int STATUS_FOLDER_NOT_CREATED = 73;
constexpr int STATUS_NOT_VERIFIED = 65;

// The environment variable that tells the installer which executable to replace.
constexpr const char* INSTALL_TARGET_VARIABLE = "SNAPGLYPH_INSTALL_TARGET";
// A signature file is one line of base64.
constexpr size_t MAX_SIGNATURE_BYTES = 4096;

using Next = SelfInstall::Next;

int statusOf(const platform::ProcessResult& result) {
  if (!result.started) return STATUS_NOT_STARTED;
  if (result.signaled) return STATUS_SIGNALED;
  return result.exitStatus;
}

std::vector<std::string> words(const std::string& command) {
  std::vector<std::string> out;
  std::istringstream in(command);
  for (std::string word; in >> word;) out.push_back(word);
  return out;
}

// Says that a step failed with this status; the update stops there.
Next failStep(int status) {
  PrintfErr("\n\nAutomatic update failed with exit status %i\n\n", status);
  return Next::Stop;
}

// Go on after a step that ran a program, or stop when it failed.
Next afterProgram(int status) {
  return status == 0 ? Next::GoOn : failStep(status);
}

}  // namespace

SelfInstall::SelfInstall(DVCLIAutoUpdater& updater, const URL& archiveURL)
    : updater_(updater),
      provider_(updater.delegate()),
      archiveURL_(archiveURL),
      app_(updater.appName()),
      current_(updater.currentVersionStr()),
      latest_(updater.latestVersionStr().value_or("")),
      folder_(app_) {}

void SelfInstall::dropArchive(const std::string& why) {
  removeAll(folder_.archivePath());
  archiveDropped_ = why;
}

SelfInstall::Next SelfInstall::showReleaseNotes() {
  std::optional<URL> notesURL;
  if (offers(Operation::ReleaseNotesHTMLURL))
    notesURL = provider_->releaseNotesHTMLURLWithCurrentVersion(current_, latest_);
  if (!notesURL) return Next::GoOn;
  Printf("\n\n");
  Printf("CHANGES SINCE THE CURRENT VERSION (%@):\n", current_);
  Printf(RULER_45);
  Printf("\n");
  base::ErrorValue error;
  platform::HttpRequestOptions options;
  options.caBundle = updater_.settings().caBundle;
  options.maxBodyBytes = MAX_RELEASE_NOTES_BYTES;
  options.cutLongBody = true;
  auto response = platform::httpGet(*notesURL, &error, options);
  if (!response) {
    PrintfErr("\n\nFailed to load list of changes from server (error: %@)\n\n",
              printableServerText(error.description));
    return Next::Stop;
  }
  // An error status decides before the body: an empty 404 is still a 404.
  if (response->statusCode >= 400) {
    PrintfErr("\n\nFailed to load list of changes from server (HTTP status code: %d \"%@\")\n\n",
              response->statusCode, platform::httpStatusText(response->statusCode));
    return Next::EndAtOnce;
  }
  // An empty page is an empty list of changes.
  Print(releaseNotesTerminalText(response->body, *updater_.sgrConverter()));
  if (response->bodyCut)
    Printf("\n(The list of changes is longer than %@; the rest is left out.)\n",
           sizeText(MAX_RELEASE_NOTES_BYTES));
  return Next::GoOn;
}

SelfInstall::Next SelfInstall::confirm() {
  Printf("\n\n");
  Printf(RULER_45);
  Printf("Do you want to automatically download and\n");
  Printf("install the latest version (%@) ?\n", latest_);
  while (true) {
    Printf("[y/n]: ");
    std::optional<char> answer = readSelection();
    if (!answer || *answer == 'n' || *answer == 'N') return Next::Stop;  // end of input declines
    if (*answer == 'y' || *answer == 'Y') return Next::GoOn;
  }
}

SelfInstall::Next SelfInstall::download() {
  // An archive that cannot be verified is not worth its download.
  std::string keyProblem;
  if (!publicKeyIsUsable(updater_.settings().publicKey, &keyProblem)) {
    PrintfErr("Cannot verify the distribution archive: %@\n", keyProblem);
    return failStep(STATUS_NOT_VERIFIED);
  }
  bool created = folder_.create();
  Printf("\n\n");
  Printf(">> Downloading distribution archive...\n");
  Printf(RULER_44);
  Printf(" - downloading from: %@\n", archiveURL_);
  Printf(" - saving archive to: %@\n", folder_.archivePath());
  Printf("\n");
  if (!created) return failStep(STATUS_FOLDER_NOT_CREATED);
  // Bounded in size, time and speed, https all the way.
  platform::ProcessOptions options;
  options.stdoutPath = folder_.archivePath();
  options.stdoutLimitBytes = updater_.settings().maxArchiveBytes;
  options.stdinFromNull = true;
  platform::ProcessResult result = platform::runProcess(
      {"curl", "--proto", "=https", "--proto-redir", "=https", "--max-filesize",
       std::to_string(updater_.settings().maxArchiveBytes), "--max-time",
       std::to_string(updater_.settings().downloadSeconds), "--speed-limit",
       std::to_string(LOW_SPEED_BYTES_PER_SECOND), "--speed-time",
       std::to_string(updater_.settings().lowSpeedSeconds), archiveURL_},
      options);
  // Over the limit: told by curl for an archive whose size the site gives,
  // by the count for one sent without a length.
  constexpr int CURL_MAX_FILESIZE_EXCEEDED = 63;
  if (result.outputLimitExceeded || statusOf(result) == CURL_MAX_FILESIZE_EXCEEDED) {
    PrintfErr("Cannot download the distribution archive: it is larger than %@.\n",
              sizeText(updater_.settings().maxArchiveBytes));
    dropArchive("it was larger than " + sizeText(updater_.settings().maxArchiveBytes));
    return failStep(STATUS_NOT_VERIFIED);
  }
  int status = statusOf(result);
  if (status != 0) {
    dropArchive("its download did not end well");
    return failStep(status);
  }
  return Next::GoOn;
}

SelfInstall::Next SelfInstall::verify() {
  // Nothing is extracted or run unless the publisher signed this archive for
  // the version announced, under the name the tool expects for it; neither
  // the address nor anything the server says chooses that name.
  std::string expectedName = app_ + "-v" + latest_ + ".zip";
  base::ErrorValue error;
  platform::HttpRequestOptions options;
  options.caBundle = updater_.settings().caBundle;
  options.maxBodyBytes = MAX_SIGNATURE_BYTES;
  auto signature = platform::httpGet(archiveURL_ + ".sig", &error, options);
  std::string reason;
  bool verified = false;
  if (!signature)
    reason = "the signature cannot be downloaded (" + printableServerText(error.description) + ")";
  else if (signature->statusCode >= 400)
    reason = "the signature cannot be downloaded (HTTP status code " +
             std::to_string(signature->statusCode) + ")";
  else
    verified = verifyArchiveSignature(expectedName, folder_.archivePath(), signature->body,
                                      updater_.settings().publicKey, &reason);
  if (!verified) {
    PrintfErr("Cannot verify the distribution archive: %@\n", reason);
    dropArchive("it was not the one published");
    return failStep(STATUS_NOT_VERIFIED);
  }
  // Even a signed archive may not fill the disk when extracted.
  if (!archiveMayBeExtracted(readArchiveTotals(folder_), updater_.settings().maxExtractedBytes,
                             &reason)) {
    PrintfErr("Cannot extract the distribution archive: %@\n", reason);
    dropArchive("its contents are larger than an update may be");
    return failStep(STATUS_NOT_VERIFIED);
  }
  return Next::GoOn;
}

SelfInstall::Next SelfInstall::extract() {
  const std::string& into = folder_.extractFolder();
  Printf("\n\n");
  Printf(">> Extracting distribution archive...\n");
  Printf(RULER_44);
  Printf(" - extracting to: %@\n", into);
  Printf("\n");
  if (!platform::createFolderWithParents(into, true, nullptr))
    return failStep(STATUS_FOLDER_NOT_CREATED);
  // No questions: unzip never reads the tool's standard input.
  platform::ProcessOptions options;
  options.stdinFromNull = true;
  int status =
      statusOf(platform::runProcess({"unzip", folder_.archivePath(), "-d", into}, options));
  return afterProgram(status);
}

SelfInstall::Next SelfInstall::install() {
  Printf("\n\n");
  Printf(">> Running installation script...\n");
  Printf(RULER_44);
  std::string command = offers(Operation::CommandToRunInstaller)
                            ? provider_->commandToRunInstaller()
                            : std::string("./install.command");
  if (offers(Operation::WillInstallVersion))
    provider_->willInstallVersion(updater_, updater_.latestVersionStr());
  platform::ProcessOptions options;
  options.workingDirectory = folder_.extractFolder();
  std::string self = platform::executablePath();
  if (!self.empty())
    options.extraEnvironment.push_back(std::string(INSTALL_TARGET_VARIABLE) + "=" + self);
  std::vector<std::string> argv = words(command);
  int status = argv.empty() ? STATUS_NOT_STARTED : statusOf(platform::runProcess(argv, options));
  return afterProgram(status);
}

void SelfInstall::cleanUp() {
  Printf("\n\n");
  Printf(">> Cleaning up...\n");
  Printf(RULER_44);
  if (!archiveDropped_.empty())
    Printf(" - Deleted the distribution archive: %@\n", archiveDropped_);
  for (auto [path, line] :
       {std::pair{folder_.archivePath(), " - Moving distribution archive to trash\n"},
        std::pair{folder_.extractFolder(),
                  " - Moving temporary extract folder for distribution archive to trash\n"}}) {
    if (!folder_.created() || !platform::fileExistsAtPath(path)) continue;
    Printf(line);
    if (!moveFileToTrash(path)) PrintfErr("   Could not move to trash.\n");
    removeAll(path);  // our own temporary item: never left behind
  }
}

void SelfInstall::report(bool success) {
  if (success) {
    Printf("\n\n");
    Printf(RULER_23);
    Printf("%@ has been successfully updated to v%@!\n", app_, latest_);
    Printf("\n");
    if (offers(Operation::DidInstallVersion))
      provider_->didInstallVersion(updater_, updater_.latestVersionStr());
  } else if (offers(Operation::DidFailToInstallVersion)) {
    provider_->didFailToInstallVersion(updater_, updater_.latestVersionStr());
  }
}

}  // namespace update
