/*
 * Reads a Gerber copper layer into a one-bit classed picture of the board, together with an
 * optional outline that sets the frame and an optional Excellon drill file whose holes are marked
 * in it. ReadBoard does the work in this process. ReadBoardApart forks a child that runs the same
 * ReadBoard and sends the parent tagged messages through a pipe: each file it starts on, then
 * either the board or its error. ReceiveBoard decodes those messages; when they stop short, the
 * last file named is blamed, and a SIGALRM end is told apart from any other. LoadBoardPicture
 * turns the classes into a 24-bit picture and stores it, its resolution field and its scale in the
 * picture state.
 */
#include "picture/board_reader.h"

#include "io/file_access.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <new>

namespace leiterbahn {

namespace {

TGerberFile ReadGerberLayer(const std::string& path) {
  TGerberFile file = TGerberFile::Read(path);
  // Read refuses files it cannot parse; this check also refuses a drill file given where a copper
  // layer belongs.
  if (file.Kind() != TBoardFileKind::Gerber)
    throw EBoardFileError("Die Datei " + path + " ist eine Bohrdatei, keine Gerber-Lage");
  return file;
}

bool HasCopper(const TClassedPicture& classes) {
  for (std::int32_t y = 0; y < classes.Height(); ++y)
    if (classes.Row(y).RunEnd(0, classes.Width(), TPixelClass::Free) < classes.Width()) return true;
  return false;
}

// The file being read is told first, so that a child the library ends can
// be named by it.
using TReading = std::function<void(const std::string& path)>;

TBoardPicture ReadBoard(const TBoardRequest& request, const TReading& reading) {
  // reading is told each file before it is touched, so a child that dies inside the library has
  // already named the file it was on.
  reading(request.Layer);
  const TGerberFile layer = ReadGerberLayer(request.Layer);
  TBoardFrame frame;
  if (request.Outline) {
    reading(*request.Outline);
    // With an outline, the frame is that file's extent with no margin; MarginMm only pads the
    // layer's own extent.
    frame = FrameAround(ReadGerberLayer(*request.Outline).Extent(), 0, request.Dpi, *request.Outline,
                        request.MaxPixels);
  } else {
    frame = FrameAround(layer.Extent(), request.MarginMm, request.Dpi, request.Layer, request.MaxPixels);
  }
  // The layer is named again because drawing it also goes through the library; without this, a
  // crash while drawing would be blamed on the outline.
  reading(request.Layer);
  TBoardPicture board;
  board.Frame = frame;
  // The picture starts all Free, and Draw sets the copper cells inside the frame.
  board.Classes = std::make_shared<TClassedPicture>(frame.Width, frame.Height, TPixelClass::Free);
  layer.Draw(frame, *board.Classes);
  if (!HasCopper(*board.Classes))
    throw EBoardFileError("Die Gerber-Datei " + request.Layer + " lässt im Rahmen kein Kupfer");
  if (request.Drill) {
    reading(*request.Drill);
    const TGerberFile drill = TGerberFile::Read(*request.Drill);
    if (drill.Kind() != TBoardFileKind::Drill)
      throw EBoardFileError("Die Datei " + *request.Drill + " ist keine Excellon-Bohrdatei");
    board.Holes = drill.Holes();
    board.Marks = MarkHoles(board.Holes, frame, request.Mark, *board.Classes);
  }
  return board;
}

// ---- The child's message to its parent ------------------------------------
//
// 'F' name: the child reads this file now. 'E' text: the error it ends on.
// 'B' frame, holes, marks and the classes' words: the board. Texts and
// counts go as an 8-byte length and their bytes.

void WriteAll(int fd, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = ::write(fd, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    // A write that fails or writes nothing ends the child with status 2; the parent then sees the
    // message break off and reports the file last named.
    if (written <= 0) _exit(2);
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
}

template <typename T>
void WriteValue(int fd, const T& value) {
  WriteAll(fd, &value, sizeof value);
}

void WriteText(int fd, char tag, const std::string& text) {
  WriteValue(fd, tag);
  WriteValue(fd, static_cast<std::uint64_t>(text.size()));
  WriteAll(fd, text.data(), text.size());
}

void WriteBoard(int fd, const TBoardPicture& board) {
  WriteValue(fd, 'B');
  // Structs go over the pipe as raw bytes; the forked child is the same program, so both sides
  // share the layout.
  WriteValue(fd, board.Frame);
  WriteValue(fd, static_cast<std::uint64_t>(board.Holes.size()));
  WriteAll(fd, board.Holes.data(), board.Holes.size() * sizeof(TDrillHole));
  WriteValue(fd, board.Marks);
  // Only the frame's rows are sent; the parent rebuilds a picture of Frame.Width by Frame.Height,
  // which matches because ReadBoard sized the classes from that frame.
  for (std::int32_t y = 0; y < board.Classes->Height(); ++y)
    WriteAll(fd, board.Classes->RowWords(y), board.Classes->WordsPerRow() * sizeof(std::uint64_t));
}

[[noreturn]] void RunChild(int fd, const TBoardRequest& request) {
  ::alarm(request.Seconds);  // its default action ends the child
  try {
    const TBoardPicture board = ReadBoard(request, [fd](const std::string& path) { WriteText(fd, 'F', path); });
    WriteBoard(fd, board);
  } catch (const std::bad_alloc&) {
    // The empty text gives 'M' the same shape as the other texts, so the parent reads it whole
    // before it rethrows std::bad_alloc.
    WriteText(fd, 'M', "");
  } catch (const std::exception& error) {
    WriteText(fd, 'E', error.what());
  }
  ::close(fd);
  // _exit ends the child without running the destructors and exit handlers of the state it copied
  // from the parent.
  _exit(0);
}

// The parent's side: reads what the child sends until it ends.
class TChildMessage {
 public:
  explicit TChildMessage(int fd) : fd_(fd) {}

  // Whether size bytes came; false once the child has gone.
  bool Read(void* data, std::size_t size) {
    auto* bytes = static_cast<char*>(data);
    while (size > 0) {
      const ssize_t got = ::read(fd_, bytes, size);
      if (got < 0 && errno == EINTR) continue;
      // A read of 0 bytes is the end of the pipe: the child has closed it or is gone.
      if (got <= 0) return false;
      bytes += got;
      size -= static_cast<std::size_t>(got);
    }
    return true;
  }
  template <typename T>
  bool ReadValue(T& value) {
    return Read(&value, sizeof value);
  }
  bool ReadText(std::string& text) {
    std::uint64_t size = 0;
    // A length above 1 MiB counts as a broken message, so a garbled count cannot make the parent
    // allocate without bound.
    if (!ReadValue(size) || size > (1u << 20)) return false;
    text.resize(size);
    return Read(text.data(), size);
  }

 private:
  int fd_;
};

// The board the child sent, or nullopt when it ended before it was all there.
std::optional<TBoardPicture> ReadBoardMessage(TChildMessage& message) {
  TBoardPicture board;
  std::uint64_t holes = 0;
  // The hole count is capped at 2^24 before the vector is sized, for the same reason.
  if (!message.ReadValue(board.Frame) || !message.ReadValue(holes) || holes > (1u << 24)) return std::nullopt;
  board.Holes.resize(holes);
  if (!message.Read(board.Holes.data(), holes * sizeof(TDrillHole)) || !message.ReadValue(board.Marks))
    return std::nullopt;
  board.Classes = std::make_shared<TClassedPicture>(board.Frame.Width, board.Frame.Height, TPixelClass::Free);
  for (std::int32_t y = 0; y < board.Frame.Height; ++y)
    if (!message.Read(board.Classes->RowWords(y), board.Classes->WordsPerRow() * sizeof(std::uint64_t)))
      return std::nullopt;
  return board;
}

// What the parent makes of the child's message: the board, or nullopt when
// the child ended before it was all there (reading: the file it was at);
// throws the child's error.
std::optional<TBoardPicture> ReceiveBoard(int fd, std::string& reading) {
  TChildMessage message(fd);
  // 'F' messages may repeat, and the last one wins. For example, if the child sends F layer, F
  // outline and F layer, then dies, reading holds the layer.
  for (char tag = 0; message.ReadValue(tag);) {
    std::string text;
    if (tag == 'F' && message.ReadText(text)) {
      reading = text;
    } else if (tag == 'E' && message.ReadText(text)) {
      throw EBoardFileError(text);
    } else if (tag == 'M' && message.ReadText(text)) {
      throw std::bad_alloc();
    } else {
      // A tag whose text did not arrive whole, or any unknown tag, means the stream broke and the
      // result is nullopt.
      return tag == 'B' ? ReadBoardMessage(message) : std::nullopt;
    }
  }
  return std::nullopt;
}

}  // namespace

bool IsBoardText(std::string_view head) {
  // A "B" first is a BMP's signature, whole or damaged: the BMP reader names it.
  if (head.empty() || head.front() == 'B') return false;
  for (const char c : head.substr(0, kBoardTextHead)) {
    const auto byte = static_cast<unsigned char>(c);
    // Any control byte other than LF, CR or TAB marks the head as binary.
    if (byte < 0x20 && c != '\n' && c != '\r' && c != '\t') return false;
  }
  return true;
}

TBoardPicture ReadBoard(const TBoardRequest& request) {
  return ReadBoard(request, [](const std::string&) {});
}

TBoardPicture ReadBoardApart(const TBoardRequest& request) {
  int fds[2];
  if (::pipe(fds) != 0) throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  }
  if (child == 0) {
    ::close(fds[0]);
    RunChild(fds[1], request);
  }
  ::close(fds[1]);
  // Starting at the layer blames it when the child ends before sending any 'F'.
  std::string reading = request.Layer;
  int status = 0;
  const auto reap = [&] {
    ::close(fds[0]);
    // reap runs on both paths, so the child is waited for even when its error is rethrown.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  };
  std::optional<TBoardPicture> board;
  try {
    board = ReceiveBoard(fds[0], reading);
  } catch (...) {
    reap();
    throw;
  }
  reap();
  if (board) return std::move(*board);
  // status is only filled in after reap has waited for the child.
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM)
    throw EBoardFileError("Die Datei " + reading + " lässt sich nicht lesen: libgerbv kommt in " +
                          std::to_string(request.Seconds) + " s nicht mit ihr zu Ende");
  throw EBoardFileError("Die Datei " + reading + " lässt sich nicht lesen: libgerbv bricht an ihr ab");
}

std::int32_t GerberDpiOf(const std::string& keyText) {
  if (keyText.empty()) return kDefaultGerberDpi;
  std::int32_t dpi = 0;
  const char* end = keyText.data() + keyText.size();
  const auto result = std::from_chars(keyText.data(), end, dpi);
  // from_chars must consume the whole text, so "300dpi" or " 300" is refused along with values
  // outside 1 to 100000.
  if (result.ec != std::errc() || result.ptr != end || dpi < 1 || dpi > 100000)
    throw EBoardFileError(std::string(kGerberDpiKeyName) + " \"" + keyText +
                          "\" ist nicht erlaubt; erlaubt ist eine ganze Zahl von 1 bis 100000 (dpi)");
  return dpi;
}

bool IsBoardFile(const std::string& path) {
  std::error_code ignored;
  // The error_code form turns a missing path into false rather than an exception.
  if (!std::filesystem::is_regular_file(path, ignored)) return false;
  try {
    TOpenFile file = TOpenFile::ForReading(path);
    std::string head(kBoardTextHead, '\0');
    // The head shrinks to the bytes actually read, so a short file is judged only by what it
    // holds.
    head.resize(file.Read(head.data(), head.size()));
    return IsBoardText(head);
  } catch (const EInOutError&) {
    return false;
  }
}

std::uint16_t ResolutionFieldOf(const TBoardFrame& frame) {
  // Dots per inch become pixels per metre, keeping the low 16 bits: 1000 dpi gives 39370, and 2000
  // dpi gives 78740 & 0xFFFF = 13204.
  return static_cast<std::uint16_t>(std::lround(frame.Dpi / 0.0254) & 0xFFFF);
}

TScaleInfo ScaleOf(const TBoardFrame& frame) {
  TScaleInfo scale;
  ComputeScaleAtDpi(frame.Width, frame.Height, frame.Dpi, kUnitCm, scale);
  return scale;
}

namespace {

TBitmap24 PictureOf(const TClassedPicture& classes) {
  TBitmap24 picture(classes.Width(), classes.Height());
  for (std::int32_t y = 0; y < classes.Height(); ++y) {
    std::uint8_t* row = picture.Row(y);
    const TClassedRow cells = classes.Row(y);
    for (std::int32_t x = 0; x < classes.Width(); ++x)
      if (cells.At(x) == TPixelClass::Free) std::fill_n(row + 3 * x, 3, std::uint8_t{255});
  }
  return picture;
}

}  // namespace

TBoardPicture LoadBoardPicture(const TBoardRequest& request, TPictureState& state, bool withPreview) {
  // State is cleared first, so a failed read leaves no earlier picture behind.
  state.LoadedBitmap = TLoadedBitmap{};
  TBoardPicture board = ReadBoardApart(request);
  state.LoadedBitmap.Picture = PictureOf(*board.Classes);
  state.LoadedBitmap.ResolutionField = ResolutionFieldOf(board.Frame);
  if (withPreview) state.Preview = state.LoadedBitmap.Picture;
  // PictureRead is set only after the read and the conversion have both succeeded.
  state.PictureRead = true;
  state.Scale = ScaleOf(board.Frame);
  return board;
}

}  // namespace leiterbahn
