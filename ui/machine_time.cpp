/*
 * Builds the machine-time line of the completion message. The constructor sets up a measure from
 * the job's tool switches and the estimate settings, and records a settings refusal instead of
 * throwing. WriteProgram feeds the measure through Following(). Line then reports a failure of
 * that following run, or finishes the measure and picks the estimated line or the plain feed-time
 * line.
 */
#include "machine_time.h"

#include <exception>

#include "io/clock_text.h"
#include "io/user_texts.h"
#include "job/tool_switches.h"
#include "machine/program_estimate.h"

using namespace leiterbahn;

namespace {

// The summary's settings: the time with the forced stops only.
TEstimateSettings SummarySettings(const TParameterFields& values, std::string& refusal) {
  // If EstimateSettingsOf throws, the default settings stay in use, so a bad machine value never
  // stops the constructor.
  TEstimateSettings settings;
  try {
    settings = EstimateSettingsOf(values);
  } catch (const std::exception& error) {
    refusal = error.what();  // the program is written all the same
  }
  settings.TimeWithoutForcedStops = false;
  return settings;
}

QString Clock(double seconds) { return QString::fromStdString(ClockText(seconds)); }

QString EstimateLine(const TProgramEstimate& estimate) {
  const std::uint64_t stops = estimate.Time.ForcedStops;
  // The noun follows the count: 1 gives "1 Stopp", while 0 or 5805 give "Stopps".
  return QStringLiteral("Maschinenzeit etwa %1 (h:mm:ss) mit Beschleunigung und %2 %3")
      .arg(Clock(estimate.Time.Seconds))
      .arg(stops)
      .arg(stops == 1 ? QStringLiteral("Stopp") : QStringLiteral("Stopps"));
}

QString FeedOnlyLine(double seconds, const std::string& refusal) {
  return QStringLiteral("Maschinenzeit %1 (h:mm:ss) bei den programmierten Vorschüben (keine Schätzung: %2)")
      .arg(Clock(seconds), QString::fromStdString(refusal));
}

}  // namespace

// settingsRefusal_ is declared before measure_, so it is constructed before SummarySettings writes
// into it. Reordering the members would write into an unconstructed string.
TMachineTime::TMachineTime(const TGCodeJob& job, const TParameterFields& values)
    : measure_(ToolSwitchesOf(job), SummarySettings(values, settingsRefusal_)) {}

QString TMachineTime::Line(const TWrittenProgram& written) {
  try {
    // Rethrowing turns the stored exception_ptr into a catchable exception so its display text can
    // be shown. An empty pointer means the following run succeeded.
    if (written.FollowingError) std::rethrow_exception(written.FollowingError);
  } catch (const std::exception& error) {
    return QStringLiteral("Keine Schätzung der Maschinenzeit: ") + QString::fromStdString(DisplayText(error));
  }
  const TMeasuredProgram measured = measure_.Finish();
  // A refused settings value takes precedence over the estimate's own refusal. Both fall back to
  // the time at the programmed feeds.
  if (!settingsRefusal_.empty()) return FeedOnlyLine(measured.Summary.Seconds, settingsRefusal_);
  if (!measured.Estimate) return FeedOnlyLine(measured.Summary.Seconds, measured.EstimateRefusal);
  return EstimateLine(*measured.Estimate);
}
