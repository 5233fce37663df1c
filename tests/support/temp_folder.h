// A fresh folder under the system's temporary folder, removed with its
// contents when the test ends.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace leiterbahn::testing_support {

class TTempFolder {
 public:
  TTempFolder() {
    // The random number keeps folders distinct between runs and between tests that share a name.
    std::random_device seed;
    // Outside a running test this is null, and the name then carries no test part.
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = "leiterbahn-";
    if (test != nullptr) name += std::string(test->name()) + "-";
    // A '/' in a test's name would otherwise add a folder level to the path.
    for (char& c : name)
      if (c == '/') c = '_';
    path_ = std::filesystem::temp_directory_path() / (name + std::to_string(seed()));
    std::filesystem::create_directories(path_);
  }
  ~TTempFolder() {
    std::error_code ignored;
    // Restoring the owner's rights first lets remove_all enter a folder a test made unreadable;
    // errors are ignored so the destructor never throws.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// A file that cannot be opened yields an empty string.
inline std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFileBytes(const std::string& path, const std::string& bytes) {
  // Binary mode writes the bytes unchanged, so CR LF stays as given.
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace leiterbahn::testing_support
