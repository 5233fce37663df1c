/*
 * Writes the converter's warnings about machine values to standard error, each prefixed with
 * "Warnung: ". PrintValueWarnings first lists the ignored parameter lines, then the number
 * warnings. PowerShareNotice returns its text instead of printing it.
 */
#include "value_warnings.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "io/user_texts.h"
#include "job/controller_profile.h"
#include "job/number_warnings.h"
#include "job/power_share.h"
#include "isolation/isolation_texts.h"

namespace leiterbahn::cli {

namespace {

// Written whole: a value may hold any byte, a NUL too.
void PrintWarning(const std::string& text) {
  const std::string line = "Warnung: " + text + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

std::string NameOf(const TCliOptions& options, const TParameterKey& key) {
  // The option name is used as soon as any override targets the key's field; otherwise the value
  // is named by its key in the file.
  const bool fromOption = std::any_of(options.Overrides.begin(), options.Overrides.end(),
                                      [&](const TFieldOverride& o) { return o.Field == key.Field; });
  return fromOption ? std::string("--") + key.Option : std::string(ValueName(key.Key));
}

}  // namespace

void PrintValueWarnings(const TCliOptions& options, const std::vector<TParameterLineWarning>& lines,
                        const TParameterFields& values) {
  for (const TParameterLineWarning& line : lines)
    PrintWarning(ParameterLineIgnoredText(options.Params, line.LineNumber, line.Line, line.Key));
  for (const TNumberWarning& number : NumberWarnings(values))
    PrintWarning(NumberWarningText(number, NameOf(options, *number.Key)));
}

// A profile's plain S below full power (the classic S255 on grbl's
// $30=1000) burns at a fraction of what it looks like.
std::string PowerShareNotice(const TControllerSettings& settings) {
  const std::optional<TPowerShare> share = PowerShareOf(settings);
  // The result is empty when no power share can be derived or when the plain S already gives full
  // power.
  if (!share || !IsPlainPowerBelowFull(*share)) return {};
  return "Hinweis: " + PowerShareText(*share) + "; volle Leistung: --laser-power 100%\n";
}

void PrintAcceptedNarrowGaps(const TRingPlan& plan, const TGCodeJob& job) {
  // Nothing is printed when no narrow gaps were accepted.
  if (plan.NarrowGaps.empty()) return;
  PrintWarning(NarrowGapsText(plan.NarrowGaps, plan.Values.Beam, {job.PitchX, job.PitchY}) +
               "Mit --accept-narrow-gaps sind die Ringe trotzdem geschrieben; diese Paare bleiben verbunden.");
}

}  // namespace leiterbahn::cli
