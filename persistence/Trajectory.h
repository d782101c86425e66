#pragma once

#include <string>

#include "core/Global.h"

// One extended-XYZ frame (OVITO, VMD, ASE): the count of live mivons, a comment line with the
// column layout, step and time (step * Dt), and one line per live mivon.
std::string TrajectoryFrame(const SimState& sim, StepNumber step);
