// Makes one of the file layer's system calls fail with a chosen system
// error, for as long as the object lives: every call of that kind, or only
// once a number of bytes has gone through it (a disk that fills part-way).
// Works for root as for anyone, which permissions on a folder do not.
//
//   TFailingFileCalls failing(TFileCall::Write, ENOSPC, 4096);  // the first 4096 bytes go through
//   Generate(job, ...);                                          // throws EInOutError(112)
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdio>

#include "io/file_access.h"

namespace leiterbahn::testing_support {

enum class TFileCall { Open, Read, Write, Close, Rename, OpenUnnamed };

class TFailingFileCalls {
 public:
  TFailingFileCalls(TFileCall call, int systemError, std::size_t bytesBeforeFailing = 0) {
    State() = {call, systemError, bytesBeforeFailing, DefaultFileCalls()};
    SetFileCalls({&Open, &Read, &Write, &Close, &Rename, &OpenUnnamed});
  }
  ~TFailingFileCalls() { SetFileCalls(DefaultFileCalls()); }
  TFailingFileCalls(const TFailingFileCalls&) = delete;
  TFailingFileCalls& operator=(const TFailingFileCalls&) = delete;

 private:
  struct TState {
    TFileCall Call;
    int SystemError;
    std::size_t BytesLeft;
    TFileCalls Real;
  };
  static TState& State() {
    static TState state;
    return state;
  }
  static bool Fails(TFileCall call) {
    if (State().Call != call) return false;
    errno = State().SystemError;
    return true;
  }
  // How many of count bytes go through before the call fails.
  static std::size_t Passing(TFileCall call, std::size_t count) {
    if (State().Call != call) return count;
    const std::size_t passing = count < State().BytesLeft ? count : State().BytesLeft;
    State().BytesLeft -= passing;
    return passing;
  }
  static std::FILE* Open(const char* path, const char* mode) {
    return Fails(TFileCall::Open) ? nullptr : State().Real.Open(path, mode);
  }
  static std::size_t Read(std::FILE* file, void* into, std::size_t count) {
    const std::size_t passing = Passing(TFileCall::Read, count);
    const std::size_t got = passing == 0 ? 0 : State().Real.Read(file, into, passing);
    if (passing < count && got == passing) errno = State().SystemError;
    return got;
  }
  static std::size_t Write(std::FILE* file, const void* bytes, std::size_t count) {
    const std::size_t passing = Passing(TFileCall::Write, count);
    const std::size_t written = passing == 0 ? 0 : State().Real.Write(file, bytes, passing);
    if (passing < count && written == passing) errno = State().SystemError;
    return written;
  }
  static int Close(std::FILE* file) {
    const int result = State().Real.Close(file);  // the file is closed whatever is reported
    return Fails(TFileCall::Close) ? EOF : result;
  }
  static int Rename(int folder, const char* from, const char* to) {
    return Fails(TFileCall::Rename) ? -1 : State().Real.Rename(folder, from, to);
  }
  static int OpenUnnamed(int folder) { return Fails(TFileCall::OpenUnnamed) ? -1 : State().Real.OpenUnnamed(folder); }
};

}  // namespace leiterbahn::testing_support
