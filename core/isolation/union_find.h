// TUnionFind: sets of numbered items joined one pair at a time, for the
// connected pieces of cell runs (copper regions, unworked pieces). Each set
// is named by its smallest item, so that pieces keep the order in which a
// scan from the top left first meets them.
//
//   TUnionFind sets;
//   std::int32_t a = sets.Add(), b = sets.Add();
//   sets.Join(a, b);                     // sets.Find(b) == a
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace leiterbahn {

class TUnionFind {
 public:
  std::int32_t Add() {
    parent_.push_back(static_cast<std::int32_t>(parent_.size()));
    return parent_.back();
  }

  std::int32_t Find(std::int32_t item) {
    while (parent_[static_cast<std::size_t>(item)] != item) {
      auto& parent = parent_[static_cast<std::size_t>(item)];
      parent = parent_[static_cast<std::size_t>(parent)];  // halves the path
      item = parent;
    }
    return item;
  }

  // Joins the sets of a and b; returns false when they were one already.
  bool Join(std::int32_t a, std::int32_t b) {
    a = Find(a);
    b = Find(b);
    if (a == b) return false;
    if (b < a) std::swap(a, b);
    parent_[static_cast<std::size_t>(b)] = a;
    return true;
  }

  std::size_t Size() const { return parent_.size(); }

 private:
  std::vector<std::int32_t> parent_;
};

}  // namespace leiterbahn
