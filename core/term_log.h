// Running totals that can note what is added to them. A stretch of a program
// measured once and met again can then be added again exactly: the same
// numbers added to the same totals in the same order give the same doubles,
// where adding the stretch's own sum would round differently.
//
//   std::vector<TTotalTerm> log;
//   AddToTotal(seconds, 0.25, &log);   // seconds += 0.25, noted
//   AddAgain(log);                     // seconds += 0.25 once more
#pragma once

#include <vector>

namespace leiterbahn {

struct TTotalTerm {
  double* Total;
  double Value;
};

using TTermLog = std::vector<TTotalTerm>;

// Adds value to total and, while a log is kept, notes it there.
inline void AddToTotal(double& total, double value, TTermLog* log) {
  total += value;
  if (log != nullptr) log->push_back({&total, value});
}

// Adds every noted value to its total again, in the noted order.
inline void AddAgain(const TTermLog& log) {
  for (const TTotalTerm& term : log) *term.Total += term.Value;
}

}  // namespace leiterbahn
