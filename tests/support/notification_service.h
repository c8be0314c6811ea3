// A stand-in for the desktop's notification service: owns
// org.freedesktop.Notifications on a bus of the test's own and keeps every
// notice it is sent, answering as a real service does. Serves from a thread
// of its own until destroyed.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct ReceivedNotice {
  std::string appName, icon, summary, body;
};

class NotificationService {
 public:
  explicit NotificationService(const std::string& busAddress);
  ~NotificationService();
  NotificationService(const NotificationService&) = delete;
  NotificationService& operator=(const NotificationService&) = delete;

  // True once the name is ours (false when the bus refused it).
  bool ready() const { return owned_; }
  std::vector<ReceivedNotice> notices();

  // Called on the service's thread.
  void received(ReceivedNotice notice);

 private:
  void serve(const std::string& busAddress);

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<ReceivedNotice> notices_;
  bool started_ = false, owned_ = false;
  void* context_ = nullptr;  // GMainContext*
  void* loop_ = nullptr;     // GMainLoop*
  std::thread thread_;
};
