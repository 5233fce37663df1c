// Pixel memory backed by huge pages where the system offers them. Touching
// fresh memory costs one page fault per 4 KiB page, and on some virtual
// machines a fault costs 15 µs or more: the 107 MB of a 1200-dpi board then
// take half a second before a single pixel is decoded. Backed by 2 MiB pages
// the same memory takes a few dozen faults. Small pictures keep calloc.
// The window always holds the 24-bit pixels and its preview; the converter
// only when it saves the picture (it turns, flips and inverts the classes),
// where they took 40 % off the run of such a board (0.26 s to 0.15 s). A
// plain run of the converter holds 4.5 MB of classes and still spends 5 to
// 8 % less CPU with them (101 runs each way, 1200-dpi board).
//
//   int main() {
//     leiterbahn::InstallHugePageMemory();   // before the first picture
//     ...
#pragma once

namespace leiterbahn {

void InstallHugePageMemory();

}  // namespace leiterbahn
