#include "picture/gerber_file.h"

#include <gerbv.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace leiterbahn {

namespace {

constexpr double kMmPerInch = 25.4;

// A tile of cells drawn at a time: cairo's image surfaces end at 32767
// pixels a side, and a tile of at most 8192 x 2048 bytes (16 MiB) keeps the
// surface beside the classes small. Each tile draws the whole layer, so
// that more tiles cost time: hellboard's front at 1200 dpi takes three.
constexpr std::int32_t kTileColumns = 8192;
constexpr std::int32_t kTileRows = 2048;

// The library reports through GLib's log on standard error; the run says
// what matters itself, in German.
void IgnoreMessage(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

class TQuietLog {
 public:
  TQuietLog() : previous_(g_log_set_default_handler(IgnoreMessage, nullptr)) {}
  ~TQuietLog() { g_log_set_default_handler(previous_, nullptr); }
  TQuietLog(const TQuietLog&) = delete;
  TQuietLog& operator=(const TQuietLog&) = delete;

 private:
  GLogFunc previous_;
};

// The first error the library lists; empty when there is none.
// The list's first node is the library's empty one: no text, and its type
// never set, so the type is read as the int it is stored as, and only
// beside a text.
static_assert(sizeof(gerbv_message_type_t) == sizeof(int));
std::string FirstError(const gerbv_error_list_t* errors) {
  for (const gerbv_error_list_t* e = errors; e != nullptr; e = e->next) {
    if (e->error_text == nullptr) continue;
    int type = 0;
    std::memcpy(&type, &e->type, sizeof type);
    if (type == GERBV_MESSAGE_FATAL || type == GERBV_MESSAGE_ERROR) return e->error_text;
  }
  return {};
}

// "... at line 12 in file ..." -> ", Zeile 12"; "" where the library names no line.
std::string LineOf(const std::string& error) {
  for (std::size_t at = error.find("line "); at != std::string::npos; at = error.find("line ", at + 1)) {
    const std::size_t digits = at + 5;
    std::size_t end = digits;
    while (end < error.size() && error[end] >= '0' && error[end] <= '9') ++end;
    if (end > digits) return ", Zeile " + error.substr(digits, end - digits);
  }
  return "";
}

}  // namespace

struct TGerberFile::TParsed {
  gerbv_project_t* Project = nullptr;
  std::string Name;
  ~TParsed() {
    if (Project != nullptr) gerbv_destroy_project(Project);
  }
  gerbv_fileinfo_t* File() const { return Project->file[0]; }
  gerbv_image_t* Image() const { return File()->image; }
};

TGerberFile TGerberFile::Read(const std::string& path) {
  auto parsed = std::make_shared<TParsed>();
  parsed->Name = path;
  const TQuietLog quiet;
  parsed->Project = gerbv_create_project();
  gerbv_open_layer_from_filename(parsed->Project, path.c_str());
  if (parsed->Project->last_loaded < 0 || parsed->Project->file[0] == nullptr)
    throw EBoardFileError("Die Datei " + path + " ist weder ein BMP-Bild noch eine Gerber- oder Excellon-Datei");
  const gerbv_image_t* image = parsed->Image();
  const bool drill = image->layertype == GERBV_LAYERTYPE_DRILL;
  if (image->layertype != GERBV_LAYERTYPE_RS274X && !drill)
    throw EBoardFileError("Die Datei " + path + " ist weder ein BMP-Bild noch eine Gerber- oder Excellon-Datei");
  const std::string error =
      FirstError(drill ? (image->drill_stats ? image->drill_stats->error_list : nullptr)
                       : (image->gerbv_stats ? image->gerbv_stats->error_list : nullptr));
  const std::string role = drill ? "Die Bohrdatei " : "Die Gerber-Datei ";
  if (!error.empty())
    throw EBoardFileError(role + path + " ist fehlerhaft oder unvollständig" + LineOf(error) + " (libgerbv: " +
                          error + ")");
  TGerberFile file(std::move(parsed));
  if (drill && file.Holes().empty()) throw EBoardFileError(role + path + " nennt kein Werkzeug und kein Loch");
  if (file.Extent().Empty()) throw EBoardFileError(role + path + " enthält kein Kupfer");
  return file;
}

TBoardFileKind TGerberFile::Kind() const {
  return parsed_->Image()->layertype == GERBV_LAYERTYPE_DRILL ? TBoardFileKind::Drill : TBoardFileKind::Gerber;
}

TBoardRect TGerberFile::Extent() const {
  const gerbv_image_info_t* info = parsed_->Image()->info;
  TBoardRect rect;
  if (!(info->min_x <= info->max_x && info->min_y <= info->max_y) || !std::isfinite(info->min_x) ||
      !std::isfinite(info->max_x) || !std::isfinite(info->min_y) || !std::isfinite(info->max_y))
    return rect;
  rect.LeftMm = info->min_x * kMmPerInch;
  rect.BottomMm = info->min_y * kMmPerInch;
  rect.RightMm = info->max_x * kMmPerInch;
  rect.TopMm = info->max_y * kMmPerInch;
  return rect;
}

namespace {

// One tile's bytes into the classes: a byte of 128 or more is copper (the
// drawing knows no shades, every byte is 0 or 255).
void SetTileClasses(const std::uint8_t* bytes, int stride, std::int32_t x0, std::int32_t y0, std::int32_t width,
                    std::int32_t height, TClassedPicture& classes) {
  for (std::int32_t y = 0; y < height; ++y) {
    const std::uint8_t* row = bytes + static_cast<std::ptrdiff_t>(y) * stride;
    std::uint64_t* words = classes.RowWords(y0 + y);
    for (std::int32_t x = 0; x < width; ++x)
      if (row[x] >= 128) {
        const auto column = static_cast<std::uint32_t>(x0 + x);
        words[column / 64] |= std::uint64_t{1} << (column % 64);
      }
  }
}

// The layer drawn into one tile: board inches to the tile's pixels, Y
// turned down, no antialiasing, so that cairo fills a pixel exactly when
// its centre lies inside; the library's own pixel snapping (pixelOutput)
// stays off.
void DrawTile(gerbv_fileinfo_t* file, const TBoardFrame& frame, std::int32_t x0, std::int32_t y0,
              std::int32_t width, std::int32_t height, TClassedPicture& classes) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    throw std::bad_alloc();
  }
  cairo_t* cr = cairo_create(surface);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_tolerance(cr, 0.05);  // device pixels: arcs stay within a twentieth of a cell
  const double dpi = frame.Dpi;
  cairo_translate(cr, -frame.LeftMm / kMmPerInch * dpi - x0, frame.TopMm() / kMmPerInch * dpi - y0);
  cairo_scale(cr, dpi, -dpi);
  gerbv_render_info_t render{};
  render.scaleFactorX = dpi;
  render.scaleFactorY = dpi;
  render.lowerLeftX = frame.LeftMm / kMmPerInch;
  render.lowerLeftY = frame.BottomMm / kMmPerInch;
  render.renderType = GERBV_RENDER_TYPE_CAIRO_NORMAL;
  render.displayWidth = frame.Width;
  render.displayHeight = frame.Height;
  gerbv_render_layer_to_cairo_target_without_transforming(cr, file, &render, FALSE);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  SetTileClasses(cairo_image_surface_get_data(surface), cairo_image_surface_get_stride(surface), x0, y0, width,
                 height, classes);
  cairo_surface_destroy(surface);
}

}  // namespace

void TGerberFile::Draw(const TBoardFrame& frame, TClassedPicture& classes) const {
  const TQuietLog quiet;
  gerbv_fileinfo_t* file = parsed_->File();
  file->color.red = file->color.green = file->color.blue = 0;
  file->alpha = G_MAXUINT16;
  for (std::int32_t y0 = 0; y0 < frame.Height; y0 += kTileRows)
    for (std::int32_t x0 = 0; x0 < frame.Width; x0 += kTileColumns)
      DrawTile(file, frame, x0, y0, std::min(kTileColumns, frame.Width - x0), std::min(kTileRows, frame.Height - y0),
               classes);
}

std::vector<TDrillHole> TGerberFile::Holes() const {
  std::vector<TDrillHole> holes;
  const gerbv_image_t* image = parsed_->Image();
  if (image->layertype != GERBV_LAYERTYPE_DRILL) return holes;
  for (const gerbv_net_t* net = image->netlist; net != nullptr; net = net->next) {
    if (net->aperture_state != GERBV_APERTURE_STATE_FLASH) continue;
    if (net->aperture < 0 || net->aperture >= APERTURE_MAX || image->aperture[net->aperture] == nullptr) continue;
    holes.push_back({net->stop_x * kMmPerInch, net->stop_y * kMmPerInch,
                     image->aperture[net->aperture]->parameter[0] * kMmPerInch, net->aperture});
  }
  return holes;
}

}  // namespace leiterbahn
