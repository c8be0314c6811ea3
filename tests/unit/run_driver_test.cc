#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "app/run_driver.h"
#include "iconify/iconifier_context.h"
#include "platform/desktop/custom_icon_store.h"
#include "platform/system/run_loop.h"
#include "support/temp_dir.h"

using app::RunOptions;

namespace {

// A worker with the driver's interface that finishes after a short timer.
struct StandInWorker {
  static inline std::vector<std::string> started;
  static inline bool baseIconPresentAtStart = false;
  // Sharing ownership lets the test read the preferences after the run has ended.
  static inline std::shared_ptr<platform::WebPreferences> prefs;
  explicit StandInWorker(const iconify::IconifierContext& context) : context(context) {}
  // Only a reference: the context has to outlive every worker made with it.
  const iconify::IconifierContext& context;
  std::string path;
  bool done = false;
  platform::Timer timer;

  // The driver hands over each file as it read it.
  static inline std::vector<std::optional<std::string>> urls;
  std::optional<std::string> url;
  void setLinkFile(const iconify::LinkFile& link) {
    path = link.path;
    url = link.url;
  }
  void startLoadingWithFavicon(bool) {
    started.push_back(path);
    urls.push_back(url);
    // Noted at the moment of starting, as the base icon has to be there before a worker begins to
    // load.
    baseIconPresentAtStart = context.baseIconImage.has_value();
    prefs = context.webViewPrefs;
    // Each worker takes 10 ms longer than the one started before it, so they do not finish
    // together. The callback holds this, so the worker must stay at its address while the timer is
    // pending.
    timer = platform::Timer(0.01 * double(started.size()), [this] { done = true; });
  }
  bool doneIconizing() const { return done; }
  bool compositionPending() const { return false; }
  bool iconSet() const { return done; }
  const std::string& failure() const {
    // Returned by reference, so the empty string has to outlive the call.
    static const std::string none;
    return none;
  }
  std::optional<std::string> weblocFilePath() const { return path; }
};

RunOptions optionsFor(const std::string& path, bool force) {
  RunOptions options;
  options.path = path;
  options.force = force;
  return options;
}

void setIconOn(const std::string& path) {
  auto icon = platform::Image::create(8, 8);
  base::ErrorValue error;
  // Ends only this helper when it fails; the calling test is marked as failed but runs on.
  ASSERT_TRUE(platform::setCustomIcon(*icon, path, &error)) << error.description;
}

}  // namespace

TEST(RunDriver, FolderWithACustomIconFileGivesTwoWorkersOrThreeWhenForced) {
  TempDir dir;
  for (const char* name : {"a.webloc", "b.webloc", "c.webloc"})
    writeWebloc(dir / name, "http://x/");
  // This file and the next two must not be taken: the extension is matched by case, it has to be
  // the last one, and subfolders are not entered.
  writeWebloc(dir / "d.WEBLOC", "http://x/");
  writeWebloc(dir / "e.webloc.txt", "http://x/");
  ::mkdir((dir / "sub").c_str(), 0755);
  writeWebloc(dir / "sub/f.webloc", "http://x/");
  // With an icon of its own the file is left out of the first run and taken only by the forced
  // one.
  setIconOn(dir / "b.webloc");

  StandInWorker::started.clear();
  StandInWorker::urls.clear();
  EXPECT_EQ(app::runIconifyingMode<StandInWorker>(optionsFor(dir.path(), false), nullptr), 0);
  std::vector<std::string> got = StandInWorker::started;
  // The order in which the folder is listed is not part of what is checked.
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::string>{dir / "a.webloc", dir / "c.webloc"}));
  EXPECT_EQ(StandInWorker::urls, (std::vector<std::optional<std::string>>(2, "http://x/")));
  EXPECT_TRUE(StandInWorker::baseIconPresentAtStart);
  // Neither timers nor other sources may be left in the run loop once the run returns.
  EXPECT_EQ(platform::liveSourceCount(), 0);

  StandInWorker::started.clear();
  EXPECT_EQ(app::runIconifyingMode<StandInWorker>(optionsFor(dir.path(), true), nullptr), 0);
  EXPECT_EQ(StandInWorker::started.size(), 3u);
  ASSERT_TRUE(StandInWorker::prefs);
  EXPECT_EQ(StandInWorker::prefs->identifier(), "snapGlyphWebViewPrefs");
  EXPECT_TRUE(StandInWorker::prefs->privateBrowsingEnabled());
  EXPECT_FALSE(StandInWorker::prefs->allowsAnimatedImages());
}

TEST(RunDriver, SingleFilesAndEmptyFolders) {
  TempDir dir;
  writeWebloc(dir / "one.webloc", "http://x/");
  writeWebloc(dir / "x.WEBLOC", "http://x/");
  StandInWorker::started.clear();
  EXPECT_EQ(app::runIconifyingMode<StandInWorker>(optionsFor(dir / "one.webloc", false), nullptr),
            0);
  EXPECT_EQ(StandInWorker::started, std::vector<std::string>{dir / "one.webloc"});
  // A named file whose extension differs in case fails with 1, just as a missing path does,
  // whereas the empty folder below is a success with nothing to do.
  EXPECT_EQ(app::runIconifyingMode<StandInWorker>(optionsFor(dir / "x.WEBLOC", false), nullptr), 1);
  EXPECT_EQ(app::runIconifyingMode<StandInWorker>(optionsFor(dir / "nothing-here", false), nullptr),
            1);

  TempDir empty;
  StandInWorker::started.clear();
  EXPECT_EQ(app::runIconifyingMode<StandInWorker>(optionsFor(empty.path(), false), nullptr), 0);
  EXPECT_TRUE(StandInWorker::started.empty());
}

namespace {

// A worker whose first start writes more into its folder while the run goes
// on: one file complete, one whose writer keeps it open until the run's
// first look has passed it over.
struct FolderWritingWorker : StandInWorker {
  using StandInWorker::StandInWorker;
  static inline std::string folder;
  // -1 while no file is held open; startLoadingWithFavicon relies on it to close the descriptor
  // just once.
  static inline int heldOpen = -1;
  static inline bool takenWhileWritten = false;
  // Hides the base method rather than overriding it, which works because the driver calls it on
  // the worker type it was instantiated with.
  void startLoadingWithFavicon(bool loadFavicon) {
    // Has to come before the close below: a start on half.webloc while the descriptor is open
    // means the driver did not wait for its writer.
    if (path.ends_with("/half.webloc") && heldOpen >= 0) takenWhileWritten = true;
    StandInWorker::startLoadingWithFavicon(loadFavicon);
    // The base method has just added this worker, so 1 means the first start, provided the test
    // cleared the list.
    if (started.size() == 1) {
      writeWebloc(folder + "/arrived.webloc", "http://x/");
      // The text is written in full but the file stays open, so only the missing close tells the
      // driver that it is not finished.
      heldOpen = ::open((folder + "/half.webloc").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      std::string text = weblocXml("http://x/");
      (void)!::write(heldOpen, text.data(), text.size());
    } else if (heldOpen >= 0) {
      ::close(heldOpen);  // the writer is done once the next worker starts
      heldOpen = -1;
    }
  }
};

}  // namespace

TEST(RunDriver, AWatchedRunTakesWhatArrivesWhileItRunsAndWaitsForWritersToFinish) {
  TempDir dir;
  writeWebloc(dir / "first.webloc", "http://x/");
  FolderWritingWorker::folder = dir.path();
  StandInWorker::started.clear();
  RunOptions options = optionsFor(dir.path(), false);
  options.followFolder = true;
  int passes = 0;
  EXPECT_EQ(app::runIconifyingMode<FolderWritingWorker>(options, nullptr, nullptr,
                                                        {[&] { ++passes; }, {}}),
            0);
  // half.webloc comes last because it is closed only when the worker for arrived.webloc starts.
  EXPECT_EQ(StandInWorker::started,
            (std::vector<std::string>{dir / "first.webloc", dir / "arrived.webloc",
                                      dir / "half.webloc"}));
  EXPECT_FALSE(FolderWritingWorker::takenWhileWritten);
  EXPECT_GE(passes, 1);
  EXPECT_EQ(platform::liveSourceCount(), 0);

  // A watched run that finds nothing still waits for the other watch before
  // its last look, and takes what was written meanwhile.
  TempDir empty;
  StandInWorker::started.clear();
  int waits = 0;
  app::FollowUpHooks writeWhileWaiting{{}, [&](const std::function<bool()>& othersWait) {
                                         EXPECT_FALSE(othersWait());
                                         // Only the first wait writes a file. The run takes it,
                                         // waits once more, finds nothing new and ends, which
                                         // makes two waits.
                                         if (waits++ == 0)
                                           writeWebloc(empty / "late.webloc", "http://x/");
                                       }};
  // followFolder is still set from above, so this too is a watched run.
  options.path = empty.path();
  EXPECT_EQ(app::runIconifyingMode<StandInWorker>(options, nullptr, nullptr, writeWhileWaiting), 0);
  EXPECT_EQ(StandInWorker::started, std::vector<std::string>{empty / "late.webloc"});
  EXPECT_EQ(waits, 2);

  // Without the watch's setting, a run takes only what it listed at its start.
  ::unlink((dir / "arrived.webloc").c_str());
  ::unlink((dir / "half.webloc").c_str());
  StandInWorker::started.clear();
  // The first start writes both files again, yet neither is taken, as followFolder is not set
  // here.
  EXPECT_EQ(app::runIconifyingMode<FolderWritingWorker>(optionsFor(dir.path(), true), nullptr), 0);
  EXPECT_EQ(StandInWorker::started, std::vector<std::string>{dir / "first.webloc"});
}
