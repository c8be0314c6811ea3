// Runs a command and reports its wall time, CPU time (user + system of the
// whole tree, as far as the processes were waited for) and the peak memory of
// the command and all its descendants, sampled every 50 ms: the summed
// proportional set size (PSS) and, for comparison, the summed resident size.
//   Usage: bench_measure <command> [args...]
// Prints one line: wall_s=... cpu_s=... peak_pss_mb=... peak_rss_sum_mb=... status=...
// sampling_cpu_s=... (what the sampling itself cost) tree_cpu_s=... (the CPU
// time of every process seen in the tree, read from /proc as it ran: up to
// one sample period of each process's end is missed).
// With BENCH_MEASURE_BY_KIND set, a line before it ("by_kind: ...") splits
// tree_cpu_s by kind of process (a browser helper by its --type=, else the
// program's name) and counts the processes of each kind.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Memory is sampled this often.
constexpr int SAMPLE_MS = 50;

// A /proc file's text, read with read(2): a process that ends while it is
// read fails the read, which a file stream would throw for. Empty when gone.
std::string procText(const std::string& path) {
  std::string text;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  close(fd);
  return text;
}

std::string procText(pid_t pid, const char* name) {
  return procText("/proc/" + std::to_string(pid) + "/" + name);
}

// The processes below root, found through the children lists of its
// threads (far cheaper than reading every process's stat).
void addDescendants(pid_t root, std::set<pid_t>& members) {
  std::string tasks = "/proc/" + std::to_string(root) + "/task";
  DIR* dir = opendir(tasks.c_str());
  if (!dir) return;
  std::vector<pid_t> children;
  while (dirent* e = readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    std::istringstream list(procText(tasks + "/" + e->d_name + "/children"));
    for (pid_t pid; list >> pid;) children.push_back(pid);
  }
  closedir(dir);
  for (pid_t pid : children)
    if (members.insert(pid).second) addDescendants(pid, members);
}

// Proportional set size: shared pages (the browser's processes share many)
// are split between the processes that map them, so the sum is the tree's
// real footprint.
long pssKb(pid_t pid) {
  std::istringstream rollup(procText(pid, "smaps_rollup"));
  std::string key;
  long value = 0;
  while (rollup >> key) {
    if (key == "Pss:" && rollup >> value) return value;
    rollup.ignore(1 << 20, '\n');
  }
  return 0;
}

struct TreeMemory {
  long rssKb = 0, pssKb = 0;
};

// CPU time (user + system, clock ticks) of every process seen in the tree,
// as last read: summed at the end, it counts processes whose parents never
// waited for them, which RUSAGE_CHILDREN may not (the browsers' helpers).
std::map<pid_t, long> cpuTicksSeen;
std::map<pid_t, std::string> kindOf;

// What a process is: a browser helper by its --type= (renderer, zygote,
// utility, ...), a browser's main process as "browser", anything else by the
// name of its program. Chromium rewrites its command line into one
// space-separated title, so words are split at both.
std::string processKind(pid_t pid) {
  std::string text = procText(pid, "cmdline");
  for (char& c : text)
    if (c == '\0') c = ' ';
  std::istringstream words(text);
  std::string program, word;
  words >> program;
  bool browserFlags = false;
  while (words >> word) {
    if (word.rfind("--type=", 0) == 0) return word.substr(7);
    if (word.rfind("--remote-debugging", 0) == 0) browserFlags = true;
  }
  if (browserFlags) return "browser";
  size_t slash = program.rfind('/');
  return slash == std::string::npos ? program : program.substr(slash + 1);
}

void readCpuTicks(pid_t pid) {
  std::istringstream stat(procText(pid, "stat"));
  std::string line;
  if (!std::getline(stat, line)) return;
  size_t close = line.rfind(')');
  if (close == std::string::npos) return;
  std::istringstream fields(line.substr(close + 2));
  std::string field;
  long utime = 0, stime = 0;
  // state is field 3; utime and stime are fields 14 and 15.
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::atol(field.c_str());
    if (i == 15) stime = std::atol(field.c_str());
  }
  // Read each time: a child is the measuring program until it has started its own.
  // (An ended process has no command line left: its last kind stays.)
  if (std::string kind = processKind(pid); !kind.empty()) kindOf[pid] = kind;
  long& seen = cpuTicksSeen[pid];
  seen = std::max(seen, utime + stime);
}

// The tree's summed resident size (cheap: statm), and its PSS (costly:
// smaps_rollup walks each process's page tables, about 1 ms for a browser
// process) only when the resident size has grown or is near its peak,
// where the PSS peak is too.
TreeMemory treeMemory(pid_t root, long peakRssKb) {
  std::set<pid_t> members{root};
  addDescendants(root, members);
  members.erase(root);  // the measuring process itself
  long pageKb = sysconf(_SC_PAGESIZE) / 1024;
  TreeMemory total;
  for (pid_t pid : members) {
    readCpuTicks(pid);
    std::istringstream statm(procText(pid, "statm"));
    long size = 0, resident = 0;
    if (statm >> size >> resident) total.rssKb += resident * pageKb;
  }
  // Near the resident peak at most every 250 ms; at once when the resident
  // size has grown by 2 % since the last reading.
  static auto lastPss = std::chrono::steady_clock::time_point();
  static long rssAtLastPss = 0;
  auto now = std::chrono::steady_clock::now();
  bool grown = total.rssKb * 100 > rssAtLastPss * 102;
  bool nearPeak =
      total.rssKb * 100 >= peakRssKb * 95 && now - lastPss >= std::chrono::milliseconds(250);
  if (grown || nearPeak) {
    lastPss = now;
    rssAtLastPss = total.rssKb;
    for (pid_t pid : members) total.pssKb += pssKb(pid);
  }
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: bench_measure <command> [args...]\n");
    return 2;
  }
  // Orphans of the command (browser helpers) stay in our tree.
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  auto start = std::chrono::steady_clock::now();
  pid_t child = fork();
  if (child == 0) {
    execvp(argv[1], argv + 1);
    _exit(127);
  }
  TreeMemory peak;
  int status = 0;
  while (true) {
    pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) break;
    TreeMemory now = treeMemory(getpid(), peak.rssKb);
    peak.rssKb = std::max(peak.rssKb, now.rssKb);
    peak.pssKb = std::max(peak.pssKb, now.pssKb);
    std::this_thread::sleep_for(std::chrono::milliseconds(SAMPLE_MS));
  }
  while (waitpid(-1, nullptr, 0) > 0) {
  }
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  double cpu = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
               usage.ru_stime.tv_usec / 1e6;
  rusage own{};
  getrusage(RUSAGE_SELF, &own);
  double sampling = own.ru_utime.tv_sec + own.ru_utime.tv_usec / 1e6 + own.ru_stime.tv_sec +
                    own.ru_stime.tv_usec / 1e6;
  long ticks = 0;
  for (const auto& [pid, seen] : cpuTicksSeen) ticks += seen;
  double treeCpu = static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
  if (getenv("BENCH_MEASURE_BY_KIND")) {
    std::map<std::string, std::pair<long, int>> byKind;
    for (const auto& [pid, seen] : cpuTicksSeen) {
      auto& entry = byKind[kindOf[pid]];
      entry.first += seen;
      entry.second += 1;
    }
    printf("by_kind:");
    for (const auto& [kind, entry] : byKind)
      printf(" %s=%.2f/%d", kind.c_str(),
             static_cast<double>(entry.first) / static_cast<double>(sysconf(_SC_CLK_TCK)),
             entry.second);
    printf("\n");
    // BENCH_MEASURE_KINDS_FILE: every process's kind, "pid kind" a line (to
    // split a profile of the run by kind).
    if (const char* path = getenv("BENCH_MEASURE_KINDS_FILE")) {
      std::ofstream kinds(path);
      for (const auto& [pid, kind] : kindOf) kinds << pid << ' ' << kind << '\n';
    }
  }
  printf(
      "wall_s=%.2f cpu_s=%.2f peak_pss_mb=%.0f peak_rss_sum_mb=%.0f status=%d "
      "sampling_cpu_s=%.2f tree_cpu_s=%.2f\n",
      wall, cpu, peak.pssKb / 1024.0, peak.rssKb / 1024.0,
      WIFEXITED(status) ? WEXITSTATUS(status) : -1, sampling, treeCpu);
  return 0;
}
