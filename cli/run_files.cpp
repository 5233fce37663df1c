#include "run_files.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "io/file_identity.h"
#include "io/user_texts.h"

namespace leiterbahn::cli {

namespace {

// A file that does not exist yet is compared by its name with the links of
// its folder followed.
bool NameTheSameFile(const std::string& a, const std::string& b) {
  if (IsSameFile(a, b)) return true;
  std::error_code errorA, errorB;
  const std::filesystem::path pathA = std::filesystem::weakly_canonical(std::filesystem::absolute(a, errorA), errorA);
  const std::filesystem::path pathB = std::filesystem::weakly_canonical(std::filesystem::absolute(b, errorB), errorB);
  return !errorA && !errorB && pathA == pathB;
}

struct TRunFile {
  const char* Role;
  std::string Path;
};

// The written files first; standard input and output are no file of the run.
std::vector<TRunFile> RunFilesOf(const TCliOptions& options) {
  std::vector<TRunFile> files;
  const bool converts = !options.Replay;
  if (converts && !IsStandardOutputName(options.Output)) files.push_back({kRoleProgram, options.Output});
  if (converts && options.SavePicture) files.push_back({kRoleSavedPicture, *options.SavePicture});
  if (options.Backplot) files.push_back({kRoleBackplot, *options.Backplot});
  if (options.Replay) files.push_back({kRoleReplayedProgram, *options.Replay});
  const bool hasPicture = !options.Picture.empty();
  if (hasPicture && !IsStandardOutputName(options.Picture)) files.push_back({kRolePicture, options.Picture});
  // --replay reads the parameter file only with a picture to check against.
  if (converts || hasPicture) files.push_back({kRoleParameterFile, options.Params});
  return files;
}

}  // namespace

bool IsStandardOutputName(const std::string& name) { return name == "-"; }

void RefuseOneFileInTwoRoles(const TCliOptions& options) {
  const std::vector<TRunFile> files = RunFilesOf(options);
  for (std::size_t i = 0; i < files.size(); ++i) {
    for (std::size_t j = i + 1; j < files.size(); ++j) {
      if (!files[i].Path.empty() && !files[j].Path.empty() && NameTheSameFile(files[i].Path, files[j].Path))
        throw ERefusedRun(SameFileText(files[i].Role, files[i].Path, files[j].Role, files[j].Path));
    }
  }
}

}  // namespace leiterbahn::cli
