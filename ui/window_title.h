// The window's caption: the program's name, and after it the controller and
// the raster path options that "Parameter.ini" sets when they are not the
// classic program's, so that a grbl set-up shows at a glance.
//
//   WindowTitle(fields)   // "Leiterbahn" for the classic program,
//                         // "Leiterbahn – grbl, beidseitig, Eilgang ab 3 mm" otherwise
#pragma once

#include <QString>

#include "job/parameter_file.h"

// A value that cannot be used is left out: the run names it when it refuses it.
QString WindowTitle(const leiterbahn::TParameterFields& fields);
