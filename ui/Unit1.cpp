#include "Unit1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QPalette>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <memory>
#include <utility>

#include "drawn_pictures.h"
#include "io/file_identity.h"
#include "picture/flip_rotate.h"
#include "job/job_builder.h"
#include "picture/invert_bitmap.h"
#include "raster/gcode_generator.h"
#include "job/output_name.h"
#include "job/parameter_file.h"
#include "io/text_file.h"
#include "machine_time.h"
#include "raster/program_output.h"
#include "io/user_texts.h"
#include "window_placement.h"
#include "window_title.h"

using namespace leiterbahn;

namespace {

constexpr QSize kClientSize(882, 637);
constexpr QPoint kDesignedPosition(412, 401);
constexpr QSize kPreviewArea(609, 377);
const QColor kBackground(214, 214, 171);

const char* const kDefaultPicture = "PCB-Demo.bmp";
const char* const kDefaultProgram = "PCB-Demo.gcode";
// One filter entry described as "BMP Files (*.bmp)" that lists .bmp and
// .BMP files alike (file names are case-sensitive here).
const char* const kBmpFilter = "BMP Files (*.bmp) (*.[bB][mM][pP])";
constexpr unsigned long kFlashMilliseconds = 100;

// Refusals of "G-Code speichern"; %1 and %2 are file names.
const char* const kLastLoadFailedMessage =
    "Das letzte Laden von %1 ist fehlgeschlagen. Bitte das Bild erneut laden, bevor G-Code gespeichert wird";
const char* const kOutputIsPictureMessage =
    "Die G-Code-Ausgabedatei %1 ist das geladene Bild %2 und würde es überschreiben. "
    "Bitte eine andere Ausgabedatei angeben";

QFont WindowFont(int pixelSize, bool bold) {
  QFont font;
  font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                    QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("DejaVu Sans")});
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  return font;
}

const QFont& NormalFont() {
  static const QFont font = WindowFont(11, false);
  return font;
}
const QFont& BoldFont() {
  static const QFont font = WindowFont(11, true);
  return font;
}
const QFont& HeadingFont() {
  static const QFont font = WindowFont(13, false);
  return font;
}
const QFont& BoldHeadingFont() {
  static const QFont font = WindowFont(13, true);
  return font;
}

// A text as the single-byte characters the core works with; a character
// outside Latin-1 becomes "?".
std::string Latin1Bytes(const QLineEdit* edit) { return edit->text().toLatin1().toStdString(); }

// The output name of a chosen picture, worked out on the file system's bytes.
QString OutputNameBeside(const QString& pictureName) {
  return QFile::decodeName(QByteArray::fromStdString(OutputNameFor(QFile::encodeName(pictureName).toStdString())));
}

// The display texts of a load with the user's decimal separator. A separator
// that is not one Latin-1 character is put in after the formatting.
struct TShownLoad {
  QString Width, Height, Dpi, WidthMm, HeightMm, PitchY;
};

TShownLoad LocalLoadDisplay(const TPictureState& state) {
  const QString separator = QLocale().decimalPoint();
  const bool single = separator.size() == 1 && separator.front().unicode() < 0x100;
  const char separatorByte = single ? static_cast<char>(static_cast<unsigned char>(separator.front().unicode())) : '.';
  const TLoadDisplay display = MakeLoadDisplay(state, separatorByte);
  auto shown = [&](const std::string& text) {
    QString result = QString::fromLatin1(text);
    if (!single) result.replace(u'.', separator);
    return result;
  };
  return {shown(display.Width),   shown(display.Height),   shown(display.Dpi),
          shown(display.WidthMm), shown(display.HeightMm), shown(display.PitchY)};
}

}  // namespace

// Marks a command that may handle pending events (a load, a run): while one
// is running the other commands are blocked, and a close of the window waits
// until the outermost one has ended.
class TForm1::TCommandScope {
 public:
  explicit TCommandScope(TForm1& form) : form_(form) {
    if (form_.commandDepth_++ > 0) return;
    focus_ = form_.focusWidget();
    form_.UpdateCommandStates();
  }
  ~TCommandScope() {
    if (--form_.commandDepth_ > 0) return;
    form_.UpdateCommandStates();
    if (focus_ != nullptr) focus_->setFocus();
    if (form_.closeRequested_) form_.close();
  }
  TCommandScope(const TCommandScope&) = delete;
  TCommandScope& operator=(const TCommandScope&) = delete;

 private:
  TForm1& form_;
  QPointer<QWidget> focus_;  // disabling a button moves the focus away; it comes back afterwards
};

// Runs a command; an error that escapes it is shown and ends it, and the
// window stays usable.
template <typename Command>
void TForm1::Guarded(Command command) {
  try {
    command();
  } catch (const std::exception& error) {
    ShowError(error);
  }
}

TForm1::TForm1(TDialogs& dialogs, QWidget* parent) : QWidget(parent), dialogs_(dialogs) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QString::fromLatin1(kProgramTitle));
  setWindowIcon(QIcon(QPixmap::fromImage(DrawProgramIcon())));
  setFixedSize(kClientSize);
  PlaceOnScreen(screen()->availableGeometry());
  QPalette background = palette();
  background.setColor(QPalette::Window, kBackground);
  setPalette(background);
  setAutoFillBackground(true);
  setFont(NormalFont());

  CreateControls();
  SetTabOrder();
  UpdateCommandStates();
  Button1->setFocus();
  FormCreate();
}

// The designed place where the window fits into the available area, moved
// inside it otherwise. The frame counts where the platform already knows it
// (before the first show it mostly does not).
void TForm1::PlaceOnScreen(const QRect& available) {
  const QRect frame = frameGeometry();
  const QRect client = geometry();
  const QMargins frameMargins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                              frame.bottom() - client.bottom());
  setGeometry(PlaceInside(QRect(kDesignedPosition, kClientSize), frameMargins, available));
}

// ---- Building the window ---------------------------------------------------

void TForm1::CreateControls() {
  CreatePreviewArea();
  CreatePictureDataFields();
  CreateMachineFields();
  CreateJobControls();

  connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
  connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
  connect(Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
  connect(Button5, &QPushButton::clicked, this, &TForm1::Button5Click);
  connect(Button6, &QPushButton::clicked, this, &TForm1::Button6Click);
  connect(Button7, &QPushButton::clicked, this, &TForm1::Button7Click);
  connect(RadioGroup1, &TRadioGroup::Changed, this, &TForm1::RadioGroup1Click);
}

void TForm1::CreatePreviewArea() {
  // Created bottom to top: the frame, the preview, the corner mark over it.
  Bevel1 = new QFrame(this);
  Bevel1->setObjectName(QStringLiteral("Bevel1"));
  Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
  Bevel1->setGeometry(24, 29, 625, 396);
  Bevel1->setAttribute(Qt::WA_TransparentForMouseEvents);

  Image1 = new TPictureView(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setGeometry(QRect(QPoint(32, 40), kPreviewArea));

  Image2 = new TPictureView(this);
  Image2->setObjectName(QStringLiteral("Image2"));
  Image2->setGeometry(24, 30, 81, 90);
  Image2->SetPicture(DrawCornerMark());

  AddLabel("Label21", 24, 8, QStringLiteral("Vorschau"), HeadingFont());
  Button5 = AddButton("Button5", 120, 8, 147, 17, QStringLiteral("Invertiere BMP"));
  Button6 = AddButton("Button6", 280, 8, 137, 17, QStringLiteral("Spiegele BMP"));
  Button7 = AddButton("Button7", 432, 8, 145, 17, QStringLiteral("Drehe BMP"));
}

void TForm1::CreatePictureDataFields() {
  AddLabel("Label20", 678, 22, QStringLiteral("Daten aus geladenem Bild"), BoldHeadingFont());
  AddLabel("Label1", 679, 44, QStringLiteral("Pixelzahl Breite"), NormalFont());
  Edit1 = AddEdit("Edit1", 679, 58, 137, true);
  AddLabel("Label2", 680, 83, QStringLiteral("Pixelzahl Höhe"), NormalFont());
  Edit2 = AddEdit("Edit2", 679, 95, 137, true);
  AddLabel("Label3", 679, 120, QStringLiteral("DPI"), NormalFont());
  Edit4 = AddEdit("Edit4", 679, 132, 137, true);
  AddLabel("Label4", 678, 157, QStringLiteral("Breite in mm"), NormalFont());
  Edit5 = AddEdit("Edit5", 678, 168, 139, true);
  AddLabel("Label5", 679, 194, QStringLiteral("Höhe in mm"), NormalFont());
  Edit6 = AddEdit("Edit6", 678, 206, 139, true);
  AddLabel("Label6", 680, 233, QStringLiteral("Y-Zeilenabstand in mm"), NormalFont());
  Edit7 = AddEdit("Edit7", 679, 245, 137, true);
}

void TForm1::CreateMachineFields() {
  AddLabel("Label19", 678, 286, QStringLiteral("Daten aus Parameter.ini"), BoldHeadingFont());
  AddLabel("Label18", 680, 306, QStringLiteral("Geschwindigkeiten  (mm/s)"), NormalFont());
  AddLabel("Label9", 680, 319, QStringLiteral("Laser"), BoldFont());
  AddLabel("Label10", 729, 319, QStringLiteral("Eilgang"), BoldFont());
  AddLabel("Label22", 795, 319, QStringLiteral("Z"), BoldFont());
  Edit10 = AddEdit("Edit10", 678, 332, 44);
  Edit11 = AddEdit("Edit11", 730, 332, 38);
  Edit17 = AddEdit("Edit17", 779, 332, 41);
  AddLabel("Label7", 679, 364, QStringLiteral("RGB-Schaltschwelle"), NormalFont());
  Edit8 = AddEdit("Edit8", 679, 377, 137);
  AddLabel("Label23", 678, 404, QStringLiteral("Max Acceleration "), NormalFont());
  Edit19 = AddEdit("Edit19", 679, 419, 139);
  AddLabel("Label24", 680, 448, QStringLiteral("Default Acceleration "), NormalFont());
  Edit18 = AddEdit("Edit18", 680, 462, 137);
  AddLabel("Label11", 679, 492, QStringLiteral("Laser ein"), NormalFont());
  AddLabel("Label12", 751, 492, QStringLiteral("Laser aus"), NormalFont());
  Edit12 = AddEdit("Edit12", 678, 504, 57);
  Edit13 = AddEdit("Edit13", 751, 504, 65);
  AddLabel("Label13", 685, 532, QStringLiteral("Offset nach Homing (mm)"), NormalFont());
  AddLabel("Label14", 692, 549, QStringLiteral("X"), BoldFont());
  AddLabel("Label15", 741, 548, QStringLiteral("Y"), BoldFont());
  AddLabel("Label17", 792, 549, QStringLiteral("Z"), BoldFont());
  Edit15 = AddEdit("Edit15", 678, 562, 41);
  Edit16 = AddEdit("Edit16", 730, 562, 36);
  Edit14 = AddEdit("Edit14", 778, 562, 40);
}

void TForm1::CreateJobControls() {
  Edit3 = AddEdit("Edit3", 24, 445, 289);
  Button3 = AddButton("Button3", 319, 445, 104, 21, QStringLiteral("BMP-Datei wählen"));
  Edit9 = AddEdit("Edit9", 24, 475, 289);
  AddLabel("Label8", 319, 480, QStringLiteral("G-Code Ausgabedatei"), NormalFont());

  RadioGroup2 = new TRadioGroup(QStringLiteral("Unterscheidung Kupfer/Freifläche"),
                                {QStringLiteral("Ausgabe als Z-Vorschub"), QStringLiteral("Ausgabe als M3 / M5 LaserIO")},
                                this);
  RadioGroup2->setObjectName(QStringLiteral("RadioGroup2"));
  RadioGroup2->setGeometry(452, 431, 197, 54);
  RadioGroup1 = new TRadioGroup(QStringLiteral("Maßeinheit-BMP"), {QStringLiteral("mm"), QStringLiteral("cm")}, this);
  RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
  RadioGroup1->setGeometry(452, 491, 197, 48);

  CheckBox1 = AddCheckBox("CheckBox1", 460, 545, 197, QStringLiteral("Umriss in G-Code senden"));
  CheckBox2 = AddCheckBox("CheckBox2", 460, 564, 133, QStringLiteral("Nach Umriss 5s Pause?"));
  CheckBox3 = AddCheckBox("CheckBox3", 460, 583, 185, QStringLiteral("G28 Homing vor Start"));

  Button1 = AddButton("Button1", 24, 535, 98, 31, QStringLiteral("BMP Laden"));
  Button2 = AddButton("Button2", 128, 536, 105, 30, QStringLiteral("G-Code speichern"));
  Button4 = AddButton("Button4", 239, 537, 140, 28, QStringLiteral("Programm beenden"));
  Button4->setFont(BoldFont());

  AddLabel("Label16", 24, 592, QStringLiteral("G-Code Verarbeitungsfortschritt"), NormalFont());
  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->setGeometry(24, 606, 796, 20);
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  ProgressBar1->setTextVisible(false);
}

QLabel* TForm1::AddLabel(const char* name, int left, int top, const QString& text, const QFont& font) {
  auto* label = new QLabel(text, this);
  label->setObjectName(QString::fromLatin1(name));
  label->setFont(font);
  label->move(left, top);
  label->adjustSize();  // labels size themselves to their text
  return label;
}

// Each edit field shows its own name until start-up changes it.
QLineEdit* TForm1::AddEdit(const char* name, int left, int top, int width, bool readOnly) {
  auto* edit = new QLineEdit(QString::fromLatin1(name), this);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setGeometry(left, top, width, 21);
  edit->setReadOnly(readOnly);
  return edit;
}

QPushButton* TForm1::AddButton(const char* name, int left, int top, int width, int height, const QString& text) {
  auto* button = new QPushButton(text, this);
  button->setObjectName(QString::fromLatin1(name));
  button->setGeometry(left, top, width, height);
  button->setAutoDefault(false);
  return button;
}

QCheckBox* TForm1::AddCheckBox(const char* name, int left, int top, int width, const QString& text) {
  auto* box = new QCheckBox(text, this);
  box->setObjectName(QString::fromLatin1(name));
  box->setGeometry(left, top, width, 17);
  return box;
}

// The tab order of the design, numbers 0 to 31; a radio group takes its
// place with its items.
void TForm1::SetTabOrder() {
  const QList<QWidget*> order = {
      Button1, Edit1, Edit2, Button2, Edit3, Button3, Button4, Edit4,             // 0 ... 7
      Edit5, Edit6, Edit8, RadioGroup1, Edit7, Edit9, RadioGroup2, Edit10,        // 8 ... 15
      Edit11, ProgressBar1, Edit12, Edit13, CheckBox1, CheckBox3, Edit14, Edit15, // 16 ... 23
      Edit16, Edit17, CheckBox2, Edit18, Edit19, Button5, Button6, Button7,       // 24 ... 31
  };
  QList<QWidget*> chain;
  for (QWidget* widget : order) {
    if (auto* group = qobject_cast<TRadioGroup*>(widget)) {
      for (QRadioButton* item : group->Items()) chain.append(item);
    } else {
      chain.append(widget);
    }
  }
  for (qsizetype index = 1; index < chain.size(); ++index) QWidget::setTabOrder(chain[index - 1], chain[index]);
}

// ---- Start-up ----------------------------------------------------------------

void TForm1::FormCreate() {
  Guarded([this] {
    ReadMachineFields();  // on failure the rest of the start-up is skipped
    setWindowTitle(WindowTitle(machineValues_));
    SetStartValues();
  });
}

// The file's values are bytes; decoded as Latin-1 they go back out unchanged.
// Values without a field of their own are kept as read and go into every job.
void TForm1::ReadMachineFields() {
  auto show = [this] {
    for (const TParameterKey& key : kParameterKeys) {
      if (QLineEdit* edit = MachineField(key)) {
        const std::string& text = machineValues_.*key.Field;
        edit->setText(QString::fromLatin1(text.c_str(), static_cast<qsizetype>(text.size())));
      }
    }
  };
  try {
    ReadParameterFile(machineValues_, kParameterFileName, TParameterFileKinds::RegularFileOnly);
  } catch (...) {
    show();  // empty, or what was read before a read error
    throw;
  }
  show();
}

QLineEdit* TForm1::MachineField(const TParameterKey& key) const {
  if (key.WindowField == nullptr) return nullptr;
  return findChild<QLineEdit*>(QString::fromLatin1(key.WindowField), Qt::FindDirectChildrenOnly);
}

void TForm1::SetStartValues() {
  BitmapLoaded = false;
  Initializing = true;  // selecting from code runs RadioGroup1Click, which must not load
  RadioGroup1->SetItemIndex(kUnitCm);
  RadioGroup2->SetItemIndex(kToolModeLaser);
  Initializing = false;
  ProgressBar1->setRange(0, 1000);
  CheckBox1->setChecked(true);
  CheckBox2->setChecked(true);
  CheckBox3->setChecked(true);
  Edit1->clear();
  Edit2->clear();
  Edit3->setText(QString::fromLatin1(kDefaultPicture));
  Edit4->clear();
  Edit5->clear();
  Edit6->clear();
  Edit7->clear();
  Edit9->setText(QString::fromLatin1(kDefaultProgram));
}

// ---- Loading -----------------------------------------------------------------

void TForm1::Button1Click() {
  TCommandScope scope(*this);
  BitmapLoaded = true;  // before anything can fail: a later unit change reloads
  loadCompleted_ = false;
  lastLoadName_ = Edit3->text();
  Guarded([this] { LoadPictureFromEdit3(); });
}

void TForm1::LoadPictureFromEdit3() {
  try {
    LoadPicture(QFile::encodeName(lastLoadName_).toStdString(), RadioGroup1->ItemIndex(), picture_);
  } catch (...) {
    // A file that was read but has no size (0 bytes) still replaces the
    // preview before its pitches fail.
    if (picture_.PictureRead) ShowReadPicture();
    throw;
  }
  ShowReadPicture();
  ShowLoadDisplays();
  loadCompleted_ = true;
  ProcessPendingEvents();  // the values and the picture appear before the flash
  FlashPreview();
}

// The new preview, the resolution and the progress bar's range: what a read
// file changes even when its scale then fails.
void TForm1::ShowReadPicture() {
  ShowPreview();
  Edit4->setText(LocalLoadDisplay(picture_).Dpi);
  SetProgressLines(picture_.LoadedBitmap.Picture.Height());
}

void TForm1::ShowLoadDisplays() {
  const TShownLoad shown = LocalLoadDisplay(picture_);
  Edit1->setText(shown.Width);
  Edit2->setText(shown.Height);
  Edit5->setText(shown.WidthMm);
  Edit6->setText(shown.HeightMm);
  Edit7->setText(shown.PitchY);
}

// Inverting twice gives the preview back exactly; the 100 ms in between show
// that the load took place.
void TForm1::FlashPreview() {
  InvertBitmap(picture_.Preview);
  ShowPreview();
  QThread::msleep(kFlashMilliseconds);
  ProcessPendingEvents();
  InvertBitmap(picture_.Preview);
  ShowPreview();
}

// ---- Choosing a file ---------------------------------------------------------

void TForm1::Button3Click() {
  Guarded([this] {
    const TOpenDialogSetup setup{QDir::currentPath(), QString::fromLatin1(kBmpFilter)};
    // After a cancel the dialog still holds the name chosen the time before.
    if (std::optional<QString> chosen = dialogs_.ChooseFile(this, setup)) openDialogFileName_ = *chosen;
    TCommandScope scope(*this);
    Edit3->setText(openDialogFileName_);
    const bool named = !Edit3->text().isEmpty();
    Edit9->setText(named ? OutputNameBeside(openDialogFileName_) : QString::fromLatin1(kDefaultProgram));
    if (named) {
      Button1Click();
    } else {
      Edit3->setText(QString::fromLatin1(kDefaultPicture));
    }
    ProcessPendingEvents();
  });
}

// ---- Generation --------------------------------------------------------------

void TForm1::Button2Click() {
  TCommandScope scope(*this);
  Guarded([this] {
    GenerateProgram();
    EndRun();
  });
}

// The job covers the preview as it is shown, transforms included, and only
// after a load that completed. It refers to the preview, which the blocked
// commands leave alone while the run goes on.
TGCodeJob TForm1::GatherJob(const TParameterFields& values) const {
  TJobSettings settings;
  settings.OutputFileName = QFile::encodeName(Edit9->text()).toStdString();
  settings.ToolMode = RadioGroup2->ItemIndex();  // -1 without selection, as kToolModeNone
  settings.Outline = CheckBox1->isChecked();
  settings.PauseAfterOutline = CheckBox2->isChecked();
  settings.Homing = CheckBox3->isChecked();
  return BuildJob(values, settings, {picture_.Preview, picture_.Scale, loadCompleted_});
}

// "Parameter.ini" as read, with the texts of the window's fields.
TParameterFields TForm1::GatherMachineValues() const {
  TParameterFields values = machineValues_;
  for (const TParameterKey& key : kParameterKeys)
    if (const QLineEdit* edit = MachineField(key)) values.*key.Field = Latin1Bytes(edit);
  return values;
}

// After a failed load the old preview is still shown, but it is not the
// picture the last load named: the run is refused, naming that file.
void TForm1::RefuseRunAfterFailedLoad() const {
  if (BitmapLoaded && !loadCompleted_)
    throw EGCodeError(QString::fromUtf8(kLastLoadFailedMessage).arg(lastLoadName_).toStdString());
}

// An output that is the loaded picture's own file, under any spelling or
// through a link, would replace the picture with G-code.
void TForm1::RefuseOutputOverPicture() const {
  if (!loadCompleted_) return;
  if (IsSameFile(QFile::encodeName(Edit9->text()).toStdString(), QFile::encodeName(lastLoadName_).toStdString()))
    throw EGCodeError(QString::fromUtf8(kOutputIsPictureMessage).arg(Edit9->text(), lastLoadName_).toStdString());
}

void TForm1::GenerateProgram() {
  // Both before anything is opened for writing.
  RefuseRunAfterFailedLoad();
  RefuseOutputOverPicture();
  const TParameterFields values = GatherMachineValues();
  const TGCodeJob job = GatherJob(values);
  if (job.PictureLoaded) SetProgressLines(job.Height);  // a quarter turn changes the line count
  const TProgramPlan plan = PlanProgram(job);
  TMachineTime machineTime(job, values);
  // The program takes its name only once complete: a failed run leaves the
  // file of the last run as it was.
  const TProgramOpener open = [&job] {
    return std::make_unique<TFileOutput>(
        TTextFileWriter(TOpenFile::ForWriting(job.OutputFileName, TWriteMode::ReplaceWhenComplete), {}));
  };
  const TWrittenProgram written = WriteProgram(
      plan, open,
      [this](std::int32_t line) {
        ProgressBar1->setValue(line);
        ProcessPendingEvents();
      },
      machineTime.Following());
  ProcessPendingEvents();  // the program is complete under its name
  dialogs_.ShowInformation(this, QFile::decodeName(QByteArray::fromStdString(job.OutputFileName)) +
                                     QStringLiteral(" ausgegeben\n") + machineTime.Line(written));
}

// A run is the last command: the window closes once it has ended.
void TForm1::EndRun() {
  picture_.LoadedBitmap = TLoadedBitmap{};
  loadCompleted_ = false;
  ProgressBar1->setValue(0);
  ProcessPendingEvents();
  closeRequested_ = true;
}

// ---- The other commands ------------------------------------------------------

void TForm1::Button4Click() { close(); }

void TForm1::Button5Click() {
  Guarded([this] {
    InvertBitmap(picture_.Preview);
    ShowPreview();
  });
}

void TForm1::Button6Click() {
  Guarded([this] {
    FlipReverseInPlace(true, false, picture_.Preview);
    ShowPreview();
  });
}

void TForm1::Button7Click() {
  Guarded([this] {
    picture_.Preview = Rotate90(90, picture_.Preview);
    ShowPreview();
    if (!picture_.Preview.Empty()) ShowTurnedSizes();
  });
}

// A quarter turn swaps the width and the height, in pixels and in
// millimetres; the resolution and the pitch stay. The run follows the turned
// preview, so the displays do too.
void TForm1::ShowTurnedSizes() {
  const QString width = Edit1->text();
  Edit1->setText(Edit2->text());
  Edit2->setText(width);
  const QString widthMm = Edit5->text();
  Edit5->setText(Edit6->text());
  Edit6->setText(widthMm);
}

// Also runs when start-up selects the unit; it reloads even after a failed load.
void TForm1::RadioGroup1Click() {
  if (!Initializing && BitmapLoaded) Button1Click();
}

// The frame around the window is mostly known only once it is shown.
void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (placedWithFrame_) return;
  placedWithFrame_ = true;
  PlaceOnScreen(screen()->availableGeometry());
}

// A close during a load or a run waits until it has ended (its completion
// message included).
void TForm1::closeEvent(QCloseEvent* event) {
  if (commandDepth_ > 0) {
    closeRequested_ = true;
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}

// ---- Shared by the commands --------------------------------------------------

void TForm1::ShowPreview() {
  Image1->SetPicture(PreviewPicture(picture_.Preview, Image1->size()));
  Image1->repaint();
}

void TForm1::ProcessPendingEvents() { QCoreApplication::processEvents(); }

// A range of 0 ... 0 is Qt's busy bar, which animates for good; a picture
// without lines gets an empty bar that stands still.
void TForm1::SetProgressLines(std::int32_t lines) {
  ProgressBar1->setRange(0, lines > 0 ? lines : 1);
  if (lines <= 0) ProgressBar1->setValue(0);
}

// The one place that decides which commands can be used.
void TForm1::UpdateCommandStates() {
  const bool idle = commandDepth_ == 0;
  for (QWidget* command : {static_cast<QWidget*>(Button1), static_cast<QWidget*>(Button2),
                           static_cast<QWidget*>(Button3), static_cast<QWidget*>(Button4),
                           static_cast<QWidget*>(Button5), static_cast<QWidget*>(Button6),
                           static_cast<QWidget*>(Button7), static_cast<QWidget*>(RadioGroup1)}) {
    command->setEnabled(idle);
  }
}

void TForm1::ShowError(const std::exception& error) {
  dialogs_.ShowError(this, QString::fromStdString(DisplayText(error)));
}
