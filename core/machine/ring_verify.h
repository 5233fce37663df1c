// The check of an isolation program: the program is replayed, its working
// moves taken back onto the picture through the job's placement
// (isolation/ring_placement.h) and proven on the picture's cells
// (isolation/isolation_proof.h), a cell worked where the stripe of beam
// width around a working move covers its centre. The program isolates
// when (a) no copper cell is worked and (b) every pair of copper regions is
// parted by worked cells. It is the check --verify makes of a job with
// "Isolation:", whichever program wrote the rings.
//
//   const TRingCheck check = VerifyRings(run, job);
//   std::puts(RingCheckText(check, job).c_str());   // "geprüft: ... volle Isolation, ..."
//   return check.Proof.Isolated() ? 0 : 1;
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "isolation/isolation_proof.h"
#include "job/gcode_job.h"
#include "machine/gcode_verify.h"

namespace leiterbahn {

struct TRingCheck {
  TReplayCounts Counts;
  std::int32_t Regions = 0;  // copper regions of the picture
  TIsolationProof Proof;
  // The program line of the first working move over each of the first
  // kMaxListed cells listed in the proof; 0 where none is found.
  std::vector<std::uint64_t> WorkedCopperLines;
  std::vector<std::uint64_t> WorkedOutsideLines;
  bool Passed() const { return Proof.Isolated(); }
};

// The proof with the job's beam ("Strahlbreite:") on the job's picture.
TRingCheck VerifyRings(const TReplayRun& replay, const TGCodeJob& job);

// "geprüft: ..., volle Isolation, keine bearbeitete Kupferzelle", or the
// worked copper cells (with their program lines), the cells worked beside
// the picture and the pairs not parted, the first kMaxListed of each.
std::string RingCheckText(const TRingCheck& check, const TGCodeJob& job);

}  // namespace leiterbahn
