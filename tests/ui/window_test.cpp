// The window driven through its controls: start-up, the error display,
// loading and its displays, the preview, the file dialog, the transforms and
// whole generation runs. Dialogs are answered by TScriptedDialogs; every test
// works in a fresh temporary folder that is also the working folder.
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "Unit1.h"
#include "picture/bmp_writer.h"
#include "drawn_pictures.h"
#include "picture/flip_rotate.h"
#include "raster/gcode_generator.h"
#include "support/machine_value_job.h"
#include "german_qt_texts.h"
#include "io/clock_text.h"
#include "job/tool_switches.h"
#include "machine/gcode_summary.h"
#include "machine/program_estimate.h"
#include "picture/invert_bitmap.h"
#include "scripted_dialogs.h"
#include "window_placement.h"
#include "../support/failing_file_calls.h"

using namespace leiterbahn;
using leiterbahn::testing_support::TFailingFileCalls;
using leiterbahn::testing_support::TFileCall;

namespace {

// How long a wait for Qt's own work (a window's activation, a folder listed
// on the file model's thread) may take before the test calls it hung: far
// beyond any busy machine, so that only a hang ever waits it out.
constexpr int kHungAfterMs = 120000;

// The machine values of the fixtures' "Parameter.ini"; "µ" is the single
// byte 0xB5 in the file.
const char* const kParameterFile =
    "Lasergeschwindigkeit: 50\r\n"
    "Eilganggeschwindigkeit: 100\r\n"
    "Z-Geschwindigkeit: 10\r\n"
    "RGB-Summenfilter: 128\r\n"
    "Laser-ein Kommando: M3 S255 ;\xB5m\r\n"
    "Laser-aus Kommando: M5\r\n"
    "X-Offset: 10\r\n"
    "Y-Offset: 20\r\n"
    "Z-Offset: 5\r\n"
    "Max Acceleration: M201 X500 Y500\r\n"
    "Default Acceleration: M204 S500\r\n";

// The eleven edits that start-up fills with machine values. The tests with a missing, unreadable,
// folder or pipe "Parameter.ini" check that each of them stays empty.
const char* const kMachineFields[] = {"Edit8",  "Edit10", "Edit11", "Edit12", "Edit13", "Edit14",
                                      "Edit15", "Edit16", "Edit17", "Edit18", "Edit19"};
// The eight controls the window blocks while a load or a run handles events. RadioGroup1 is among
// them because a unit change after a load reloads the picture, which the tests show.
// CommandsEnabled and CommandsDisabled walk this list.
const char* const kCommands[] = {"Button1", "Button2", "Button3", "Button4",
                                 "Button5", "Button6", "Button7", "RadioGroup1"};

// The exact refusal for a run started before any load was attempted. runBeforeAnyLoadIsRefused
// expects it as the only error.
const QString kNoPictureError = QStringLiteral("Es ist kein Bild geladen. Bitte zuerst eine BMP-Datei laden.");

// The refusal for a run whose most recent load failed. The path is pasted exactly as it stood in
// Edit3, so callers pass the same string they loaded, for example File("kaputt.bmp").
QString LastLoadFailedError(const QString& path) {
  return "Das letzte Laden von " + path +
         " ist fehlgeschlagen. Bitte das Bild erneut laden, bevor G-Code gespeichert wird.";
}

// The first lines of the completion messages, which name the program; the
// second names the machine time.
QStringList FirstLines(const QStringList& messages) {
  // Keeps everything before the first newline of each message. A message without a newline is kept
  // whole, so the comparison ignores the machine-time line, which depends on the estimate.
  QStringList lines;
  // section with start and end 0 gives the first field. For "a.gcode ausgegeben\nMaschinenzeit
  // ..." it yields "a.gcode ausgegeben".
  for (const QString& message : messages) lines << message.section(u'\n', 0, 0);
  return lines;
}

// Reads the whole file in binary mode, so the "\r\n" line ends of the G-code arrive unchanged. If
// the file cannot be opened, the stream yields nothing and the result is an empty string.
std::string ReadBytes(const QString& path) {
  // encodeName gives the file name in the system's local 8-bit encoding. Names with "µ", as in
  // wholeRunWritesWhatGenerateWrites, therefore reach the same file the window opens.
  std::ifstream in(QFile::encodeName(path).toStdString(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Creates or truncates the file and writes the bytes exactly. It is used for the parameter file,
// for broken bitmaps and, with an empty string, for an empty file.
void WriteBytes(const QString& path, const std::string& bytes) {
  std::ofstream out(QFile::encodeName(path).toStdString(), std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Dark copper in the left half of the top row, the rest white; a one-pixel
// column of copper on the right edge makes every transform visible.
TBitmap24 AsymmetricPicture(std::int32_t width, std::int32_t height) {
  // Example for width 4 and height 3: pixels (0,0) and (1,0) are black, and column x = 3 is red in
  // all three rows. So (3,0) is red, not black, because the column is painted after the top row.
  TBitmap24 picture(width, height);
  picture.Fill(TPixel::White());
  // width / 2 rounds down. With width 5 only x = 0 and 1 turn black, and the right edge column
  // still overwrites the last pixel of the top row.
  for (std::int32_t x = 0; x < width / 2; ++x) picture.SetPixel(x, 0, TPixel::Black());
  for (std::int32_t y = 0; y < height; ++y) picture.SetPixel(width - 1, y, TPixel::FromRgb(200, 30, 30));
  return picture;
}

// Takes the picture by value, so only the copy is inverted and the caller's bitmap stays as saved.
// Tests compare the window's preview against this copy.
TBitmap24 Inverted(TBitmap24 picture) {
  InvertBitmap(picture);
  return picture;
}

// The job the fixtures' machine values and the window's start-up defaults
// make, without its picture.
TGCodeJob DefaultJob(const QString& outputFileName) {
  // Builds the job from the fixture's machine values. The two texts given here are the ones this
  // test expects to differ from what MachineValueJob fills by itself. The output name goes through
  // encodeName like every other path the window receives.
  TGCodeJob job = testing_support::MachineValueJob(
      QFile::encodeName(outputFileName).toStdString(),
      {.LaserOn = "M3 S255 ;\xB5m", .MaxAcceleration = "M201 X500 Y500"});
  // The window writes only with a loaded picture. Callers still set Picture, Width, Height and
  // both pitches before handing the job to Generate.
  job.PictureLoaded = true;
  return job;
}

}  // namespace

// Qt Test calls init before and cleanup after every private slot, so each test starts with a new
// folder, fresh dialogs and no window. The window exists only from StartForm until cleanup.
class TWindowTest : public QObject {
  Q_OBJECT

 private:
  // Replaced in every init. It is also the working folder, so relative names such as
  // "Parameter.ini" and "PCB-Demo.gcode" resolve inside it.
  std::unique_ptr<QTemporaryDir> folder_;
  // The working folder before init, restored in cleanup before the temporary folder is deleted.
  QString previousFolder_;
  // Passed by reference to TForm1. It answers the open dialog from Answers and records Errors,
  // Informations and OpenSetups for the assertions. A test sets DuringInformation to look at the
  // window while the completion message stands.
  TScriptedDialogs dialogs_;
  // Created only by StartForm. It is released first in cleanup, so the window goes before its
  // working folder does.
  std::unique_ptr<TForm1> form_;

  QString File(const QString& name) const { return folder_->filePath(name); }
  // QDir::Hidden is included, so a dot-named temporary file left beside the output would also
  // show. The list is sorted so it can be compared with a fixed list.
  QStringList FolderFiles() const {
    QStringList files = QDir(folder_->path()).entryList(QDir::Files | QDir::Hidden);
    files.sort();
    return files;
  }
  void WriteParameterFile() { WriteBytes(File("Parameter.ini"), kParameterFile); }
  // Returns the full path so it can be handed straight to Load or compared with error texts. 11811
  // pixels per metre is about 300 dpi, because 11811 × 0.0254 ≈ 300.
  QString SavePicture(const QString& name, const TBitmap24& picture, std::int32_t pixelsPerMetre) {
    SaveBitmap24(QFile::encodeName(File(name)).toStdString(), picture, pixelsPerMetre);
    return File(name);
  }

  // Start-up reads "Parameter.ini" from the working folder. Every test therefore writes or breaks
  // that file before calling this. A second call replaces the earlier window.
  TForm1& StartForm() {
    form_ = std::make_unique<TForm1>(dialogs_);
    form_->show();
    return *form_;
  }
  TForm1& StartFormWithParameters() {
    WriteParameterFile();
    return StartForm();
  }

  // Looks a control up by object name. qFatal stops the whole run on a name that is not found,
  // instead of letting a null pointer fail later in some other place.
  template <typename T = QWidget>
  T* Control(const char* name) const {
    T* control = form_->findChild<T*>(QString::fromLatin1(name));
    if (control == nullptr) qFatal("no control %s", name);
    return control;
  }
  QLineEdit* Edit(const char* name) const { return Control<QLineEdit>(name); }
  // QAbstractButton::click emits the same clicked signal a mouse click would, so the window's
  // handler runs synchronously before this returns.
  void Click(const char* button) const { Control<QPushButton>(button)->click(); }
  // Clicks the radio item, so the window reacts exactly as to a user choice. The index must lie
  // within the group's Items.
  void SelectUnit(int index) const { Control<TRadioGroup>("RadioGroup1")->Items()[index]->click(); }

  // The window loads whatever name Edit3 holds when Button1 is clicked. Setting the text alone
  // loads nothing.
  void Load(const QString& path) {
    Edit("Edit3")->setText(path);
    Click("Button1");
  }
  // The six read-only displays in a fixed order: Edit1, Edit2, Edit4, Edit5, Edit6, Edit7. For a
  // 600 × 300 picture at 11811 pixels per metre with the cm unit, they read "600", "300",
  // "300.00", "50.80", "25.40", "0.08467".
  QStringList PictureDisplays() const {
    QStringList texts;
    for (const char* name : {"Edit1", "Edit2", "Edit4", "Edit5", "Edit6", "Edit7"}) texts << Edit(name)->text();
    return texts;
  }
  // True only when all eight are enabled. It is not the negation of CommandsDisabled: a mix of
  // states makes both false.
  bool CommandsEnabled() const {
    for (const char* name : kCommands)
      if (!Control(name)->isEnabled()) return false;
    return true;
  }
  bool CommandsDisabled() const {
    for (const char* name : kCommands)
      if (Control(name)->isEnabled()) return false;
    return true;
  }

 private slots:
  // Runs once for the whole suite. Both the message boxes and the real file dialog then show the
  // German texts the program uses.
  void initTestCase() { QVERIFY(InstallGermanQtTexts(*QCoreApplication::instance())); }

  // A new temporary folder per test. If it cannot be created, the test fails here, before any file
  // is written.
  void init() {
    folder_ = std::make_unique<QTemporaryDir>();
    QVERIFY(folder_->isValid());
    previousFolder_ = QDir::currentPath();
    // Becoming the working folder makes relative names, such as the default output
    // "PCB-Demo.gcode" and the links in outputThatIsThePictureIsRefused, land in the temporary
    // folder.
    QVERIFY(QDir::setCurrent(folder_->path()));
    // English decimal points unless a test sets German itself. The expected display texts depend
    // on the default locale when the window formats numbers.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Clears the answers, records and DuringInformation hook left by the previous test.
    dialogs_ = TScriptedDialogs();
  }

  // The order matters: the window is destroyed first, the old working folder is restored next, and
  // only then is the temporary folder removed.
  void cleanup() {
    form_.reset();
    QDir::setCurrent(previousFolder_);
    folder_.reset();
  }

  // ---- Start-up ---------------------------------------------------------------

  void startUpWithoutParameterFileShowsTheErrorAndTheDesignState() {
    // No "Parameter.ini" exists, so start-up reports it and leaves the designed state in place.
    StartForm();
    QCOMPARE(dialogs_.Errors, QStringList{"File not found."});
    // Every machine field stays empty because nothing was read.
    for (const char* name : kMachineFields) QCOMPARE(Edit(name)->text(), QString());
    // The displays keep their design texts, which equal their object names, so
    // QString::fromLatin1(name) is the expected text.
    for (const char* name : {"Edit1", "Edit2", "Edit3", "Edit4", "Edit5", "Edit6", "Edit7", "Edit9"})
      QCOMPARE(Edit(name)->text(), QString::fromLatin1(name));
    // -1 means no item is checked; start-up did not get as far as choosing the defaults.
    QCOMPARE(Control<TRadioGroup>("RadioGroup1")->ItemIndex(), -1);
    QCOMPARE(Control<TRadioGroup>("RadioGroup2")->ItemIndex(), -1);
    for (const char* name : {"CheckBox1", "CheckBox2", "CheckBox3"}) QVERIFY(!Control<QCheckBox>(name)->isChecked());
    // The bar keeps its design range of 0 to 100 until a file or a picture sets another.
    QCOMPARE(Control<QProgressBar>("ProgressBar1")->maximum(), 100);
    QVERIFY(form_->isVisible());
    // Even after the error, all commands stay usable.
    QVERIFY(CommandsEnabled());
  }

  void startUpWithParameterFileSetsTheDefaults() {
    // With the fixture file, no error shows and the defaults are set.
    StartFormWithParameters();
    QCOMPARE(dialogs_.Errors, QStringList());
    // The first key of the fixture, "Lasergeschwindigkeit: 50", appears in Edit10.
    QCOMPARE(Edit("Edit10")->text(), QString("50"));
    QCOMPARE(Edit("Edit12")->text(), QString("M3 S255 ;µm"));  // the byte 0xB5, read as Latin-1
    QCOMPARE(Edit("Edit19")->text(), QString("M201 X500 Y500"));
    // "Z-Offset: 5" lands in Edit14.
    QCOMPARE(Edit("Edit14")->text(), QString("5"));
    QCOMPARE(Control<TRadioGroup>("RadioGroup1")->ItemIndex(), int{kUnitCm});
    QCOMPARE(Control<TRadioGroup>("RadioGroup2")->ItemIndex(), int{kToolModeLaser});
    for (const char* name : {"CheckBox1", "CheckBox2", "CheckBox3"}) QVERIFY(Control<QCheckBox>(name)->isChecked());
    // With the file read, start-up sets the bar to 0 to 1000.
    QCOMPARE(Control<QProgressBar>("ProgressBar1")->maximum(), 1000);
    // The default picture name is filled in but not loaded. The empty displays and empty preview
    // below show that nothing was read.
    QCOMPARE(Edit("Edit3")->text(), QString("PCB-Demo.bmp"));
    QCOMPARE(Edit("Edit9")->text(), QString("PCB-Demo.gcode"));
    QCOMPARE(PictureDisplays(), QStringList({"", "", "", "", "", ""}));
    QVERIFY(form_->PictureState().Preview.Empty());  // nothing is loaded at start-up
  }

  void windowLayout() {
    StartFormWithParameters();
    QCOMPARE(form_->windowTitle(), QString("Leiterbahn"));
    // The window has a fixed size: minimum and maximum both equal this designed size.
    QCOMPARE(form_->size(), QSize(882, 637));
    QCOMPARE(form_->minimumSize(), form_->maximumSize());
    // The window background colour as designed. Later, previewSize checks that the same colour
    // shows beside a narrow preview.
    QCOMPARE(form_->palette().color(QPalette::Window), QColor(214, 214, 171));
    QCOMPARE(form_->font().pixelSize(), 11);
    QCOMPARE(form_->font().families().front(), QString("MS Sans Serif"));
    QVERIFY(!form_->windowIcon().isNull());
    // Image1 is the preview area. Its 609 × 377 size is the box previewSize fits pictures into.
    QCOMPARE(Control("Image1")->geometry(), QRect(32, 40, 609, 377));
    QCOMPARE(Control("Image2")->geometry(), QRect(24, 30, 81, 90));
    QCOMPARE(Control("Bevel1")->geometry(), QRect(24, 29, 625, 396));
    QCOMPARE(Control("ProgressBar1")->geometry(), QRect(24, 606, 796, 20));
    QCOMPARE(Control<QPushButton>("Button3")->text(), QString("BMP-Datei wählen"));
    // The corner mark lies over the preview.
    const QObjectList& children = form_->children();
    // Among siblings, Qt paints later children above earlier ones. Image2 must therefore come
    // after Image1 in children() to lie on top of it.
    QVERIFY(children.indexOf(Control("Image2")) > children.indexOf(Control("Image1")));
    // The six displays are read-only, and only the picture name in Edit3 can be typed into.
    for (const char* name : {"Edit1", "Edit2", "Edit4", "Edit5", "Edit6", "Edit7"}) QVERIFY(Edit(name)->isReadOnly());
    QVERIFY(!Edit("Edit3")->isReadOnly());
    // Label20 is the heading: 13 pixels and bold, while Label21 stays normal.
    QFont heading = Control<QLabel>("Label20")->font();
    QCOMPARE(heading.pixelSize(), 13);
    QVERIFY(heading.bold());
    QVERIFY(!Control<QLabel>("Label21")->font().bold());
    QVERIFY(Control<QLabel>("Label14")->font().bold());
    QVERIFY(Control<QPushButton>("Button4")->font().bold());

    // The tab stops follow the design's numbers; a radio group is one stop,
    // and the progress bar, which takes no focus, keeps its place.
    QStringList order;
    // The walk starts at Button1 and follows nextInFocusChain. The chain is circular, so at most
    // 200 steps are taken, and the walk stops as soon as all 32 expected stops are collected.
    QWidget* widget = Control("Button1");
    for (int step = 0; step < 200 && order.size() < 32; ++step, widget = widget->nextInFocusChain()) {
      // Widgets that take no Tab focus are skipped. The progress bar is the only exception, so
      // that its place in the order is checked too.
      if (!(widget->focusPolicy() & Qt::TabFocus) && widget != Control("ProgressBar1")) continue;
      // A radio item is recorded under its group's name. A group that gave the chain two tab stops
      // would therefore show up twice in the list.
      order << (qobject_cast<QRadioButton*>(widget) != nullptr ? widget->parent()->objectName() : widget->objectName());
    }
    const QStringList expected = {
        "Button1", "Edit1",        "Edit2",     "Button2",     "Edit3",     "Button3",   "Button4",     "Edit4",
        "Edit5",   "Edit6",        "Edit8",     "RadioGroup1", "Edit7",     "Edit9",     "RadioGroup2", "Edit10",
        "Edit11",  "ProgressBar1", "Edit12",    "Edit13",      "CheckBox1", "CheckBox3", "Edit14",      "Edit15",
        "Edit16",  "Edit17",       "CheckBox2", "Edit18",      "Edit19",    "Button5",   "Button6",     "Button7"};
    QCOMPARE(order, expected);
  }

  // ---- Placing the window on small screens --------------------------------------

  void placeInsideTheAvailableArea_data() {
    // Each row gives the available screen area, the frame margins around the window, and the
    // top-left corner PlaceInside should choose for the designed rectangle (412, 401, 882, 637).
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<QPoint>("placed");
    // No frame: the client area alone must fit. A title bar of 30 pixels and 4-pixel borders is
    // the other case.
    const QMargins none;
    const QMargins titleBar(4, 30, 4, 4);
    QTest::newRow("fits: designed place") << QRect(0, 0, 1920, 1040) << none << QPoint(412, 401);
    QTest::newRow("fits with its frame") << QRect(0, 0, 1920, 1080) << titleBar << QPoint(412, 401);
    // 401 + 637 = 1038 exceeds the 728 available, so the window moves up to 728 − 637 = 91. The x
    // value 412 + 882 = 1294 still fits within 1366.
    QTest::newRow("1366 x 768, panel below") << QRect(0, 0, 1366, 728) << none << QPoint(412, 91);
    // The frame adds 4 pixels below, so the frame's bottom reaches 728 at a top of 728 − 637 − 4 =
    // 87.
    QTest::newRow("1366 x 768 with the frame") << QRect(0, 0, 1366, 728) << titleBar << QPoint(412, 87);
    // Too wide and too low: x becomes 1280 − 882 = 398 and y becomes 680 − 637 = 43.
    QTest::newRow("1280 x 720: up and left") << QRect(0, 0, 1280, 680) << none << QPoint(398, 43);
    // The area starts at x = 500, so the designed x of 412 is pushed right to 500. Its right edge,
    // 1382, still fits.
    QTest::newRow("panel on the left") << QRect(500, 0, 1420, 1080) << none << QPoint(500, 401);
    // A screen starting at x = 1920: the window moves onto it at x = 1920, and y becomes 768 − 637
    // = 131.
    QTest::newRow("second screen to the right") << QRect(1920, 0, 1366, 768) << none << QPoint(1920, 131);
    // Neither side fits in 800 × 576, so the window takes the area's top-left corner.
    QTest::newRow("too small: top-left corner") << QRect(0, 24, 800, 576) << none << QPoint(0, 24);
    // With a frame, the frame's top-left sits at the corner, so the client area starts at 0 + 4
    // and 24 + 30 = 54. The title bar stays reachable.
    QTest::newRow("too small: title bar stays") << QRect(0, 24, 800, 576) << titleBar << QPoint(4, 54);
    // The width fits after moving left (1024 − 882 = 142). The height of 637 exceeds 600, so the
    // top goes to the area's top edge, 0.
    QTest::newRow("too low only") << QRect(0, 0, 1024, 600) << none << QPoint(142, 0);
  }
  void placeInsideTheAvailableArea() {
    QFETCH(QRect, available);
    QFETCH(QMargins, frame);
    QFETCH(QPoint, placed);
    // Only the top-left corner changes: the result always keeps the designed size of 882 × 637.
    QCOMPARE(PlaceInside(QRect(412, 401, 882, 637), frame, available), QRect(placed, QSize(882, 637)));
  }

  void windowPlacedOnItsScreen() {
    StartFormWithParameters();
    // On the screen it opened on, frame included: inside along a side where
    // it fits, from the area's edge along one where it does not.
    const QRect area = form_->screen()->availableGeometry();
    // The whole frame is checked, title bar included, against whatever screen the test machine
    // offers.
    const QRect frame = form_->frameGeometry();
    if (frame.width() <= area.width())
      QVERIFY(frame.left() >= area.left() && frame.right() <= area.right());
    else
      QCOMPARE(frame.left(), area.left());
    if (frame.height() <= area.height())
      QVERIFY(frame.top() >= area.top() && frame.bottom() <= area.bottom());
    else
      QCOMPARE(frame.top(), area.top());

    // An area large enough leaves the designed geometry as it is.
    form_->PlaceOnScreen(QRect(0, 0, 1920, 1080));
    QCOMPARE(form_->geometry(), QRect(412, 401, 882, 637));
    form_->PlaceOnScreen(QRect(0, 0, 1366, 728));
    QCOMPARE(form_->geometry().left(), 412);
    // QRect::bottom is top + height − 1. An area of height 728 therefore ends at row 727, and the
    // frame's last row sits exactly there.
    QCOMPARE(form_->frameGeometry().bottom(), 727);  // moved up just enough
  }

  // ---- The radio groups ------------------------------------------------------------

  // Each item lies in the style's room for contents (inside the frame, below
  // the caption) or the padding above the frame's bottom line, tall enough
  // for its indicator, under whichever style draws the group.
  void radioItemsSitInsideTheFrame_data() {
    QTest::addColumn<QString>("style");
    // One row per style this Qt installation can create. The check therefore covers every style a
    // user could run the program under.
    for (const QString& style : QStyleFactory::keys()) QTest::newRow(qPrintable(style)) << style;
  }
  void radioItemsSitInsideTheFrame() {
    QFETCH(QString, style);
    StartFormWithParameters();
    // QWidget::setStyle does not take ownership. The style object lives in this unique_ptr and
    // must outlive its use by both groups.
    std::unique_ptr<QStyle> drawing(QStyleFactory::create(style));
    for (const char* name : {"RadioGroup1", "RadioGroup2"}) {
      auto* group = Control<TRadioGroup>(name);
      group->setStyle(drawing.get());
      const int indicator = drawing->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight, nullptr, group);
      const int frameLine = drawing->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, group);
      // Starts at -1 so the first item passes. After that, each item must begin below the previous
      // one's last row, with no overlap.
      int previousBottom = -1;
      for (QRadioButton* item : group->Items()) {
        const QRect place = item->geometry();
        QVERIFY2(place.top() >= group->contentsRect().top(), name);
        QVERIFY2(place.top() > previousBottom, name);
        // The item ends above the bottom frame line, whose width the style reports as
        // PM_DefaultFrameWidth.
        QVERIFY2(place.bottom() < group->height() - frameLine, name);
        QVERIFY2(place.height() >= indicator, name);
        QVERIFY2(place.left() >= group->contentsRect().left() && place.right() <= group->contentsRect().right(), name);
        previousBottom = place.bottom();
      }
      // Returns the group to the application's style before the local style object is destroyed at
      // the end of the test.
      group->setStyle(nullptr);
    }
  }

  // One tab stop per group, on its checked item, where Space changes
  // nothing; the arrow keys move the selection within the group.
  void tabEntersARadioGroupOnItsCheckedItem() {
    StartFormWithParameters();
    form_->activateWindow();
    // Key events and focus changes need the active window. Waiting up to kHungAfterMs fails only
    // on a hang, not on a slow machine.
    QVERIFY(QTest::qWaitForWindowActive(form_.get(), kHungAfterMs));
    // A 600 × 300 picture is loaded. After the turn below, the preview is 300 wide, and that width
    // shows whether a reload happened.
    Load(SavePicture("Platine.bmp", AsymmetricPicture(600, 300), 11811));
    Click("Button7");  // a reload would undo the turn
    const QList<QRadioButton*> units = Control<TRadioGroup>("RadioGroup1")->Items();
    // Each key goes to whichever widget holds focus at that moment, just as a keyboard press
    // would.
    auto press = [](Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); };

    Edit("Edit8")->setFocus();
    press(Qt::Key_Tab);
    // Tab from Edit8 lands on the checked item, cm, as the single stop of RadioGroup1.
    QCOMPARE(QApplication::focusWidget(), units[kUnitCm]);
    press(Qt::Key_Space);
    QCOMPARE(Control<TRadioGroup>("RadioGroup1")->ItemIndex(), int{kUnitCm});
    // A width of 300 means the turn is still there, so Space did not trigger a reload.
    QCOMPARE(form_->PictureState().Preview.Width(), 300);  // not reloaded
    press(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), Edit("Edit7"));
    press(Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), units[kUnitCm]);

    // The arrow key moves both focus and selection to the mm item, and that selection reloads the
    // picture.
    press(Qt::Key_Up);
    QCOMPARE(QApplication::focusWidget(), units[kUnitMm]);
    QCOMPARE(Control<TRadioGroup>("RadioGroup1")->ItemIndex(), int{kUnitMm});
    QCOMPARE(Edit("Edit5")->text(), QString("5.08"));  // the unit change reloads
    // Back-tab from the newly checked item leaves the group altogether.
    press(Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), Edit("Edit8"));
    press(Qt::Key_Tab);
    // Tab now enters the group on mm, the item checked at that moment, not on cm.
    QCOMPARE(QApplication::focusWidget(), units[kUnitMm]);

    const QList<QRadioButton*> modes = Control<TRadioGroup>("RadioGroup2")->Items();
    Edit("Edit9")->setFocus();
    press(Qt::Key_Tab);
    // Tab from Edit9 enters RadioGroup2 on the laser item checked at start-up, and the next Tab
    // leaves it for Edit10.
    QCOMPARE(QApplication::focusWidget(), modes[kToolModeLaser]);
    press(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), Edit("Edit10"));
  }

  // ---- Error display and messages  // ---- Error display and messages ---------------------------------------------

  void errorDisplayText_data() {
    // Each row pairs a message with the text shown for it. Messages ending in a letter, a digit or
    // "/" get a full stop. Those ending in ".", ")" or "-" are shown unchanged, and an empty
    // message stays empty.
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter") << "File not found" << "File not found.";
    QTest::newRow("full stop") << "Schon fertig." << "Schon fertig.";
    QTest::newRow("parenthesis") << "I/O error (32)" << "I/O error (32)";
    QTest::newRow("minus, code 45") << "Wert -" << "Wert -";
    QTest::newRow("slash, code 47") << "Ordner /" << "Ordner /.";
    QTest::newRow("digit") << "I/O error 112" << "I/O error 112.";
    QTest::newRow("umlaut") << "Bitmap ist ungültig" << "Bitmap ist ungültig.";
    QTest::newRow("empty") << "" << "";
  }
  void errorDisplayText() {
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(ErrorDisplayText(message), shown);
  }

  void messageBoxesAreSetUpAsShown() {
    // The error box runs its text through the same rule as ErrorDisplayText, so "File not found"
    // gains its full stop. It has the window's title, a critical icon and only OK.
    std::unique_ptr<QMessageBox> error = MakeErrorBox(nullptr, "File not found");
    QCOMPARE(error->windowTitle(), QString("Leiterbahn"));
    QCOMPARE(error->text(), QString("File not found."));
    QCOMPARE(error->icon(), QMessageBox::Critical);
    QCOMPARE(error->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));

    // The information box shows its text unchanged, with the title "Information", no icon and only
    // OK.
    std::unique_ptr<QMessageBox> done = MakeInformationBox(nullptr, "/tmp/a.gcode ausgegeben");
    QCOMPARE(done->windowTitle(), QString("Information"));
    QCOMPARE(done->text(), QString("/tmp/a.gcode ausgegeben"));
    QCOMPARE(done->icon(), QMessageBox::NoIcon);
    QCOMPARE(done->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
  }

  // The real dialog in a folder with both spellings of the extension.
  void openDialogListsBmpFilesInEitherCase() {
    // Two files in each spelling of the extension, plus two others the filter must hide.
    for (const char* name : {"klein.bmp", "GROSS.BMP", "Notiz.txt", "bild.png"}) WriteBytes(File(name), "x");
    StartFormWithParameters();
    // std::nullopt answers the dialog as cancelled. The click then only records the setup the
    // window passed.
    dialogs_.Answers.append(std::nullopt);
    Click("Button3");
    QCOMPARE(dialogs_.OpenSetups.size(), 1);
    const TOpenDialogSetup setup = dialogs_.OpenSetups.front();
    QCOMPARE(setup.InitialDir, QDir::currentPath());

    // The real dialog, built from the recorded setup, must open in the working folder with a
    // single name filter.
    std::unique_ptr<QFileDialog> dialog = MakeOpenDialog(nullptr, setup);
    QCOMPARE(dialog->directory().absolutePath(), QDir(folder_->path()).absolutePath());
    QCOMPARE(dialog->nameFilters().size(), 1);
    auto* model = dialog->findChild<QFileSystemModel*>();
    QVERIFY(model != nullptr);
    dialog->show();
    QStringList listed;
    // QFileSystemModel lists the folder on its own thread, so the check is retried until it
    // succeeds or kHungAfterMs runs out. Names the filter rejects can remain in the model as
    // disabled rows, so only enabled files are counted.
    QTRY_VERIFY_WITH_TIMEOUT([&] {
      listed.clear();
      const QModelIndex root = model->index(folder_->path());
      for (int row = 0; row < model->rowCount(root); ++row) {
        const QModelIndex index = model->index(row, 0, root);
        if (!model->isDir(index) && model->flags(index) & Qt::ItemIsEnabled) listed << model->fileName(index);
      }
      listed.sort();
      // The retry stops at two names. The exact comparison after it then fails if "Notiz.txt" or
      // "bild.png" is also listed.
      return listed.size() >= 2;
    }(), kHungAfterMs);
    QCOMPARE(listed, QStringList({"GROSS.BMP", "klein.bmp"}));
  }

  // Qt's own texts are German (the suite installs them as the program does),
  // and the detail columns are wide enough for their headings and contents.
  void openDialogSpeaksGermanAndShowsWholeColumns() {
    // A long name and a 123456-byte file make the name and size columns need room.
    WriteBytes(File("Platine mit einem recht langen Namen.bmp"), std::string(123456, 'x'));
    WriteBytes(File("b.bmp"), "x");
    std::unique_ptr<QFileDialog> dialog =
        MakeOpenDialog(nullptr, TOpenDialogSetup{folder_->path(), "BMP Files (*.bmp) (*.[bB][mM][pP])"});
    dialog->show();
    // Removes the "&" that marks a keyboard shortcut, so only the visible text is compared.
    auto shown = [](const QString& text) { return QString(text).remove(u'&'); };
    QCOMPARE(dialog->findChild<QLabel*>("lookInLabel")->text(), QString("Suchen in:"));
    QCOMPARE(shown(dialog->findChild<QLabel*>("fileNameLabel")->text()), QString("Dateiname:"));
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    QCOMPARE(shown(buttons->button(QDialogButtonBox::Open)->text()), QString("Öffnen"));
    QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QString("Abbrechen"));

    auto* details = dialog->findChild<QTreeView*>();
    QVERIFY(details != nullptr && details->isVisible());
    // The details view fills in asynchronously. The column widths are checked only once both files
    // are listed.
    QTRY_COMPARE_WITH_TIMEOUT(details->model()->rowCount(details->rootIndex()), 2, kHungAfterMs);
    QHeaderView* header = details->header();
    QCOMPARE(header->model()->headerData(3, Qt::Horizontal).toString(), QString("Änderungsdatum"));
    int total = 0;
    // Each visible column must fit its heading and the contents of both rows, and all columns
    // together must fit in the viewport.
    for (int column = 0; column < header->count(); ++column) {
      if (header->isSectionHidden(column)) continue;
      int needed = header->sectionSizeHint(column);
      for (int row = 0; row < 2; ++row)
        needed =
            qMax(needed, details->sizeHintForIndex(details->model()->index(row, column, details->rootIndex())).width());
      QVERIFY2(header->sectionSize(column) >= needed, qPrintable(QString("column %1").arg(column)));
      total += header->sectionSize(column);
    }
    QVERIFY(total <= details->viewport()->width());  // no column beyond the visible edge

    std::unique_ptr<QMessageBox> box = MakeErrorBox(nullptr, "x");
    // With the German texts installed, the error box's button still reads "OK".
    QCOMPARE(box->button(QMessageBox::Ok)->text(), QString("OK"));
  }

  // ---- Loading and the displays ---------------------------------------------------

  void loadShowsThePictureData_data() {
    // Each row sets a locale, a unit, a picture width at a height of 300, and the file's pixels
    // per metre. It then lists the six displays in PictureDisplays order and the expected PitchY.
    QTest::addColumn<QLocale::Language>("language");
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("pixelsPerMetre");
    QTest::addColumn<QStringList>("displays");
    QTest::addColumn<double>("pitch");
    const auto english = QLocale::English;
    const auto german = QLocale::German;
    QTest::newRow("300 dpi, cm") << english << int{kUnitCm} << 600 << 11811
                                 << QStringList{"600", "300", "300.00", "50.80", "25.40", "0.08467"} << 2.54 / 30;
    QTest::newRow("300 dpi, mm") << english << int{kUnitMm} << 600 << 11811
                                 << QStringList{"600", "300", "300.00", "5.08", "2.54", "0.00847"} << 2.54 / 300;
    // The same picture under German: every decimal point becomes a comma, while the integers stay
    // as they are.
    QTest::newRow("300 dpi, cm, German") << german << int{kUnitCm} << 600 << 11811
                                         << QStringList{"600", "300", "300,00", "50,80", "25,40", "0,08467"} << 2.54 / 30;
    QTest::newRow("300 dpi, mm, German") << german << int{kUnitMm} << 600 << 11811
                                         << QStringList{"600", "300", "300,00", "5,08", "2,54", "0,00847"} << 2.54 / 300;
    // A resolution of 0 in the file falls back to 72 dpi, shown with "(default)". The expected
    // pitch is then 2.54 / 72.
    QTest::newRow("no resolution, cm") << german << int{kUnitCm} << 720 << 0
                                       << QStringList{"720", "300", "72  (default)", "25,40", "10,58", "0,03528"}
                                       << 2.54 / 72;
    QTest::newRow("no resolution, mm") << english << int{kUnitMm} << 720 << 0
                                       << QStringList{"720", "300", "72  (default)", "25.40", "10.58", "0.03528"}
                                       << 2.54 / 72;
  }
  void loadShowsThePictureData() {
    QFETCH(QLocale::Language, language);
    QFETCH(int, unit);
    QFETCH(int, width);
    QFETCH(int, pixelsPerMetre);
    QFETCH(QStringList, displays);
    QFETCH(double, pitch);
    // Set before the window is created, so its number formatting follows this language.
    QLocale::setDefault(QLocale(language));
    StartFormWithParameters();
    const TBitmap24 picture = AsymmetricPicture(width, 300);
    const QString path = SavePicture("Platine.bmp", picture, pixelsPerMetre);
    // The unit is chosen before the load. A change before any load does nothing, while a change
    // after one would reload.
    if (unit != kUnitCm) SelectUnit(unit);
    Load(path);
    QCOMPARE(dialogs_.Errors, QStringList());
    QCOMPARE(PictureDisplays(), displays);
    // The bar's maximum follows the picture's height, 300 rows here.
    QCOMPARE(Control<QProgressBar>("ProgressBar1")->maximum(), 300);
    // PitchY is computed, so it is compared within a tolerance, not for exact equality.
    QVERIFY(qAbs(form_->PictureState().Scale.PitchY - pitch) < 1e-12);
    // The flash leaves the preview as it was loaded.
    QVERIFY(form_->PictureState().Preview == picture);
    QVERIFY(CommandsEnabled());
  }

  void previewSize_data() {
    // Pictures shrink to fit the 609 × 377 preview while keeping their proportions, with sizes
    // rounded down, and they are never enlarged. For 1000 × 800, the factor min(609/1000, 377/800)
    // = 0.47125 gives 471.25 × 377, which becomes 471 × 377.
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("shown");
    QTest::newRow("wide and tall") << QSize(1000, 800) << QSize(471, 377);
    // 609 / 1200 = 0.5075, so the height is 300 × 0.5075 = 152.25, which becomes 152.
    QTest::newRow("wide") << QSize(1200, 300) << QSize(609, 152);
    // 377 / 1000 = 0.377, so the width is 400 × 0.377 = 150.8, which becomes 150.
    QTest::newRow("tall") << QSize(400, 1000) << QSize(150, 377);
    QTest::newRow("fits") << QSize(609, 377) << QSize(609, 377);
    QTest::newRow("small") << QSize(30, 20) << QSize(30, 20);
  }
  void previewSize() {
    QFETCH(QSize, picture);
    QFETCH(QSize, shown);
    StartFormWithParameters();
    // A checkerboard of single pixels: shrinking drops rows and columns, so
    // no mixed colour may appear.
    TBitmap24 board(picture.width(), picture.height());
    board.Fill(TPixel::White());
    // Each row starts at y % 2 and steps by 2, so a pixel is black exactly where x + y is even,
    // and (0,0) is black.
    for (int y = 0; y < picture.height(); ++y)
      for (int x = (y % 2); x < picture.width(); x += 2) board.SetPixel(x, y, TPixel::Black());
    Load(SavePicture("Brett.bmp", board, 11811));
    const QImage image = Control<TPictureView>("Image1")->Picture();
    QCOMPARE(image.size(), shown);
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QRgb pixel = image.pixel(x, y);
        QVERIFY(pixel == qRgb(0, 0, 0) || pixel == qRgb(255, 255, 255));
      }
    QCOMPARE(image.pixel(0, 0), qRgb(0, 0, 0));
    // The control draws from its top-left corner: beyond the picture the window shows.
    const QImage drawn = Control("Image1")->grab().toImage();
    QCOMPARE(drawn.pixel(0, 0), qRgb(0, 0, 0));
    // When the picture is narrower than 609, the last column of the control shows the window
    // colour, not stretched picture content.
    if (shown.width() < 609) QCOMPARE(drawn.pixel(608, 0), qRgb(214, 214, 171));
  }

  void failedLoadKeepsThePreviewAndRefusesTheRun_data() {
    // Two broken files: one with a wrong signature, and one that ends after five header bytes.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");
    QTest::newRow("not a bitmap") << QByteArray("BX this is no bitmap at all, only text......")
                                  << QString("Bitmap ist ungültig.");
    QTest::newRow("cut in the header") << QByteArray("BM\x36\x00\x00", 5) << QString("Stream-Lesefehler.");
  }
  void failedLoadKeepsThePreviewAndRefusesTheRun() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    StartFormWithParameters();
    const TBitmap24 picture = AsymmetricPicture(60, 30);
    // A good load comes first. Its displays and preview are what a failed load must leave in
    // place.
    Load(SavePicture("gut.bmp", picture, 11811));
    const QStringList before = PictureDisplays();
    WriteBytes(File("kaputt.bmp"), bytes.toStdString());
    Load(File("kaputt.bmp"));
    // The load reports exactly one error, with the text given in the row.
    QCOMPARE(dialogs_.Errors, QStringList{error});
    QCOMPARE(PictureDisplays(), before);
    QVERIFY(form_->PictureState().Preview == picture);
    QCOMPARE(Control<TPictureView>("Image1")->Picture().size(), QSize(60, 30));

    // The run is refused even though a good picture is still shown, because the most recent load
    // failed.
    Edit("Edit9")->setText(File("aus.gcode"));
    Click("Button2");
    QCOMPARE(dialogs_.Errors, QStringList({error, LastLoadFailedError(File("kaputt.bmp"))}));
    QVERIFY(!QFile::exists(File("aus.gcode")));
    QVERIFY(form_->isVisible());
  }

  void emptyFileReplacesThePreviewThenFails() {
    // An empty file behaves differently from a broken one: the preview is cleared and the
    // resolution display falls back.
    StartFormWithParameters();
    Load(SavePicture("gut.bmp", AsymmetricPicture(60, 30), 11811));
    const double pitchY = form_->PictureState().Scale.PitchY;
    const QStringList before = PictureDisplays();
    WriteBytes(File("leer.bmp"), "");
    // The empty file is loaded after a good one, so the error can be compared against what the
    // good load left.
    Load(File("leer.bmp"));
    QCOMPARE(dialogs_.Errors, QStringList{"Invalid floating point operation."});
    QVERIFY(Control<TPictureView>("Image1")->Picture().isNull());
    QVERIFY(form_->PictureState().Preview.Empty());
    // Only the resolution display changes. The other displays and PitchY keep the values of the
    // good load.
    QCOMPARE(Edit("Edit4")->text(), QString("72  (default)"));
    // A range of 0 ... 0 would be Qt's busy bar, animated for good: the bar
    // stands empty instead.
    const QProgressBar* progress = Control<QProgressBar>("ProgressBar1");
    // minimum < maximum guards against the 0 to 0 range described above, and the value sits at the
    // start.
    QVERIFY(progress->minimum() < progress->maximum());
    QCOMPARE(progress->value(), progress->minimum());
    // Indexes 0, 1, 3, 4 and 5 skip index 2, which is Edit4, the resolution display.
    for (int index : {0, 1, 3, 4, 5}) QCOMPARE(PictureDisplays()[index], before[index]);
    QCOMPARE(form_->PictureState().Scale.PitchY, pitchY);

    Edit("Edit9")->setText(File("aus.gcode"));
    Click("Button2");
    // Only the last error is checked: the load's own error comes before it.
    QCOMPARE(dialogs_.Errors.back(), LastLoadFailedError(File("leer.bmp")));
    QVERIFY(!QFile::exists(File("aus.gcode")));
  }

  void runBeforeAnyLoadIsRefused() {
    // The start-up defaults name a picture, but nothing has been loaded yet.
    StartFormWithParameters();
    Edit("Edit9")->setText(File("aus.gcode"));
    Click("Button2");
    // Exactly one error, and no file is created.
    QCOMPARE(dialogs_.Errors, QStringList{kNoPictureError});
    QVERIFY(!QFile::exists(File("aus.gcode")));
    QVERIFY(form_->isVisible());
    QVERIFY(CommandsEnabled());
  }

  // ---- Choosing a file --------------------------------------------------------------

  void outputNameFromTheChosenFile_data() {
    // The output name keeps the folder and the chosen file's name up to its first dot, then adds
    // ".gcode". Dots in folder names are ignored: "top.layer.bmp" becomes "top.gcode", and a name
    // without a dot just gains the extension.
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("output");
    QTest::newRow("dotted folder") << "/daten/Rev.2/Platine.bmp" << "/daten/Rev.2/Platine.gcode";
    QTest::newRow("hidden folder") << "/home/a/.local/top.bmp" << "/home/a/.local/top.gcode";
    QTest::newRow("several dots") << "/daten/top.layer.bmp" << "/daten/top.gcode";
    QTest::newRow("no dot") << "/daten/Platine" << "/daten/Platine.gcode";
  }
  void outputNameFromTheChosenFile() {
    QFETCH(QString, chosen);
    QFETCH(QString, output);
    StartFormWithParameters();
    // The scripted dialog returns this path as the chosen file.
    dialogs_.Answers.append(chosen);
    Click("Button3");
    // One dialog was opened, in the working folder, with the bitmap filter that accepts either
    // case.
    QCOMPARE(dialogs_.OpenSetups.size(), 1);
    QCOMPARE(dialogs_.OpenSetups.front().InitialDir, QDir::currentPath());
    QCOMPARE(dialogs_.OpenSetups.front().Filter, QString("BMP Files (*.bmp) (*.[bB][mM][pP])"));
    QCOMPARE(Edit("Edit3")->text(), chosen);
    QCOMPARE(Edit("Edit9")->text(), output);
    // The file does not exist, so the load it starts fails.
    QCOMPARE(dialogs_.Errors,
             QStringList{"Datei " + chosen + " kann nicht geöffnet werden. Das System kann die angegebene Datei nicht finden."});
  }

  void cancelledDialogs() {
    StartFormWithParameters();
    // A cancel leaves both names and the displays as they were, with no error.
    dialogs_.Answers.append(std::nullopt);
    Click("Button3");
    QCOMPARE(Edit("Edit3")->text(), QString("PCB-Demo.bmp"));
    QCOMPARE(Edit("Edit9")->text(), QString("PCB-Demo.gcode"));
    QCOMPARE(dialogs_.Errors, QStringList());
    QCOMPARE(Edit("Edit1")->text(), QString());
    // Selecting a unit here shows that a unit change only reloads once a load has been attempted.
    SelectUnit(kUnitMm);  // no load has been attempted: nothing happens
    QCOMPARE(Edit("Edit1")->text(), QString());
    QCOMPARE(dialogs_.Errors, QStringList());

    // A file chosen once stays the dialog's answer after a later cancel.
    const TBitmap24 picture = AsymmetricPicture(6, 4);
    // A 6 × 4 picture is chosen and loaded. It is then turned, so a reload becomes visible.
    const QString path = SavePicture("Platine.bmp", picture, 11811);
    dialogs_.Answers.append(path);
    Click("Button3");
    QCOMPARE(Edit("Edit1")->text(), QString("6"));
    Click("Button7");
    // Cancelling the next dialog still reloads the earlier choice, which undoes the turn. The name
    // fields keep that choice.
    dialogs_.Answers.append(std::nullopt);
    Click("Button3");
    QCOMPARE(Edit("Edit3")->text(), path);
    QCOMPARE(Edit("Edit9")->text(), File("Platine.gcode"));
    QVERIFY(form_->PictureState().Preview == picture);  // reloaded: the turn is gone
    QCOMPARE(dialogs_.Errors, QStringList());
  }

  // ---- Unit choice and transforms ---------------------------------------------------

  void unitChangeAfterALoadReloads() {
    StartFormWithParameters();
    // 600 × 300 at 300 dpi shows "50.80" in cm and "5.08" in mm.
    const QString path = SavePicture("Platine.bmp", AsymmetricPicture(600, 300), 11811);
    Load(path);
    QCOMPARE(Edit("Edit5")->text(), QString("50.80"));
    // Turning first shows that the reload caused by the unit change starts again from the file.
    Click("Button7");
    SelectUnit(kUnitMm);
    QCOMPARE(Edit("Edit5")->text(), QString("5.08"));
    QCOMPARE(Edit("Edit7")->text(), QString("0.00847"));
    QCOMPARE(form_->PictureState().Preview.Width(), 600);  // the reload drops the turn
    // It reloads whatever Edit3 names now, even after a failed load.
    Edit("Edit3")->setText(File("fehlt.bmp"));
    SelectUnit(kUnitCm);
    QCOMPARE(dialogs_.Errors.size(), 1);
    QVERIFY(dialogs_.Errors.front().startsWith("Datei " + File("fehlt.bmp") + " kann nicht"));
    // The next change tries the missing file again and adds a second error.
    SelectUnit(kUnitMm);
    QCOMPARE(dialogs_.Errors.size(), 2);
  }

  void transformsThroughTheirButtons() {
    StartFormWithParameters();
    const TBitmap24 picture = AsymmetricPicture(4, 3);
    Load(SavePicture("Platine.bmp", picture, 11811));
    // A reference to the window's own preview: each click below changes it in place, and the
    // comparisons see the change directly.
    const TBitmap24& preview = form_->PictureState().Preview;

    // Button5 inverts the picture. The top-left pixel goes from black to white in the view too,
    // and a second click restores the original.
    Click("Button5");
    QVERIFY(preview == Inverted(picture));
    QCOMPARE(Control<TPictureView>("Image1")->Picture().pixel(0, 0), qRgb(255, 255, 255));
    Click("Button5");
    QVERIFY(preview == picture);

    // Button6 flips top to bottom, and a second click restores the original.
    Click("Button6");
    QVERIFY(preview == FlipReverse(true, false, picture));
    QCOMPARE(preview.Pixel(0, 2), TPixel::Black());  // the top row is now at the bottom
    Click("Button6");
    QVERIFY(preview == picture);

    // Button7 turns anticlockwise: 4 × 3 becomes 3 × 4, and the red top-right pixel (3,0) moves to
    // (0,0).
    Click("Button7");
    QVERIFY(preview == RotateBy90(picture));
    QCOMPARE(Control<TPictureView>("Image1")->Picture().size(), QSize(3, 4));
    QCOMPARE(preview.Pixel(0, 0), picture.Pixel(3, 0));  // anticlockwise: top right to top left
    // Three more turns make four in all, which brings back the original.
    for (int turn = 0; turn < 3; ++turn) Click("Button7");
    QVERIFY(preview == picture);
  }

  // The run follows the turned preview, and so do the sizes shown.
  void quarterTurnShowsTheTurnedSizes() {
    StartFormWithParameters();
    // 600 × 300 at 300 dpi.
    Load(SavePicture("Platine.bmp", AsymmetricPicture(600, 300), 11811));
    const QStringList loaded = PictureDisplays();
    QCOMPARE(loaded, QStringList({"600", "300", "300.00", "50.80", "25.40", "0.08467"}));
    Click("Button7");
    // After the turn, the pixel counts and the two sizes swap, while the resolution and the pitch
    // stay the same.
    QCOMPARE(PictureDisplays(), QStringList({"300", "600", "300.00", "25.40", "50.80", "0.08467"}));
    Click("Button6");  // flipping keeps the sizes
    QCOMPARE(PictureDisplays()[0], QString("300"));
    // Turn, flip, turn again: the sizes read as loaded, because the flip does not change them.
    Click("Button7");
    QCOMPARE(PictureDisplays(), loaded);
    Click("Button7");
    QCOMPARE(PictureDisplays()[3], QString("25.40"));
    // Edit9 still holds the start-up default, so the program is written to PCB-Demo.gcode in the
    // working folder.
    Click("Button2");
    const std::string written = ReadBytes(File("PCB-Demo.gcode"));
    // The outline's top right corner: 10 + 25.40 + 2 and 20 + 50.80 + 2.
    QVERIFY(written.find("G01 X37.40 Y72.80 F3000") != std::string::npos);
  }

  // ---- Generation --------------------------------------------------------------------

  void wholeRunWritesWhatGenerateWrites_data() {
    // Runs once as loaded and once after a single quarter turn, to show the run takes the turned
    // preview.
    QTest::addColumn<int>("quarterTurns");
    QTest::newRow("as loaded") << 0;
    QTest::newRow("after a quarter turn") << 1;
  }
  void wholeRunWritesWhatGenerateWrites() {
    QFETCH(int, quarterTurns);
    QLocale::setDefault(QLocale(QLocale::German));  // the file keeps its "."
    StartFormWithParameters();
    const TBitmap24 picture = AsymmetricPicture(8, 5);
    Load(SavePicture("Platine.bmp", picture, 11811));
    for (int turn = 0; turn < quarterTurns; ++turn) Click("Button7");
    // "µ" in the output name exercises the local encoding of file names from the window down to
    // the file.
    const QString output = File("Platine-µ.gcode");
    Edit("Edit9")->setText(output);
    Edit("Edit13")->setText("M5 €");  // outside Latin-1: written as "?"

    bool visibleDuringMessage = false;
    bool blockedDuringMessage = false;
    int progressDuringMessage = -1;
    // Runs while the completion message stands. It records whether the window is still shown,
    // whether the commands are blocked, and where the bar stands.
    dialogs_.DuringInformation = [&] {
      visibleDuringMessage = form_->isVisible();
      blockedDuringMessage = CommandsDisabled();
      progressDuringMessage = Control<QProgressBar>("ProgressBar1")->value();
    };
    Click("Button2");

    // The expected file comes from calling Generate directly with the same values, so the
    // comparison covers every byte the window writes.
    TGCodeJob expected = DefaultJob(File("erwartet.gcode"));
    expected.LaserOffText = "M5 ?";
    expected.Picture = quarterTurns == 0 ? picture : RotateBy90(picture);
    expected.Width = expected.Picture->Width();
    expected.Height = expected.Picture->Height();
    // 11811 pixels per metre is 300 dpi. Both pitches are set to 2.54 / 30, the value the window
    // computes for this resolution in the default unit.
    expected.PitchX = 2.54 / 30;
    expected.PitchY = 2.54 / 30;
    Generate(expected, nullptr, nullptr);

    QCOMPARE(dialogs_.Errors, QStringList());
    QCOMPARE(FirstLines(dialogs_.Informations), QStringList{output + " ausgegeben"});
    QCOMPARE(ReadBytes(output), ReadBytes(File("erwartet.gcode")));
    const char* lastSegment = quarterTurns == 0 ? "G01 X10.68 F3000" : "G01 X10.42 F3000";
    QVERIFY(ReadBytes(output).find(lastSegment) != std::string::npos);  // "." in a German locale
    QVERIFY(visibleDuringMessage);
    QVERIFY(blockedDuringMessage);
    // The bar stands at the last row, the picture's height, while the message shows.
    QCOMPARE(progressDuringMessage, expected.Height);
    QVERIFY(!form_->isVisible());  // the run ends the program
    // Once the run is over, the bar is back at 0 and the loaded picture is released.
    QCOMPARE(Control<QProgressBar>("ProgressBar1")->value(), 0);
    QVERIFY(form_->PictureState().LoadedBitmap.Picture.Empty());
  }

  // The controller keys have no fields; the window reads them at start-up
  // and its program follows them.
  void controllerKeysOfTheParameterFileShapeTheProgram() {
    // Three controller keys are appended to the fixture file. They have no edit fields, so only
    // the file can set them.
    WriteBytes(File("Parameter.ini"), std::string(kParameterFile) +
                                          "Steuerung: grbl\r\nZeilen kuerzen: ja\r\nEilgang ab Luecke: 0,5\r\n");
    StartForm();
    const TBitmap24 picture = AsymmetricPicture(8, 5);
    Load(SavePicture("Platine.bmp", picture, 11811));
    Edit("Edit9")->setText(File("grbl.gcode"));
    Click("Button2");

    // The expected job carries the three key texts unchanged. The window passes them through as
    // read.
    TGCodeJob expected = DefaultJob(File("erwartet.gcode"));
    expected.ControllerText = "grbl";
    expected.TrimText = "ja";
    expected.RapidGapText = "0,5";
    expected.Picture = picture;
    expected.Width = picture.Width();
    expected.Height = picture.Height();
    expected.PitchX = expected.PitchY = 2.54 / 30;
    Generate(expected, nullptr, nullptr);
    QCOMPARE(dialogs_.Errors, QStringList());
    QCOMPARE(ReadBytes(File("grbl.gcode")), ReadBytes(File("erwartet.gcode")));
    // The file must contain the "$H" line followed by "\r\n".
    QVERIFY(ReadBytes(File("grbl.gcode")).find("$H\r\n") != std::string::npos);
  }

  // The caption names a set-up that is not the classic program's.
  void captionNamesTheControllerAndThePathOptions_data() {
    // Each row appends keys to the fixture and gives the expected caption. The plain name and an
    // overrun of 0 add nothing. Any other setting is added after " – ", separated by commas, with
    // distances in mm. A value that cannot be read, such as "viel", is left out.
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("caption");
    QTest::newRow("classic") << "" << "Leiterbahn";
    QTest::newRow("classic named") << "Steuerung: classic\r\nUeberlauf: 0\r\n" << "Leiterbahn";
    QTest::newRow("grbl") << "Steuerung: grbl\r\n" << "Leiterbahn – grbl";
    QTest::newRow("grbl with every path option")
        << "Steuerung: grbl\r\nBeidseitig scannen: ja\r\nZeilen kuerzen: ja\r\nEilgang ab Luecke: 0,5\r\n"
           "Ueberlauf: 1\r\n"
        << "Leiterbahn – grbl, beidseitig, Zeilen gekürzt, Eilgang ab 0,5 mm, Überlauf 1 mm";
    QTest::newRow("classic both ways") << "Beidseitig scannen: ja\r\n" << "Leiterbahn – beidseitig";
    QTest::newRow("a bad value left out") << "Steuerung: marlin\r\nUeberlauf: viel\r\n" << "Leiterbahn – Marlin";
    QTest::newRow("linuxcnc") << "Steuerung: linuxcnc\r\nUeberlauf: 2\r\n" << "Leiterbahn – LinuxCNC, Überlauf 2 mm";
  }
  void captionNamesTheControllerAndThePathOptions() {
    QFETCH(QString, keys);
    QFETCH(QString, caption);
    // keys.toStdString() is UTF-8. These keys are plain ASCII apart from none, so the bytes match
    // what the file reader sees.
    WriteBytes(File("Parameter.ini"), kParameterFile + keys.toStdString());
    StartForm();
    QCOMPARE(dialogs_.Errors, QStringList());
    QCOMPARE(form_->windowTitle(), caption);
  }

  // The message's second line gives the estimate of the program as written,
  // with the machine values of "Parameter.ini" and its controller's timing.
  void messageNamesTheMachineTime_data() {
    // Each row gives the extra keys, the acceleration the estimate should use (0 for none set),
    // and whether the controller's timing counts pauses in seconds and uses the maximum rapid
    // rate.
    QTest::addColumn<QString>("keys");
    QTest::addColumn<double>("acceleration");
    QTest::addColumn<bool>("grbl");
    QTest::newRow("classic") << "Beschleunigung: 200\r\n" << 200.0 << false;
    QTest::newRow("grbl: the pause in seconds") << "Steuerung: grbl\r\n" << 0.0 << true;
  }
  void messageNamesTheMachineTime() {
    QFETCH(QString, keys);
    QFETCH(double, acceleration);
    QFETCH(bool, grbl);
    WriteBytes(File("Parameter.ini"), kParameterFile + keys.toStdString());
    StartForm();
    Load(SavePicture("Platine.bmp", AsymmetricPicture(300, 40), 1181));  // 30 dpi: 254 mm wide
    const QString output = File("aus.gcode");
    Edit("Edit9")->setText(output);
    Click("Button2");
    QCOMPARE(dialogs_.Errors, QStringList());

    // Rebuilds the estimate settings the window should derive from the parameter file. The exact
    // message is then compared against an estimate of the file as written.
    TEstimateSettings settings;
    // One value applies to all three axes, as "Beschleunigung: 200" does.
    if (acceleration > 0) settings.Values.Acceleration = {acceleration, acceleration, acceleration};
    if (grbl) settings.DwellUnit = TDwellUnit::Seconds;
    if (grbl) settings.RapidRate = TRapidRate::MaximumRate;
    // Forced stops are counted separately. The message names their number after the time.
    settings.TimeWithoutForcedStops = false;
    const TProgramEstimate estimate = EstimateGCodeFile(QFile::encodeName(output).toStdString(), settings);
    // For the second row, the estimate must come out above 5 seconds.
    QVERIFY(!grbl || estimate.Time.Seconds > 5);
    QCOMPARE(dialogs_.Informations,
             QStringList{output + " ausgegeben\nMaschinenzeit etwa " + QString::fromStdString(ClockText(estimate.Time.Seconds)) +
                         " (h:mm:ss) mit Beschleunigung und " + QString::number(estimate.Time.ForcedStops) + " Stopps"});
  }

  // A machine value the estimate cannot use, or a program line its replay
  // refuses, costs the estimate only: the program is written, and the line
  // gives the time at the programmed feeds and the reason.
  void machineTimeWithoutAnEstimate_data() {
    // Each row gives the extra keys, the laser-off text, and the reason the message should name.
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("laserOff");
    QTest::addColumn<QString>("reason");
    // A value the estimate cannot use: the program is still written, and the reason quotes the
    // value and the allowed range.
    QTest::newRow("machine value") << "Beschleunigung: schnell\r\n" << "M5"
                                   << "Beschleunigung: \"schnell\" ist ungültig: erlaubt ist eine Zahl größer als 0 "
                                      "und höchstens 1000000 in mm/s², mit Dezimalpunkt, für alle Achsen (500) oder je "
                                      "Achse als X,Y oder X,Y,Z";
    // "€" is written as "?", and the estimate's replay refuses the eighth line of the written
    // program because of it.
    QTest::newRow("program line") << "" << "M5 €" << "Zeile 8: unerwartetes Zeichen \"?\"";
  }
  void machineTimeWithoutAnEstimate() {
    QFETCH(QString, keys);
    QFETCH(QString, laserOff);
    QFETCH(QString, reason);
    WriteBytes(File("Parameter.ini"), kParameterFile + keys.toStdString());
    StartForm();
    Load(SavePicture("Platine.bmp", AsymmetricPicture(300, 40), 1181));
    const QString output = File("aus.gcode");
    Edit("Edit9")->setText(output);
    Edit("Edit13")->setText(laserOff);
    Click("Button2");
    QCOMPARE(dialogs_.Errors, QStringList());
    TGCodeJob job = DefaultJob(output);
    // toLatin1 turns characters outside Latin-1 into "?", just as the window writes them. The
    // measured file then matches the one the window produced.
    job.LaserOffText = Edit("Edit13")->text().toLatin1().toStdString();
    // MeasureGCodeFile gives the time at the programmed feeds, which is the time the message names
    // when no estimate is made.
    const TGCodeSummary summary = MeasureGCodeFile(job.OutputFileName, ToolSwitchesOf(job));
    QCOMPARE(dialogs_.Informations,
             QStringList{output + " ausgegeben\nMaschinenzeit " + QString::fromStdString(ClockText(summary.Seconds)) +
                         " (h:mm:ss) bei den programmierten Vorschüben (keine Schätzung: " + reason + ")"});
    QVERIFY(!form_->isVisible());
  }

  void badControllerValueIsShownAndNothingIsWritten() {
    // "grb" is not one of the allowed controller names, which the error lists.
    WriteBytes(File("Parameter.ini"), std::string(kParameterFile) + "Steuerung: grb\r\n");
    StartForm();
    Load(SavePicture("Platine.bmp", AsymmetricPicture(8, 5), 11811));
    Edit("Edit9")->setText(File("aus.gcode"));
    Click("Button2");
    // The refusal comes before any file is opened, so nothing is written and the window stays
    // open.
    QCOMPARE(dialogs_.Errors,
             QStringList{"Steuerung \"grb\" ist nicht erlaubt; erlaubt sind classic, grbl, marlin, linuxcnc."});
    QVERIFY(!QFile::exists(File("aus.gcode")));
    QVERIFY(form_->isVisible());
  }

  void commandWithALineEndIsShownAndNothingIsWritten() {
    StartFormWithParameters();
    Load(SavePicture("Platine.bmp", AsymmetricPicture(8, 5), 11811));
    Edit("Edit9")->setText(File("aus.gcode"));
    // "M5 ;aus" is seven characters, so the carriage return is character 8, which is the position
    // the error names.
    Edit("Edit13")->setText("M5 ;aus\rM3 S255");
    Click("Button2");
    QCOMPARE(dialogs_.Errors, QStringList{"Laser-aus Kommando enthält an Stelle 8 das Steuerzeichen 0x0D, an dem die "
                                          "Steuerung die Zeile beendet oder abbricht; ein Kommando muss eine Zeile "
                                          "bleiben."});
    QVERIFY(!QFile::exists(File("aus.gcode")));
    QVERIFY(form_->isVisible());
  }

  void runThatCannotWriteLeavesTheWindowOpen() {
    StartFormWithParameters();
    Load(SavePicture("Platine.bmp", AsymmetricPicture(8, 5), 11811));
    // The folder "fehlt" does not exist, so the output cannot be created.
    Edit("Edit9")->setText(File("fehlt/aus.gcode"));
    Click("Button2");
    // The error shows in place of the completion message, and the window stays usable.
    QCOMPARE(dialogs_.Errors, QStringList{"Invalid filename."});
    QCOMPARE(dialogs_.Informations, QStringList());
    QVERIFY(form_->isVisible());
    QVERIFY(CommandsEnabled());
    // The picture is still loaded: a second run to a good name works.
    Edit("Edit9")->setText(File("aus.gcode"));
    Click("Button2");
    QCOMPARE(FirstLines(dialogs_.Informations), QStringList{File("aus.gcode") + " ausgegeben"});
    QVERIFY(!form_->isVisible());
  }

  // The same file under another spelling or through a link is refused
  // before anything is opened for writing.
  void outputThatIsThePictureIsRefused_data() {
    // Four ways to name the loaded picture: its name, a path through a folder and back, a symbolic
    // link, and a hard link.
    QTest::addColumn<QString>("output");
    QTest::newRow("same name") << "Platine.bmp";
    QTest::newRow("another spelling") << "./Ordner/../Platine.bmp";
    QTest::newRow("symbolic link") << "Verweis.bmp";
    QTest::newRow("hard link") << "Zweitname.bmp";
  }
  void outputThatIsThePictureIsRefused() {
    QFETCH(QString, output);
    // "Ordner" must exist for "./Ordner/../Platine.bmp" to resolve to the picture.
    QVERIFY(QDir().mkdir(File("Ordner")));
    StartFormWithParameters();
    const QString path = SavePicture("Platine.bmp", AsymmetricPicture(8, 5), 11811);
    // A relative link target resolves beside the link, inside the temporary folder.
    QVERIFY(QFile::link("Platine.bmp", File("Verweis.bmp")));
    // POSIX link gives the picture a second name for the same file.
    QVERIFY(::link(QFile::encodeName(path).constData(), QFile::encodeName(File("Zweitname.bmp")).constData()) == 0);
    const std::string bytes = ReadBytes(path);
    Load(path);
    // A relative output resolves against the working folder, which is the temporary folder.
    Edit("Edit9")->setText(output);
    Click("Button2");
    QCOMPARE(dialogs_.Errors, QStringList{"Die G-Code-Ausgabedatei " + output + " ist das geladene Bild " + path +
                                          " und würde es überschreiben. Bitte eine andere Ausgabedatei angeben."});
    // The picture's bytes are unchanged, because the refusal comes before anything is opened for
    // writing.
    QCOMPARE(ReadBytes(path), bytes);
    QCOMPARE(dialogs_.Informations, QStringList());
    QVERIFY(form_->isVisible());
    QVERIFY(CommandsEnabled());
    // Another file beside it is written as usual.
    Edit("Edit9")->setText("Platine.gcode");
    Click("Button2");
    QCOMPARE(FirstLines(dialogs_.Informations), QStringList{"Platine.gcode ausgegeben"});
    QCOMPARE(ReadBytes(path), bytes);
  }

  // ---- Faults at the file system and odd values --------------------------------------

  void runOnAFullDiskThenToAGoodPath() {
    // /dev/full accepts the open but fails every write with ENOSPC. Without it, the test is
    // skipped.
    if (!QFile::exists("/dev/full")) QSKIP("no /dev/full");
    StartFormWithParameters();
    Load(SavePicture("Platine.bmp", AsymmetricPicture(300, 40), 11811));
    Edit("Edit9")->setText("/dev/full");
    Click("Button2");
    // The failed write appears as "I/O error 112." and no message follows.
    QCOMPARE(dialogs_.Errors, QStringList{"I/O error 112."});
    QCOMPARE(dialogs_.Informations, QStringList());
    QVERIFY(form_->isVisible());
    QVERIFY(CommandsEnabled());
    Edit("Edit9")->setText(File("gut.gcode"));
    Click("Button2");
    QCOMPARE(FirstLines(dialogs_.Informations), QStringList{File("gut.gcode") + " ausgegeben"});
    // The second run's file is complete: its closing line is present.
    QVERIFY(ReadBytes(File("gut.gcode")).find("M18 ;Schrittmotoren aus") != std::string::npos);
  }

  // A disk that fills part-way through the run: the last program stays as it
  // was and no temporary file is left beside it.
  void aRunThatFailsPartWayLeavesTheLastProgram() {
    StartFormWithParameters();
    Load(SavePicture("Platine.bmp", AsymmetricPicture(300, 40), 11811));
    const QString output = File("aus.gcode");
    const std::string last = "das letzte Programm\r\n";
    // An older program already stands under the output name, and the failed run must leave it
    // untouched.
    WriteBytes(output, last);
    Edit("Edit9")->setText(output);
    {
      // Injects ENOSPC into write calls while it is in scope. The block ends the injection before
      // any assertion reads files.
      TFailingFileCalls fullDisk(TFileCall::Write, ENOSPC, 1000);
      Click("Button2");
    }
    QCOMPARE(dialogs_.Errors, QStringList{"I/O error 112."});
    QCOMPARE(dialogs_.Informations, QStringList());
    QCOMPARE(ReadBytes(output), last);
    QStringList files = QDir(folder_->path()).entryList(QDir::Files | QDir::Hidden);
    files.sort();
    // Only the three files that were there before remain, so no temporary file is left.
    QCOMPARE(files, (QStringList{"Parameter.ini", "Platine.bmp", "aus.gcode"}));
    QVERIFY(form_->isVisible());
  }

  // The message tells of the program only once it stands under its name
  // with all its bytes: the last program replaced, no temporary file left.
  void completionMessageShowsOnceTheProgramIsComplete() {
    StartFormWithParameters();
    Load(SavePicture("Platine.bmp", AsymmetricPicture(300, 40), 11811));
    const QString output = File("aus.gcode");
    // An earlier program under the same name shows whether it was replaced by the time the message
    // appears.
    WriteBytes(output, "das letzte Programm\r\n");
    Edit("Edit9")->setText(output);
    std::string bytesDuringMessage;
    QStringList filesDuringMessage;
    // Runs while the message stands. It captures the file's bytes and the folder's contents at
    // that moment.
    dialogs_.DuringInformation = [&] {
      bytesDuringMessage = ReadBytes(output);
      filesDuringMessage = FolderFiles();
    };
    Click("Button2");
    QCOMPARE(dialogs_.Errors, QStringList());
    QCOMPARE(dialogs_.Informations.size(), 1);
    // The program is already complete under its name, down to its last line.
    QVERIFY(bytesDuringMessage.ends_with("M18 ;Schrittmotoren aus\r\n"));
    QCOMPARE(bytesDuringMessage, ReadBytes(output));
    // No temporary file sits beside it while the message shows.
    QCOMPARE(filesDuringMessage, (QStringList{"Parameter.ini", "Platine.bmp", "aus.gcode"}));
    QVERIFY(!form_->isVisible());
  }

  // A program that cannot be closed or take its name is no program: the
  // error shows in place of the message, and the last program stays.
  void programThatCannotTakeItsNameShowsTheError_data() {
    // Each row names the file call to fail, the system error it fails with, and the text the
    // window should show.
    QTest::addColumn<int>("call");
    QTest::addColumn<int>("systemError");
    QTest::addColumn<QString>("error");
    // A refused rename shows as "File access denied."
    QTest::newRow("rename refused") << int(TFileCall::Rename) << EACCES << "File access denied.";
    // A failed close with ENOSPC shows as "I/O error 112.", the same text a failed write gives.
    QTest::newRow("close fails") << int(TFileCall::Close) << ENOSPC << "I/O error 112.";
  }
  void programThatCannotTakeItsNameShowsTheError() {
    QFETCH(int, call);
    QFETCH(int, systemError);
    QFETCH(QString, error);
    StartFormWithParameters();
    Load(SavePicture("Platine.bmp", AsymmetricPicture(300, 40), 11811));
    const QString output = File("aus.gcode");
    const std::string last = "das letzte Programm\r\n";
    WriteBytes(output, last);
    Edit("Edit9")->setText(output);
    {
      // Injects the row's failure while the run is in progress, and only then.
      TFailingFileCalls failing(static_cast<TFileCall>(call), systemError);
      Click("Button2");
    }
    QCOMPARE(dialogs_.Errors, QStringList{error});
    QCOMPARE(dialogs_.Informations, QStringList());
    // The older program stays as it was, with no temporary file left beside it, and the commands
    // are usable again.
    QCOMPARE(ReadBytes(output), last);
    QCOMPARE(FolderFiles(), (QStringList{"Parameter.ini", "Platine.bmp", "aus.gcode"}));
    QVERIFY(form_->isVisible());
    QVERIFY(CommandsEnabled());
  }

  void outOfMemoryReadsAsInTheConverter() {
    StartFormWithParameters();
    Load(SavePicture("Platine.bmp", AsymmetricPicture(8, 5), 11811));
    // Every pixel allocation now returns nullptr, so the quarter turn cannot get its new bitmap.
    SetPixelMemory({[](std::size_t) -> void* { return nullptr; }, [](void* pixels, std::size_t) { std::free(pixels); }});
    Click("Button7");
    // Restores an allocator that works before the assertions, so the window and later tests can
    // allocate pixels again.
    SetPixelMemory({[](std::size_t bytes) { return std::calloc(bytes, 1); },
                    [](void* pixels, std::size_t) { std::free(pixels); }});
    QCOMPARE(dialogs_.Errors, QStringList{"Nicht genügend Arbeitsspeicher."});
  }

  void outputNamesTooLongForTheSystem_data() {
    QTest::addColumn<QString>("name");
    // A single file name of 306 characters, longer than Linux allows for one name (255 bytes).
    QTest::newRow("300 characters") << QString(300, u'a') + ".gcode";
    // Each step adds 201 characters. The loop stops at 25 steps, 5025 characters, which is longer
    // than Linux allows for a whole path (4096 bytes).
    QString deep;
    while (deep.size() < 5000) deep += QString(200, u'b') + "/";
    QTest::newRow("5000 characters") << deep + "aus.gcode";
  }
  void outputNamesTooLongForTheSystem() {
    QFETCH(QString, name);
    StartFormWithParameters();
    Load(SavePicture("Platine.bmp", AsymmetricPicture(8, 5), 11811));
    Edit("Edit9")->setText(File(name));
    Click("Button2");
    // Both lengths end in the same error, and the window stays usable.
    QCOMPARE(dialogs_.Errors, QStringList{"Invalid filename."});
    QVERIFY(form_->isVisible());
    QVERIFY(CommandsEnabled());
  }

  void pictureGoneOrAFolderWhenLoading() {
    StartFormWithParameters();
    const QString path = SavePicture("Platine.bmp", AsymmetricPicture(8, 5), 11811);
    // Replaces any pending answers, so this click loads the path just saved.
    dialogs_.Answers = {path};
    Click("Button3");
    QCOMPARE(dialogs_.Errors, QStringList());
    // The file is deleted after it was chosen, so reloading it fails with "not found".
    QVERIFY(QFile::remove(path));  // deleted after it was chosen
    Click("Button1");
    QCOMPARE(dialogs_.Errors.size(), 1);
    QCOMPARE(dialogs_.Errors[0], "Datei " + path + " kann nicht geöffnet werden. Das System kann die angegebene Datei nicht finden.");
    // A folder now stands under the same name, which gives a second and different error.
    QVERIFY(QDir().mkdir(path));  // a folder in its place
    Click("Button1");
    QCOMPARE(dialogs_.Errors.size(), 2);
    QCOMPARE(dialogs_.Errors[1], "Datei " + path + " kann nicht geöffnet werden. Der Name bezeichnet einen Ordner, keine Datei.");
    // Both failures leave the displays of the first load. The run is still refused, because the
    // last load failed.
    QCOMPARE(Edit("Edit1")->text(), QString("8"));  // the displays keep the last good load
    QVERIFY(CommandsEnabled());
    Click("Button2");
    QCOMPARE(dialogs_.Errors.back(), LastLoadFailedError(path));
  }

  void parameterFileThatCannotBeRead_data() {
    // Each row names how "Parameter.ini" is made unreadable, and the error expected at start-up.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("error");
    QTest::newRow("a folder") << "folder" << "File access denied.";
    // Reading the start of this process's own memory fails with EIO, root or not.
    QTest::newRow("unreadable") << "unreadable" << "I/O error 5.";
  }
  void parameterFileThatCannotBeRead() {
    QFETCH(QString, kind);
    QFETCH(QString, error);
    if (kind == "folder") {
      // A folder where the file should be is refused as "File access denied."
      QVERIFY(QDir().mkdir(File("Parameter.ini")));
    } else {
      if (!QFile::exists("/proc/self/mem")) QSKIP("no /proc/self/mem");
      // A symbolic link named "Parameter.ini" points at /proc/self/mem.
      QVERIFY(QFile::link("/proc/self/mem", File("Parameter.ini")));
    }
    StartForm();
    // Exactly one error is shown, and the machine fields stay empty.
    QCOMPARE(dialogs_.Errors, QStringList{error});
    for (const char* name : kMachineFields) QCOMPARE(Edit(name)->text(), QString());
    QCOMPARE(Control<TRadioGroup>("RadioGroup1")->ItemIndex(), -1);  // the rest of the start-up is skipped
    QVERIFY(form_->isVisible());
  }

  // A pipe would hold the start-up at its opening, before the window is
  // shown: it is refused as a folder is, and the window works on.
  void parameterFileThatIsAPipeIsRefusedAndTheWindowOpens() {
    // mkfifo with mode 0600 creates a named pipe. Opening it for reading would wait for a writer,
    // which is why start-up must refuse it before opening.
    QVERIFY(::mkfifo(QFile::encodeName(File("Parameter.ini")).constData(), 0600) == 0);
    StartForm();
    // The pipe is refused with the same text a folder gets.
    QCOMPARE(dialogs_.Errors, QStringList{"File access denied."});
    for (const char* name : kMachineFields) QCOMPARE(Edit(name)->text(), QString());
    QCOMPARE(Control<TRadioGroup>("RadioGroup1")->ItemIndex(), -1);
    QVERIFY(form_->isVisible());
    // Later loads work as usual and add no further error.
    Load(SavePicture("Platine.bmp", AsymmetricPicture(8, 5), 11811));
    QCOMPARE(dialogs_.Errors.size(), 1);
    QCOMPARE(Edit("Edit1")->text(), QString("8"));
    QVERIFY(CommandsEnabled());
  }

  void longAndOddTextsAreWrittenByTheRules() {
    StartFormWithParameters();
    const TBitmap24 picture = AsymmetricPicture(8, 5);
    Load(SavePicture("Platine.bmp", picture, 11811));
    // A laser-on command of 10004 characters, written in full.
    const QString longCommand = "M3 S" + QString(10000, u'9');
    Edit("Edit12")->setText(longCommand);
    // A control character, a tab, letters with accents, and two characters outside Latin-1.
    Edit("Edit13")->setText(QString::fromUtf8("M5 \x01\t;Ünïcödé ☃ 中"));
    Edit("Edit10")->setText("99999999999");  // beyond 32 bits: wraps
    // Empty and extreme values are passed through as text. The expected job gets the same texts,
    // and Generate decides what they write.
    Edit("Edit11")->setText("");
    Edit("Edit15")->setText("-2147483648");
    Edit("Edit8")->setText("0x80 mm");
    Edit("Edit19")->setText("");
    Click("Button2");
    QCOMPARE(dialogs_.Errors, QStringList());

    TGCodeJob expected = DefaultJob(File("erwartet.gcode"));
    expected.LaserOnText = longCommand.toStdString();
    // The Latin-1 letters become single bytes. The snowman and the CJK character, which Latin-1
    // lacks, become "?".
    expected.LaserOffText = "M5 \x01\t;\xDC" "n\xEF" "c\xF6" "d\xE9 ? ?";
    expected.LaserSpeedText = "99999999999";
    expected.RapidSpeedText = "";
    expected.OffsetXText = "-2147483648";
    expected.ThresholdText = "0x80 mm";
    expected.MaxAccelerationText = "";
    expected.Picture = picture;
    expected.Width = picture.Width();
    expected.Height = picture.Height();
    expected.PitchX = expected.PitchY = 2.54 / 30;
    Generate(expected, nullptr, nullptr);
    // The window used the default output name, so the program stands in PCB-Demo.gcode.
    const std::string written = ReadBytes(File("PCB-Demo.gcode"));
    QCOMPARE(written, ReadBytes(File("erwartet.gcode")));
    QVERIFY(written.find(" F-69312572\r\n") != std::string::npos);  // 99999999999 wraps to 1215752191, x 60 wraps
    QVERIFY(written.find("G01 X2147483646 Y18 F") != std::string::npos);
  }

  // ---- Commands while a load or a run handles events ------------------------------------

  void commandsAreBlockedDuringALoad() {
    StartFormWithParameters();
    const TBitmap24 picture = AsymmetricPicture(8, 5);
    const QString path = SavePicture("Platine.bmp", picture, 11811);
    bool blocked = false;
    // These run while the load handles pending events.
    QTimer::singleShot(0, form_.get(), [&] {
      blocked = CommandsDisabled();
      Click("Button7");
      Click("Button5");
      SelectUnit(kUnitMm);
    });
    Load(path);
    QVERIFY(blocked);
    QVERIFY(form_->PictureState().Preview == picture);
    // The unit stays at cm, and the preview shows neither a turn nor an inversion.
    QCOMPARE(Control<TRadioGroup>("RadioGroup1")->ItemIndex(), int{kUnitCm});
    QVERIFY(CommandsEnabled());
    // After the load, focus returns to Button1, which started it.
    QCOMPARE(form_->focusWidget(), Control("Button1"));
  }

  void closingDuringARunLetsItFinish() {
    StartFormWithParameters();
    Load(SavePicture("Platine.bmp", AsymmetricPicture(8, 5), 11811));
    Edit("Edit9")->setText(File("aus.gcode"));
    bool visibleDuringMessage = false;
    // Records whether the window is still shown while the completion message stands.
    dialogs_.DuringInformation = [&] { visibleDuringMessage = form_->isVisible(); };
    // close returns false while the run is in progress, so the window does not close then. The run
    // carries on, writes the whole file and shows its message.
    QTimer::singleShot(0, form_.get(), [&] { QVERIFY(!form_->close()); });  // during the first line
    Click("Button2");
    QVERIFY(visibleDuringMessage);
    QCOMPARE(dialogs_.Informations.size(), 1);
    // The file ends with its closing line.
    QVERIFY(ReadBytes(File("aus.gcode")).ends_with("M18 ;Schrittmotoren aus\r\n"));
    QVERIFY(!form_->isVisible());
  }

  void closingDuringALoadClosesAfterIt() {
    StartFormWithParameters();
    // The close requested during the load takes effect only after the load has filled in the
    // displays.
    QTimer::singleShot(0, form_.get(), [&] { form_->close(); });
    Load(SavePicture("Platine.bmp", AsymmetricPicture(8, 5), 11811));
    QCOMPARE(Edit("Edit1")->text(), QString("8"));
    QVERIFY(!form_->isVisible());
  }

  void closeButtonClosesTheWindow() {
    StartFormWithParameters();
    // Button4 closes the window without a run.
    Click("Button4");
    QVERIFY(!form_->isVisible());
  }

  // ---- Pictures of our own -----------------------------------------------------------

  void cornerMarkAndIcon() {
    // The corner mark is 126 × 129 with transparency. Red lines run along the points checked here,
    // and the listed neighbours beside them are fully transparent.
    const QImage mark = DrawCornerMark();
    QCOMPARE(mark.size(), QSize(126, 129));
    QCOMPARE(mark.pixel(6, 7), kCornerMarkRed);
    QCOMPARE(mark.pixel(125, 14), kCornerMarkRed);
    QCOMPARE(mark.pixel(13, 128), kCornerMarkRed);
    for (QPoint clear : {QPoint(5, 7), QPoint(6, 6), QPoint(14, 15), QPoint(125, 15), QPoint(14, 128)})
      QCOMPARE(qAlpha(mark.pixel(clear)), 0);

    // The icon uses only white and blue, with more than 500 blue pixels.
    const QImage icon = DrawProgramIcon();
    QCOMPARE(icon.size(), QSize(100, 95));
    int blue = 0;
    for (int y = 0; y < icon.height(); ++y)
      for (int x = 0; x < icon.width(); ++x) {
        const QRgb pixel = icon.pixel(x, y);
        QVERIFY(pixel == qRgb(255, 255, 255) || pixel == qRgb(0, 0, 255));
        if (pixel == qRgb(0, 0, 255)) ++blue;
      }
    QVERIFY(blue > 500);
    QCOMPARE(icon.pixel(90, 47), qRgb(0, 0, 255));  // the long ray reaches far to the right
  }
};

// QTEST_MAIN creates the QApplication the window needs and runs every private slot of the class in
// declaration order, with init and cleanup around each test.
QTEST_MAIN(TWindowTest)
#include "window_test.moc"
