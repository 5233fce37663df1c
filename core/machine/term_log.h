// Running totals that can note what is added to them. A stretch of a program
// measured once and met again can then be added again exactly: the same
// numbers added to the same totals in the same order give the same doubles,
// where adding the stretch's own sum would round differently.
//
// To be added again, a log is regrouped by total: each total still takes
// its own values in their order, but the adds to different totals no longer
// wait on one another.
//
//   std::vector<TTotalTerm> log;
//   AddToTotal(seconds, 0.25, &log);   // seconds += 0.25, noted
//   TGroupedTerms grouped;
//   grouped.Regroup(log);
//   grouped.AddAgain();                // seconds += 0.25 once more
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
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

class TGroupedTerms {
 public:
  void Regroup(const TTermLog& log) {
    totals_.clear();
    for (const TTotalTerm& term : log)
      if (std::find(totals_.begin(), totals_.end(), term.Total) == totals_.end()) totals_.push_back(term.Total);
    begins_.assign(totals_.size() + 1, 0);
    values_.clear();
    values_.reserve(log.size());
    for (std::size_t k = 0; k < totals_.size(); ++k) {
      begins_[k] = values_.size();
      for (const TTotalTerm& term : log)
        if (term.Total == totals_[k]) values_.push_back(term.Value);
    }
    begins_[totals_.size()] = values_.size();
  }

  // Adds every value to its total again, up to eight totals side by side.
  void AddAgain() const {
    std::size_t k = 0;
    for (; k + 8 <= totals_.size(); k += 8) AddSideBySide<8>(k);
    switch (totals_.size() - k) {
      case 7: AddSideBySide<7>(k); break;
      case 6: AddSideBySide<6>(k); break;
      case 5: AddSideBySide<5>(k); break;
      case 4: AddSideBySide<4>(k); break;
      case 3: AddSideBySide<3>(k); break;
      case 2: AddSideBySide<2>(k); break;
      case 1: AddSideBySide<1>(k); break;
      default: break;
    }
  }

 private:
  // Totals k ... k + N - 1, each summed in a register of its own.
  template <std::size_t N>
  void AddSideBySide(std::size_t k) const {
    std::array<const double*, N> values;
    std::array<std::size_t, N> counts;
    std::array<double, N> sums;
    for (std::size_t j = 0; j < N; ++j) {
      values[j] = values_.data() + begins_[k + j];
      counts[j] = begins_[k + j + 1] - begins_[k + j];
      sums[j] = *totals_[k + j];
    }
    const std::size_t common = *std::min_element(counts.begin(), counts.end());
    for (std::size_t i = 0; i < common; ++i)
      for (std::size_t j = 0; j < N; ++j) sums[j] += values[j][i];
    for (std::size_t j = 0; j < N; ++j)
      for (std::size_t i = common; i < counts[j]; ++i) sums[j] += values[j][i];
    for (std::size_t j = 0; j < N; ++j) *totals_[k + j] = sums[j];
  }

  std::vector<double*> totals_;
  std::vector<std::size_t> begins_;  // of each total's values, and their end
  std::vector<double> values_;
};

}  // namespace leiterbahn
