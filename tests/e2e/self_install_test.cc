// The whole -u flow against a real update site: nginx serving over HTTPS on
// 127.0.0.1 a site laid out by tools/release-site (archives signed with a key
// made by snapglyph-sign for this run), the real curl and unzip programs, and
// archives whose installer is a real script. The tool under test is a copy of
// snapGlyph in the test's folder, so an installer replaces only that copy.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/system/file_system.h"
#include "support/eventually.h"
#include "support/local_nginx.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "support/test_server.h"
#include "support/text.h"
#include "support/tls_cert.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The snapglyph-sign program is looked up in this folder too, so both programs have to be built
// into the same place.
std::string buildDir() {
  return fs::path(snapGlyphBinary()).parent_path().string();
}
std::string sourceDir() {
  return SNAPGLYPH_SOURCE_DIR;
}

// The first list item is long enough to wrap, and the heading, bold and coloured text each map to
// a terminal style. FullUpdateInstallsTheSignedArchiveAndCleansUp compares the rendered text piece
// by piece, so a change of wording here moves the line break it expects.
const std::string NOTES =
    "<html><body><h2>What's new</h2><ul>"
    "<li>Icons are drawn <b>twice as fast</b> on folders with many files, and the favicon "
    "now also comes from sites that name it in an ICO file of several sizes</li>"
    "<li>A <font color=\"red\">fix</font> for pages that never stop loading</li>"
    "</ul></body></html>";

// Each test gets its own fixture, and with it its own folder, key pair, certificate and copy of
// the tool. The usual order is release() or releaseWithInstaller(), then startSite(), then
// update(); the output, the marker file and the temporary and trash folders then show what
// happened.
class SelfInstall : public ::testing::Test {
 protected:
  void SetUp() override {
    adoptOrphans();
    // The tool's TMPDIR, "tmp", has to exist before a run, because temporaryFolderIsEmpty()
    // dereferences its listing without a check. The trash goes below "data".
    for (const char* sub : {"bin", "tmp", "data", "site", "nginx", "nginx/tmp"})
      fs::create_directories(dir / sub);
    fs::copy_file(snapGlyphBinary(), dir / "bin/snapGlyph");
    ProgramResult key = runProgram({buildDir() + "/snapglyph-sign", "keygen", dir / "release.key"});
    ASSERT_EQ(key.exitStatus, 0) << key.err;
    // keygen prints the public key on its first line. The line break is cut off because the key is
    // handed on as an environment value; if there were none, find() would give npos and substr()
    // would keep the whole output.
    publicKey = key.out.substr(0, key.out.find('\n'));
    writeTextFile(dir / "notes.html", NOTES);
    // The new version is a shell script that prints a version, so running bin/snapGlyph after an
    // update tells whether the copy was replaced.
    writeTextFile(dir / "new-snapGlyph", "#!/bin/sh\necho 'snapGlyph 0.9.10'\n");
    ::chmod((dir / "new-snapGlyph").c_str(), 0755);
  }

  // Lays out the site for a version with the release tool.
  void release(const std::string& version) {
    ProgramResult r = runProgram({sourceDir() + "/tools/release-site", "--version", version,
                                  "--binary", dir / "new-snapGlyph", "--key", dir / "release.key",
                                  "--notes", dir / "notes.html", "--out", dir / "site",
                                  "--sign-tool", buildDir() + "/snapglyph-sign"});
    // A failed ASSERT returns from this helper only: the test that called it is marked as failed
    // but carries on with its next statement.
    ASSERT_EQ(r.exitStatus, 0) << r.err;
  }

  // An archive whose installer writes a marker and exits with status.
  void releaseWithInstaller(const std::string& version, int status) {
    // The release tool first lays out the complete site, with its notes, version and signature.
    // The archive is then replaced by one with the test's installer, which makes the first
    // signature stale, so sign() has to come last.
    release(version);
    std::string stage = dir / "stage";
    fs::create_directories(stage);
    // The marker's path is written into the script, so the installer can run from whatever folder
    // it was extracted to. With "-y" as its argument it leaves "installer ran with -y" in the
    // marker, and a status of 3 becomes the line "exit 3".
    writeTextFile(stage + "/install.command", "#!/bin/sh\necho \"installer ran with $*\" > '" +
                                                  dir / "marker" + "'\nexit " +
                                                  std::to_string(status) + "\n");
    ::chmod((stage + "/install.command").c_str(), 0755);
    std::string zip = archivePath(version);
    // zip adds to an archive that already exists. Without this removal the files packed by the
    // release tool would stay in it beside the test's installer.
    fs::remove(zip);
    // -j drops the folder names, so install.command sits at the top of the archive.
    ASSERT_EQ(runProgram({"/usr/bin/zip", "-q", "-j", zip, stage + "/install.command"}).exitStatus,
              0);
    sign(version);
  }

  // For 0.9.10 this gives site/snapGlyph/0.9.10/snapGlyph-v0.9.10.zip, the same layout as in the
  // address the tool downloads from.
  std::string archivePath(const std::string& version) {
    return dir / ("site/snapGlyph/" + version + "/snapGlyph-v" + version + ".zip");
  }

  // The signature is printed on standard output and stored next to the archive. It covers the
  // archive's present bytes, so call this again after each change that is meant to stay valid.
  void sign(const std::string& version) {
    ProgramResult s = runProgram(
        {buildDir() + "/snapglyph-sign", "sign", dir / "release.key", archivePath(version)});
    ASSERT_EQ(s.exitStatus, 0);
    writeTextFile(archivePath(version) + ".sig", s.out);
  }

  // nginx with the shipped server block, over HTTPS on a free local port.
  void startSite() {
    // siteURL() is built from this port, which is 0 until now and is chosen anew on each call. An
    // address taken before startSite() would therefore be wrong.
    port = refusingPort();
    std::string server = readTextFile(sourceDir() + "/packaging/nginx/snapglyph-update-site.conf");
    server = replaceAll(server, "@LISTEN@", "127.0.0.1:" + std::to_string(port) + " ssl");
    // The closing @ is part of each placeholder, so replacing @CERT@ leaves @CERT_KEY@ alone and
    // the order of these lines does not matter.
    server = replaceAll(server, "@CERT@", cert.certPath);
    server = replaceAll(server, "@CERT_KEY@", cert.keyPath);
    server = replaceAll(server, "@SITE_ROOT@", dir / "site");
    nginx = std::make_unique<LocalNginx>(
        dir / "nginx",
        "  types { text/html html; application/zip zip; text/plain txt sig; }\n" + server, port);
  }

  std::string siteURL() const { return "https://127.0.0.1:" + std::to_string(port); }

  // Input is what the tool reads on standard input: its first word is used up before the [y/n]
  // question, and the rest answers that question. An empty site means the fixture's own nginx.
  // CURL_CA_BUNDLE makes curl accept the certificate made for this run, and HOME, TMPDIR and
  // XDG_DATA_HOME keep what the tool writes inside the test's folder.
  ProgramResult update(const std::string& input, const std::string& site = "") {
    ProgramOptions options;
    options.input = input;
    options.env = {{"SNAPGLYPH_UPDATE_SITE_URL", site.empty() ? siteURL() : site},
                   {"SNAPGLYPH_UPDATE_PUBLIC_KEY", publicKey},
                   {"CURL_CA_BUNDLE", cert.certPath},
                   {"TMPDIR", dir / "tmp"},
                   {"HOME", dir.path()},
                   {"XDG_DATA_HOME", dir / "data"}};
    options.timeoutSeconds = 120;
    return runProgram({dir / "bin/snapGlyph", "-u"}, options);
  }

  bool temporaryFolderIsEmpty() { return platform::contentsOfDirectory(dir / "tmp")->empty(); }
  // The trash folder need not exist when nothing was ever moved there, so a listing that fails
  // counts as empty.
  bool trashIsEmpty() {
    auto files = platform::contentsOfDirectory(dir / "data/Trash/files");
    return !files || files->empty();
  }

  // The order of these members matters. The certificate is written into dir, so dir is constructed
  // first; nginx is declared last and so is destroyed first, while the folder it serves still
  // exists.
  TempDir dir;
  TlsCert cert = makeLocalCertificate(dir.path());
  std::string publicKey;
  int port = 0;
  std::unique_ptr<LocalNginx> nginx;
};

// The constants below are built from these rulers at start-up. Within one source file that happens
// in order of definition, so the rulers have to stay above them.
const std::string RULER_45 = "=============================================\n";
const std::string RULER_44 = "--------------------------------------------\n";
// The prompt "[y/n]: " is left out because it can be repeated; tests append it where they expect
// it.
const std::string CONFIRM = "\n\n" + RULER_45 +
                            "Do you want to automatically download and\n"
                            "install the latest version (0.9.10) ?\n";
// Tests append the lines they expect below this heading. An output that ends with the bare heading
// means that there was nothing to remove.
const std::string CLEANUP = "\n\n>> Cleaning up...\n" + RULER_44;
const std::string DELETED = " - Deleted the distribution archive: it was not the one published\n";

}  // namespace

TEST_F(SelfInstall, FullUpdateInstallsTheSignedArchiveAndCleansUp) {
  // The tool under test is 0.9.9. As text "0.9.10" sorts before "0.9.9", so an update is offered
  // only if the parts are compared as numbers.
  release("0.9.10");
  startSite();
  ProgramResult r = update("a\ny\n");
  EXPECT_EQ(r.exitStatus, 0) << r.err;

  const std::string E = "\x1B[";
  size_t notes = r.out.find("CHANGES SINCE THE CURRENT VERSION (0.9.9):\n" + RULER_45 + "\n");
  ASSERT_NE(notes, std::string::npos) << r.out;
  // The bullet and the text up to "now" fill 79 columns, and " also" would make it 84, so the line
  // breaks there. The style codes take no columns. The current style is written again at the end
  // of the line and at the start of the next.
  EXPECT_NE(r.out.find(E + "1m" + E + "39m" + E + "49m" + E + "24mWhat's new" + E + "22m\n\n" + E +
                       "22m\u2022 " + E + "22mIcons are drawn " + E + "1mtwice as fast" + E +
                       "22m on folders with many files, and the favicon now" + E + "22m\n"),
            std::string::npos)
      << r.out;
  // The continued line is indented by two spaces, which puts it under the item's text and not
  // under its bullet.
  EXPECT_NE(r.out.find(E + "22m\n  " + E + "22malso comes from sites that name it in an ICO"),
            std::string::npos);
  // Code 31 is red and 39 returns to the default colour, so the colour ends with the font tag.
  EXPECT_NE(r.out.find(E + "31mfix" + E + "39m for pages"), std::string::npos);

  // The name of the private folder differs from run to run, so it is taken from the output. 22 is
  // the length of " - saving archive to: ".
  std::string privateFolder = r.out.substr(r.out.find(" - saving archive to: ") + 22);
  privateFolder =
      privateFolder.substr(0, privateFolder.find("/snapGlyph-autoUpdate-archive.zip\n"));
  // rfind() with position 0 can match only at the very start, which makes this a test for a
  // prefix.
  EXPECT_EQ(privateFolder.rfind(dir / "tmp/snapGlyph-update-", 0), 0u) << privateFolder;
  // The answer itself is not in the output: input from a pipe is not echoed, so the next heading
  // follows the prompt directly.
  EXPECT_NE(r.out.find(CONFIRM + "[y/n]: \n\n>> Downloading distribution archive...\n" + RULER_44 +
                       " - downloading from: " + siteURL() +
                       "/snapGlyph/0.9.10/snapGlyph-v0.9.10.zip\n - saving archive to: " +
                       privateFolder + "/snapGlyph-autoUpdate-archive.zip\n\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\n\n>> Extracting distribution archive...\n" + RULER_44 +
                       " - extracting to: " + privateFolder + "/snapGlyph-autoUpdate-tempdir\n\n"),
            std::string::npos);
  EXPECT_NE(
      r.out.find("\n\n>> Running installation script...\n" + RULER_44 + "Installed snapGlyph"),
      std::string::npos);
  EXPECT_NE(r.out.find(CLEANUP +
                       " - Moving distribution archive to trash\n"
                       " - Moving temporary extract folder for distribution archive to trash\n"),
            std::string::npos);
  EXPECT_TRUE(
      r.out.ends_with("\n\n=======================\n"
                      "snapGlyph has been successfully updated to v0.9.10!\n\n"))
      << r.out;
  // The copy is run without -u and answers with the script's line, which shows that the installer
  // replaced the file.
  EXPECT_EQ(runProgram({dir / "bin/snapGlyph"}).out, "snapGlyph 0.9.10\n");
  EXPECT_TRUE(temporaryFolderIsEmpty());
}

TEST_F(SelfInstall, DecliningOrEndingInputInstallsNothing) {
  releaseWithInstaller("0.9.10", 0);
  startSite();
  // Answers are read word by word. In the last input "a" is used up first, "maybe" and "later"
  // each bring the question back, and "y" accepts, which makes three prompts. In "a\n" the input
  // ends at the question, and that counts as a no.
  for (const std::string input : {"a\nn\n", "a\n", "a maybe later y\n"}) {
    SCOPED_TRACE(input);
    // The marker outlives a run, so it is removed before each one. The installer here writes
    // nothing else, so bin/snapGlyph stays at the old version and can be offered the update again.
    fs::remove(dir / "marker");
    ProgramResult r = update(input);
    EXPECT_EQ(r.exitStatus, 0);
    if (input.ends_with("y\n")) {
      EXPECT_EQ(countOf(r.out, "[y/n]: "), 3);  // "maybe" and "later" ask again
      EXPECT_TRUE(platform::fileExistsAtPath(dir / "marker"));
      EXPECT_EQ(readTextFile(dir / "marker"), "installer ran with -y\n");
      continue;
    }
    // The heading with nothing below it shows that the refusal came before anything was
    // downloaded.
    EXPECT_TRUE(r.out.ends_with(CONFIRM + "[y/n]: " + CLEANUP)) << r.out;
    EXPECT_FALSE(platform::fileExistsAtPath(dir / "marker"));
  }
  EXPECT_TRUE(temporaryFolderIsEmpty());
}

TEST_F(SelfInstall, InstallerFailureIsReportedWithItsStatus) {
  releaseWithInstaller("0.9.10", 3);
  startSite();
  ProgramResult r = update("a\ny\n");
  EXPECT_EQ(readTextFile(dir / "marker"), "installer ran with -y\n");
  EXPECT_NE(r.err.find("\n\nAutomatic update failed with exit status 3\n\n"), std::string::npos)
      << r.err;
  // An installer that fails does not make the archive a bad one: it passed verification, so it
  // goes to the trash as after a success.
  EXPECT_TRUE(r.out.ends_with(CLEANUP + " - Moving distribution archive to trash\n"
                                        " - Moving temporary extract folder for distribution "
                                        "archive to trash\n"))
      << r.out;
  EXPECT_EQ(r.out.find("successfully updated"), std::string::npos);
  EXPECT_TRUE(temporaryFolderIsEmpty());
}

TEST_F(SelfInstall, ArchivesThePublisherDidNotSignForThisVersionAreNeverExtracted) {
  // The order counts: the site offers the version released last, so 0.9.10 has to follow 0.9.8.
  releaseWithInstaller("0.9.8", 0);
  releaseWithInstaller("0.9.10", 0);
  startSite();
  struct Case {
    std::string name;
    std::function<void()> spoil;
  };
  std::string zip = archivePath("0.9.10");
  // The good archive and signature are kept in memory, because each case below damages the files
  // on disk.
  std::string good = readTextFile(zip), goodSignature = readTextFile(zip + ".sig");
  // The first case keeps the archive's length and changes its last byte, so a check of the size
  // would not notice it. The older release carries a signature that is genuine for its own
  // archive, so it is refused only if the signature is also tied to the version on offer.
  const Case cases[] = {
      {"tampered", [&] { writeTextFile(zip, good.substr(0, good.size() - 1) + "X"); }},
      {"truncated", [&] { writeTextFile(zip, good.substr(0, good.size() / 2)); }},
      {"older version's archive and signature",
       [&] {
         writeTextFile(zip, readTextFile(archivePath("0.9.8")));
         writeTextFile(zip + ".sig", readTextFile(archivePath("0.9.8") + ".sig"));
       }},
      {"no signature", [&] { fs::remove(zip + ".sig"); }},
      {"missing archive", [&] { fs::remove(zip); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both files are written back before each case, so that one kind of damage is tested at a
    // time.
    writeTextFile(zip, good);
    writeTextFile(zip + ".sig", goodSignature);
    c.spoil();
    fs::remove(dir / "marker");
    ProgramResult r = update("a\ny\n");
    EXPECT_NE(r.err.find("Cannot verify the distribution archive: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("\n\nAutomatic update failed with exit status 65\n\n"), std::string::npos);
    EXPECT_EQ(r.out.find(">> Extracting"), std::string::npos);
    // A bad archive is deleted, never kept in the Trash.
    EXPECT_TRUE(r.out.ends_with(CLEANUP + DELETED)) << r.out;
    EXPECT_FALSE(platform::fileExistsAtPath(dir / "marker"));
    EXPECT_TRUE(temporaryFolderIsEmpty());
    // The trash is checked as well as the temporary folder, since a user could take a rejected
    // archive out of it and run it.
    EXPECT_TRUE(trashIsEmpty());
  }
}

TEST_F(SelfInstall, ReleaseNotesErrors) {
  releaseWithInstaller("0.9.10", 0);
  // Only the notes page is removed. The version check still succeeds, so the failure arises in the
  // step after it.
  fs::remove(dir / "site/snapGlyph/whatschanged.html");
  startSite();
  ProgramResult missing = update("a\ny\n");
  EXPECT_TRUE(missing.err.ends_with(
      "\n\nFailed to load list of changes from server (HTTP status code: 404 \"Not Found\")\n\n"))
      << missing.err;
  // An HTTP error ends the run without the clean-up heading, unlike the lost connection below,
  // where the heading is printed.
  EXPECT_EQ(missing.out.find("Cleaning up"), std::string::npos);
  EXPECT_EQ(missing.out.find("[y/n]"), std::string::npos);

  // A site that answers the version check and then goes away.
  TlsTestServer once(cert.certPath.c_str(), cert.keyPath.c_str());
  once.routes().Get("/snapGlyph/", [&once](const httplib::Request&, httplib::Response& res) {
    res.set_header("Durazizareroziruzazizuvuzidadu", "0.9.10");
    // The server is stopped from another thread so that this handler can return and its response,
    // with the version in it, can still be sent.
    std::thread([&once] { once.routes().stop(); }).detach();
  });
  once.start();
  ProgramResult gone = update("a\ny\n", once.url(""));
  // The comparison stops at "(error: " because the text after it comes from the failed connection
  // and can vary.
  EXPECT_NE(gone.err.find("\n\nFailed to load list of changes from server (error: "),
            std::string::npos)
      << gone.err;
  EXPECT_TRUE(gone.out.ends_with("CHANGES SINCE THE CURRENT VERSION (0.9.9):\n" + RULER_45 + "\n" +
                                 CLEANUP))
      << gone.out;
}

// Someone who can change the site's files but holds no signing key offers an
// older, genuinely signed release under a version that steers the address.
TEST_F(SelfInstall, ARollbackThroughTheVersionHeaderIsRefused) {
  releaseWithInstaller("0.9.8", 0);
  startSite();
  // Put into the address this gives
  // /snapGlyph/1/../0.9.8/snapGlyph-v0.9.8/snapGlyph-v1/../0.9.8/snapGlyph-v0.9.8.zip. Once each
  // ".." has removed the part before it,
  // /snapGlyph/0.9.8/snapGlyph-v0.9.8/0.9.8/snapGlyph-v0.9.8.zip remains, which is where the
  // copies below are put. The leading 1 would make the version look newer than 0.9.9.
  std::string steered = "1/../0.9.8/snapGlyph-v0.9.8";
  writeTextFile(dir / "site/snapGlyph/latest.conf", "set $snapglyph_latest \"" + steered + "\";\n");
  std::string copies = dir / "site/snapGlyph/0.9.8/snapGlyph-v0.9.8/0.9.8";
  fs::create_directories(copies);
  fs::copy_file(archivePath("0.9.8"), copies + "/snapGlyph-v0.9.8.zip");
  fs::copy_file(archivePath("0.9.8") + ".sig", copies + "/snapGlyph-v0.9.8.zip.sig");
  ::kill(nginx->pid(), SIGHUP);  // nginx reads latest.conf again
  // reset() destroys the old server before startSite() builds another on the same folder. The
  // assignment in startSite() alone would construct the new one first.
  nginx.reset();
  startSite();

  std::string before = readTextFile(dir / "bin/snapGlyph");
  ProgramResult r = update("a\ny\n");
  EXPECT_EQ(r.exitStatus, 0);
  // The output ends after the version check: no notes are shown and no question is asked, so the
  // "y" in the input is not used.
  EXPECT_EQ(r.out, "Checking for updates... ");
  EXPECT_EQ(r.err, "...Error reading latest version number from HTTP header field.");
  EXPECT_FALSE(platform::fileExistsAtPath(dir / "marker"));
  EXPECT_EQ(readTextFile(dir / "bin/snapGlyph"), before);
  EXPECT_TRUE(temporaryFolderIsEmpty());
}

TEST_F(SelfInstall, DownloadsAreBoundedInSizeTimeAndSpeed) {
  releaseWithInstaller("0.9.10", 0);
  std::string good = readTextFile(archivePath("0.9.10"));
  std::string signature = readTextFile(archivePath("0.9.10") + ".sig");
  // A site of the test's own, to send archives nginx would not.
  TlsTestServer site(cert.certPath.c_str(), cert.keyPath.c_str());
  // Atomic because the server's threads read it while the test's thread sets it between runs.
  std::atomic<int> mode{0};
  site.routes().Get("/snapGlyph/", [](const httplib::Request& req, httplib::Response& res) {
    res.set_header("Durazizareroziruzazizuvuzidadu", "0.9.10");
    // One address serves two requests: the version check reads the header, and the request with
    // "whatschanged" gets the notes.
    res.set_content(req.has_param("whatschanged") ? "<p>notes</p>" : "", "text/html");
  });
  site.routes().Get("/snapGlyph/0.9.10/snapGlyph-v0.9.10.zip.sig",
                    [&](const httplib::Request&, httplib::Response& res) {
                      // The signature is the right one in every case, so a failure comes from the
                      // download of the archive and not from a missing signature.
                      res.set_content(signature, "text/plain");
                    });
  site.routes().Get("/snapGlyph/0.9.10/snapGlyph-v0.9.10.zip", [&](const httplib::Request&,
                                                                   httplib::Response& res) {
    switch (mode.load()) {
      case 0:  // an archive that never ends, sent without a length
        // Without a length the tool cannot refuse the archive in advance, so the limit has to act
        // while data arrives. write() fails once the client has gone, and that ends the endless
        // response.
        res.set_chunked_content_provider("application/zip", [](size_t, httplib::DataSink& sink) {
          std::string piece(64 * 1024, 'z');
          return sink.write(piece.data(), piece.size());
        });
        break;
      case 1:  // cut off half-way: the length promises more than comes
        res.set_content_provider(good.size(), "application/zip",
                                 [&](size_t offset, size_t, httplib::DataSink& sink) {
                                   // The first call has offset 0 and sends the first half; the
                                   // second call has an offset of half the size and returns false,
                                   // which breaks off the response. curl reports a transfer
                                   // shorter than its promised length as error 18.
                                   if (offset >= good.size() / 2) return false;
                                   sink.write(good.data(), good.size() / 2);
                                   return true;
                                 });
        break;
      case 2:  // one byte a second
        res.set_chunked_content_provider("application/zip", [](size_t, httplib::DataSink& sink) {
          // Data keeps coming, so a limit on silence alone would not end this. The transfer has to
          // be judged by its speed, and curl reports that as a timeout, error 28.
          std::this_thread::sleep_for(1s);
          return sink.write("z", 1);
        });
        break;
    }
  });
  site.start();
  // The status is 65 where the tool itself rejects the archive, and curl's own exit status where
  // curl gave up.
  struct Case {
    int mode;
    const char* name;
    std::string reason;  // on standard error
    int status;
    std::string deleted;  // why, at the clean-up
  };
  const Case cases[] = {
      {0, "endless", "Cannot download the distribution archive: it is larger than 1 MiB.", 65,
       "it was larger than 1 MiB"},
      {1, "cut off", "curl: (18)", 18, "its download did not end well"},
      {2, "one byte a second", "curl: (28)", 28, "its download did not end well"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mode = c.mode;
    ProgramOptions options;
    options.input = "a\ny\n";
    options.env = {{"SNAPGLYPH_UPDATE_SITE_URL", site.url("")},
                   {"SNAPGLYPH_UPDATE_PUBLIC_KEY", publicKey},
                   {"SNAPGLYPH_UPDATE_MAX_ARCHIVE_BYTES", std::to_string(1 << 20)},
                   {"SNAPGLYPH_UPDATE_LOW_SPEED_SECONDS", "2"},
                   {"CURL_CA_BUNDLE", cert.certPath},
                   {"TMPDIR", dir / "tmp"},
                   {"HOME", dir.path()},
                   {"XDG_DATA_HOME", dir / "data"}};
    ProgramResult r = runProgram({dir / "bin/snapGlyph", "-u"}, options);
    // The program itself ends with 0 even though the update failed; the failure's status appears
    // only in the message on standard error.
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("\n\nAutomatic update failed with exit status " +
                         std::to_string(c.status) + "\n\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.out.find(">> Extracting"), std::string::npos);
    EXPECT_TRUE(
        r.out.ends_with(CLEANUP + " - Deleted the distribution archive: " + c.deleted + "\n"))
        << r.out;
    EXPECT_TRUE(temporaryFolderIsEmpty());
    EXPECT_TRUE(trashIsEmpty());
    EXPECT_FALSE(platform::fileExistsAtPath(dir / "marker"));
  }
}

// Without a public key no archive could be verified: none is downloaded.
TEST_F(SelfInstall, WithoutAPublicKeyNothingIsDownloaded) {
  releaseWithInstaller("0.9.10", 0);
  startSite();
  publicKey = "";
  ProgramResult r = update("a\ny\n");
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_NE(r.err.find("Cannot verify the distribution archive: no update public key is "
                       "configured\n\n\nAutomatic update failed with exit status 65\n"),
            std::string::npos)
      << r.err;
  // The question is still asked and answered with "y". The refusal falls between that answer and
  // the download, so the clean-up below has nothing to delete.
  EXPECT_EQ(r.out.find(">> Downloading"), std::string::npos) << r.out;
  EXPECT_TRUE(r.out.ends_with(CONFIRM + "[y/n]: " + CLEANUP)) << r.out;
  EXPECT_TRUE(temporaryFolderIsEmpty());
}

TEST_F(SelfInstall, OversizedArchivesAndSignedZipBombsAreNotExtracted) {
  releaseWithInstaller("0.9.10", 0);
  // A signed archive whose contents unpack to 8 MiB of zeros.
  std::string stage = dir / "bomb";
  fs::create_directories(stage);
  writeTextFile(stage + "/install.command", "#!/bin/sh\ntouch '" + dir / "marker" + "'\n");
  ::chmod((stage + "/install.command").c_str(), 0755);
  // Eight MiB of zeros shrink to a few kilobytes in the archive. The download therefore passes a
  // limit on the archive's size, and only a limit on the unpacked size can stop it. It is still
  // well over the 1000 bytes of the second case.
  writeTextFile(stage + "/zeros", std::string(8 << 20, '\0'));
  fs::remove(archivePath("0.9.10"));
  ASSERT_EQ(runProgram({"/usr/bin/zip", "-q", "-j", archivePath("0.9.10"),
                        stage + "/install.command", stage + "/zeros"})
                .exitStatus,
            0);
  // The archive is signed again after it was rebuilt. With a stale signature it would be refused
  // for that reason, and the size limits would not be reached.
  sign("0.9.10");
  startSite();
  ProgramOptions options;
  options.input = "a\ny\n";
  options.env = {{"SNAPGLYPH_UPDATE_SITE_URL", siteURL()},
                 {"SNAPGLYPH_UPDATE_PUBLIC_KEY", publicKey},
                 {"CURL_CA_BUNDLE", cert.certPath},
                 {"TMPDIR", dir / "tmp"},
                 {"HOME", dir.path()},
                 {"XDG_DATA_HOME", dir / "data"}};
  struct Case {
    const char* name;
    // These are added to the common environment for one case.
    std::map<std::string, std::optional<std::string>> limits;
    std::string reason;
  };
  const Case cases[] = {
      {"bomb",
       {{"SNAPGLYPH_UPDATE_MAX_EXTRACTED_BYTES", std::to_string(1 << 20)}},
       "Cannot extract the distribution archive: its contents take "},
      {"archive over the size limit",
       {{"SNAPGLYPH_UPDATE_MAX_ARCHIVE_BYTES", "1000"}},
       "Cannot download the distribution archive: it is larger than 1000 bytes."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Working on a copy keeps one case's limit from reaching the next case or the final run
    // without limits.
    ProgramOptions o = options;
    for (const auto& [name, value] : c.limits) o.env[name] = value;
    ProgramResult r = runProgram({dir / "bin/snapGlyph", "-u"}, o);
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("\n\nAutomatic update failed with exit status 65\n\n"), std::string::npos)
        << r.err;
    // The heading is missing for the bomb as well, so its unpacked size has to be known before
    // extraction starts.
    EXPECT_EQ(r.out.find(">> Extracting"), std::string::npos);
    EXPECT_FALSE(platform::fileExistsAtPath(dir / "marker"));
    EXPECT_TRUE(temporaryFolderIsEmpty());
    EXPECT_TRUE(trashIsEmpty());
  }
  // Within the limits the same archive installs.
  ProgramResult installed = runProgram({dir / "bin/snapGlyph", "-u"}, options);
  EXPECT_TRUE(platform::fileExistsAtPath(dir / "marker")) << installed.err;
}

TEST_F(SelfInstall, ReleaseNotesNeverActOnTheTerminal) {
  releaseWithInstaller("0.9.10", 0);
  // ESC, the one-character CSI (U+009B), a carriage return, DEL and a
  // right-to-left override, in text and in a list.
  writeTextFile(dir / "site/snapGlyph/whatschanged.html",
                "<html><body><p>Fixed \x1B]0;PWNED\x07 the \xC2\x9B"
                "2J title\rand \x7F"
                "more</p><ul><li>\xE2\x80\xAEgnp.exe</li></ul></body></html>");
  startSite();
  ProgramResult r = update("a\nn\n");
  // What follows the question is not part of the notes, so the check stops there.
  std::string notes = r.out.substr(0, r.out.find("Do you want"));
  // Only the converter's own SGR sequences (ESC [ digits m) remain.
  std::string withoutOwnEscapes;
  for (size_t i = 0; i < notes.size(); ++i) {
    if (notes[i] == '\x1B' && i + 1 < notes.size() && notes[i + 1] == '[') {
      size_t m = notes.find('m', i);
      ASSERT_NE(m, std::string::npos);
      // The first character after the digits has to be the "m" just found. In ESC [2J it would be
      // "J", so a clear-screen command fails here instead of being skipped up to some later "m".
      ASSERT_EQ(notes.find_first_not_of("0123456789", i + 2), m) << notes.substr(i, 10);
      // The loop's own ++i then steps past the "m", so ESC [22m is dropped as a whole.
      i = m;
      continue;
    }
    withoutOwnEscapes += notes[i];
  }
  for (char c : withoutOwnEscapes) {
    unsigned char u = static_cast<unsigned char>(c);
    EXPECT_TRUE(u >= 0x20 || c == '\n' || c == '\t') << int(u);
    EXPECT_NE(u, 0x7F);
  }
  // Bytes from 0x80 upwards pass the loop above, so these two characters, encoded in UTF-8, need a
  // search of their own.
  EXPECT_EQ(withoutOwnEscapes.find("\xC2\x9B"), std::string::npos);
  EXPECT_EQ(withoutOwnEscapes.find("\xE2\x80\xAE"), std::string::npos);
  // The text around the removed characters has to survive: the filter takes out the controls, not
  // the passage they stand in.
  EXPECT_NE(withoutOwnEscapes.find("gnp.exe"), std::string::npos);
  EXPECT_NE(withoutOwnEscapes.find("more"), std::string::npos);
}

TEST_F(SelfInstall, EmptyLargeAndMissingReleaseNotes) {
  releaseWithInstaller("0.9.10", 0);
  startSite();
  // An empty page is an empty list of changes: the question follows.
  writeTextFile(dir / "site/snapGlyph/whatschanged.html", "");
  // The page is changed while nginx runs. It is read from disk for each request, so no restart is
  // needed between the three parts of this test.
  ProgramResult empty = update("a\nn\n");
  EXPECT_NE(empty.out.find("CHANGES SINCE THE CURRENT VERSION (0.9.9):\n" + RULER_45 + "\n" +
                           CONFIRM + "[y/n]: "),
            std::string::npos)
      << empty.out;
  EXPECT_EQ(empty.err, "");

  // A megabyte of notes is shown whole, wrapped.
  std::string big = "<html><body><ul>";
  // Items are added until the page reaches 1048576 bytes, so the item appended after the loop lies
  // beyond the first megabyte. Finding it in the output shows that the notes were not cut off
  // there.
  for (int i = 0; big.size() < (1 << 20); ++i)
    big += "<li>Change number " + std::to_string(i) +
           ": icons are drawn faster on folders with many files, and more.</li>";
  big += "<li>The last change.</li></ul></body></html>";
  writeTextFile(dir / "site/snapGlyph/whatschanged.html", big);
  ProgramResult large = update("a\nn\n");
  EXPECT_NE(large.out.find("\u2022 "
                           "\x1B[22mThe last change."),
            std::string::npos);
  EXPECT_NE(large.out.find(CONFIRM), std::string::npos);

  // An empty 404 is a 404: its status, and the run ends at once.
  fs::remove(dir / "site/snapGlyph/whatschanged.html");
  ProgramResult missing = update("a\ny\n");
  EXPECT_TRUE(missing.err.ends_with(
      "\n\nFailed to load list of changes from server (HTTP status code: 404 \"Not Found\")\n\n"))
      << missing.err;
  EXPECT_EQ(missing.out.find("Cleaning up"), std::string::npos);
}

TEST_F(SelfInstall, TheReleaseToolTakesARelativeOutputFolder) {
  ProgramOptions options;
  // The binary, key, notes and output folder are all given relative to this folder, and the output
  // folder ends in a slash as well.
  options.workingDirectory = dir.path();
  ProgramResult r =
      runProgram({sourceDir() + "/tools/release-site", "--version", "0.9.10", "--binary",
                  "new-snapGlyph", "--key", "release.key", "--notes", "notes.html", "--out",
                  "relative-site/", "--sign-tool", buildDir() + "/snapglyph-sign"},
                 options);
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_TRUE(
      platform::fileExistsAtPath(dir / "relative-site/snapGlyph/0.9.10/snapGlyph-v0.9.10.zip.sig"));
}

// A release that fails (a key that is no key) leaves the site as it was: no
// archive without its signature, no page naming a version that is not there.
TEST_F(SelfInstall, AFailedReleaseLeavesTheSiteAsItWas) {
  release("0.9.10");
  // The map goes from path to content, so comparing two snapshots finds files that were added,
  // removed or changed.
  auto snapshot = [&] {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir / "site"))
      if (entry.is_regular_file()) files[entry.path()] = readTextFile(entry.path());
    return files;
  };
  auto before = snapshot();
  writeTextFile(dir / "broken.key", "not a key");
  ProgramResult r =
      runProgram({sourceDir() + "/tools/release-site", "--version", "0.9.11", "--binary",
                  dir / "new-snapGlyph", "--key", dir / "broken.key", "--notes", dir / "notes.html",
                  "--out", dir / "site", "--sign-tool", buildDir() + "/snapglyph-sign"});
  EXPECT_NE(r.exitStatus, 0);
  EXPECT_EQ(snapshot(), before);
  // The snapshot lists regular files only, so an empty version folder left behind would not show
  // in it and is looked for separately.
  EXPECT_FALSE(fs::exists(dir / "site/snapGlyph/0.9.11"));
  // The signing program is found beside the binary it releases.
  fs::copy_file(buildDir() + "/snapglyph-sign", dir / "bin/snapglyph-sign");
  fs::copy_file(dir / "new-snapGlyph", dir / "bin/new-snapGlyph");
  // No --sign-tool is given, SNAPGLYPH_SIGN is unset by the nullopt, and PATH is cut down to the
  // system folders. That leaves the copy in bin, next to the binary being released.
  ProgramResult found =
      runProgram({sourceDir() + "/tools/release-site", "--version", "0.9.12", "--binary",
                  dir / "bin/new-snapGlyph", "--key", dir / "release.key", "--notes",
                  dir / "notes.html", "--out", dir / "site"},
                 {.env = {{"SNAPGLYPH_SIGN", std::nullopt}, {"PATH", "/usr/bin:/bin"}}});
  EXPECT_EQ(found.exitStatus, 0) << found.err;
  // The site moves on to 0.9.12, so the failed attempt at 0.9.11 did not block a later release.
  EXPECT_EQ(readTextFile(dir / "site/snapGlyph/versioncheck.txt"), "0.9.12\n");
}
