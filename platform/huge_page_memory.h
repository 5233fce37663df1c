// Pixel memory backed by huge pages where the system offers them. Touching
// fresh memory costs one page fault per 4 KiB page, and on some virtual
// machines a fault costs 15 µs or more: the 107 MB of a 1200-dpi board then
// take half a second before a single pixel is decoded. Backed by 2 MiB pages
// the same memory takes a few dozen faults. Small pictures keep calloc.
// The converter holds the 24-bit pixels only when it turns, flips, inverts
// or saves the picture: there they take 40 % off the run of such a board
// (0.26 s to 0.15 s); a plain run holds 4.5 MB of classes, 5 ms less.
//
//   int main() {
//     leiterbahn::InstallHugePageMemory();   // before the first picture
//     ...
#pragma once

namespace leiterbahn {

void InstallHugePageMemory();

}  // namespace leiterbahn
