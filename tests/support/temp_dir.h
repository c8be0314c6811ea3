// A fresh temporary folder for one test, removed with everything in it.
#pragma once

#include <string>

class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();
  const std::string& path() const { return path_; }
  // path() joined with name.
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Writes text to a file, creating or replacing it.
void writeTextFile(const std::string& path, const std::string& text);
std::string readTextFile(const std::string& path);

// An XML web-location file holding url.
std::string weblocXml(const std::string& url);
void writeWebloc(const std::string& path, const std::string& url);
