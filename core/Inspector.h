#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/Global.h"
#include "core/Laws.h"
#include "core/Vector3.h"

// What the inspector shows of one, two or three mivons of a state. Everything is read from the
// shown values (A, B, X, Y, Z, V, U, W), as the listing shows them; nothing is changed. Slots are
// numbers from 1 to MaxSlots.

// One mivon, of unit mass as the observables count it.
struct MivonValues {
    int slot = 0;
    bool live = false;
    Extended A = 0, B = 0;
    Vector3 position, velocity;
    Extended speed = 0;          // the velocity's length
    Extended kineticEnergy = 0;  // (V * V + U * U) + W * W, halved: the observables' own sum
    // The acceleration the law gives this slot from the positions at hand, as a step computes it;
    // none for a slot that is not live.
    std::optional<Vector3> acceleration;
};
MivonValues InspectMivon(const SimState& sim, LawKind law, int slot);

// Two mivons: the differences are the second's values less the first's.
struct PairValues {
    int first = 0, second = 0;
    Extended distance = 0;
    Extended relativeSpeed = 0;  // the length of the difference of the velocities
    // The run's annihilation test, each condition on its own; the pair would annihilate at the
    // end of a step in these positions when annihilation is on, both are live and all three hold
    // (unless one of them goes with another partner first).
    bool oppositeParity = false;
    bool equalParameters = false;  // A and B exactly equal
    bool insideBox = false;        // closer than AnnDistance on each axis, strictly
    bool annihilationOn = false;
    bool wouldAnnihilate = false;
};
PairValues InspectPair(const SimState& sim, int first, int second);

// Three mivons: the angle at the second between the directions to the first and to the third,
// from 0 to pi; none when the second is at the place of either other.
struct AngleValues {
    int first = 0, vertex = 0, last = 0;
    std::optional<Extended> radians, degrees;
};
AngleValues InspectAngle(const SimState& sim, int first, int vertex, int last);

// The inspector's page: named values for one, two or three slots in the order they were chosen
// (the mivon's values, the pair's, or the angle), none for any other count. Numbers are in
// their exact text form (ExtendedToExactText), which reads back to the very same value, yes and
// no are "yes" and "no".
struct InspectorLine {
    std::string name;
    std::string text;
    friend bool operator==(const InspectorLine&, const InspectorLine&) = default;
};
std::vector<InspectorLine> InspectSelection(const SimState& sim, LawKind law, std::span<const int> slots);

// The lines as the clipboard takes them: name, a tab, the text and a line break each.
std::string InspectorText(const std::vector<InspectorLine>& lines);
