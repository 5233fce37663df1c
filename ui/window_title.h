// The window's caption: the program's name, and after it every setting of
// the run that is not the classic program's (the controller with its power,
// order, line interval and mirror, the raster path options, the isolation
// rings), so that a grbl set-up shows at a glance.
//
//   WindowTitle(fields)   // "Leiterbahn" for the classic program,
//                         // "Leiterbahn – grbl, Leistung 80 %, Bänder, beidseitig, Eilgang ab 3 mm" otherwise
#pragma once

#include <QString>

#include "job/parameter_file.h"

// A value that cannot be used is left out: the run names it when it refuses it.
QString WindowTitle(const leiterbahn::TParameterFields& fields, bool acceptNarrowGaps = false);
