/*
 * Builds one extended-XYZ text frame from a simulation state. A first pass counts the live slots
 * for the count line. A second pass writes one line per live slot: species X, position, slot
 * number as id, velocity, then A and B, each in the form ShortestText gives.
 */
#include "persistence/Trajectory.h"

#include "core/ExactText.h"

namespace {

void AppendValue(std::string& line, Extended value) {
    line += ' ';
    line += ShortestText(value);
}

}  // namespace

std::string TrajectoryFrame(const SimState& sim, StepNumber step) {
    // Slots are numbered from 1, so index 0 is never read. The count written first must equal the
    // number of lines the second loop writes, which is why both loops test the same Gravon flags.
    const int slots = SlotsInUse(sim);
    int live = 0;
    for (int i = 1; i <= slots; ++i)
        if (sim.Gravon[i]) ++live;

    std::string frame = std::to_string(live);
    frame += "\nProperties=species:S:1:pos:R:3:id:I:1:vel:R:3:A:R:1:B:R:1 step=";
    frame += std::to_string(step);
    frame += " time=";
    frame += ShortestText(static_cast<Extended>(step) * sim.Dt);
    frame += " pbc=\"F F F\"\n";
    for (int i = 1; i <= slots; ++i) {
        if (!sim.Gravon[i]) continue;
        frame += 'X';
        AppendValue(frame, sim.X[i]);
        AppendValue(frame, sim.Y[i]);
        AppendValue(frame, sim.Z[i]);
        frame += ' ';
        frame += std::to_string(i);
        AppendValue(frame, sim.V[i]);
        AppendValue(frame, sim.U[i]);
        AppendValue(frame, sim.W[i]);
        AppendValue(frame, sim.A[i]);
        AppendValue(frame, sim.B[i]);
        frame += '\n';
    }
    return frame;
}
