// Runs a command and reports its wall time, CPU time (user + system of the
// whole tree, as far as the processes were waited for) and the peak memory of
// the command and all its descendants, sampled every 20 ms: the summed
// proportional set size (PSS) and, for comparison, the summed resident size.
//   Usage: bench_measure <command> [args...]
// Prints one line: wall_s=... cpu_s=... peak_pss_mb=... peak_rss_sum_mb=... status=...
#include <dirent.h>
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
#include <string>
#include <thread>
#include <vector>

namespace {

std::map<pid_t, pid_t> parents() {
  std::map<pid_t, pid_t> out;
  DIR* proc = opendir("/proc");
  while (dirent* e = readdir(proc)) {
    pid_t pid = atoi(e->d_name);
    if (pid <= 0) continue;
    std::ifstream stat(std::string("/proc/") + e->d_name + "/stat");
    std::string line;
    std::getline(stat, line);
    size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    char state;
    int parent;
    if (sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) == 2) out[pid] = parent;
  }
  closedir(proc);
  return out;
}

// Proportional set size: shared pages (the browser's processes share many)
// are split between the processes that map them, so the sum is the tree's
// real footprint.
long pssKb(pid_t pid) {
  std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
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

TreeMemory treeMemory(pid_t root) {
  auto tree = parents();
  std::set<pid_t> members{root};
  bool grew = true;
  while (grew) {
    grew = false;
    for (auto [pid, parent] : tree)
      if (members.count(parent) && members.insert(pid).second) grew = true;
  }
  long pageKb = sysconf(_SC_PAGESIZE) / 1024;
  TreeMemory total;
  for (pid_t pid : members) {
    if (pid == root) continue;  // the measuring process itself
    std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
    long size = 0, resident = 0;
    if (statm >> size >> resident) total.rssKb += resident * pageKb;
    total.pssKb += pssKb(pid);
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
    TreeMemory now = treeMemory(getpid());
    peak.rssKb = std::max(peak.rssKb, now.rssKb);
    peak.pssKb = std::max(peak.pssKb, now.pssKb);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  while (waitpid(-1, nullptr, 0) > 0) {
  }
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  double cpu = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
               usage.ru_stime.tv_usec / 1e6;
  printf("wall_s=%.2f cpu_s=%.2f peak_pss_mb=%.0f peak_rss_sum_mb=%.0f status=%d\n", wall, cpu,
         peak.pssKb / 1024.0, peak.rssKb / 1024.0, WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  return 0;
}
