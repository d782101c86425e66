/*
 * Builds the inspector's page for a selection of one, two or three slots. InspectSelection first
 * rejects the whole selection if any slot lies outside 1..MaxSlots. It then picks InspectMivon,
 * InspectPair or InspectAngle by the number of slots, and an Add helper turns that result into
 * named lines in exact text form. Everything is read from the shown arrays, except a live mivon's
 * acceleration, which runs the law's full computation over every live slot. InspectorText joins
 * the lines for the clipboard.
 */
#include "core/Inspector.h"

#include <cmath>

#include "core/Annihilation.h"
#include "core/ExactText.h"
#include "core/Observables.h"

namespace {

constexpr Extended Pi = 3.14159265358979323846264338327950288L;

// A slot beyond SlotsInUse is not live whatever its Gravon byte. Callers keep slot within
// 1..MaxSlots, as InspectSelection checks, because it indexes the per-slot arrays.
bool IsLive(const SimState& sim, int slot) { return slot <= SlotsInUse(sim) && sim.Gravon[slot]; }

Vector3 PositionOf(const SimState& sim, int slot) { return {sim.X[slot], sim.Y[slot], sim.Z[slot]}; }
Vector3 VelocityOf(const SimState& sim, int slot) { return {sim.V[slot], sim.U[slot], sim.W[slot]}; }

Vector3 Difference(const Vector3& to, const Vector3& from) { return {to.x - from.x, to.y - from.y, to.z - from.z}; }
Extended Length(const Vector3& v) { return sqrtl(SumOfSquares(v.x, v.y, v.z)); }

std::string YesNo(bool value) { return value ? "yes" : "no"; }

// The names are taken as a reference to an array of three, so a braced list at the call site binds
// to it; they pair with x, y and z in that order.
void AddVector(std::vector<InspectorLine>& lines, const char* const (&names)[3], const Vector3& v) {
    lines.push_back({names[0], ExtendedToExactText(v.x)});
    lines.push_back({names[1], ExtendedToExactText(v.y)});
    lines.push_back({names[2], ExtendedToExactText(v.z)});
}

void AddMivon(std::vector<InspectorLine>& lines, const MivonValues& m) {
    lines.push_back({"Slot", std::to_string(m.slot)});
    lines.push_back({"A", ExtendedToExactText(m.A)});
    lines.push_back({"B", ExtendedToExactText(m.B)});
    AddVector(lines, {"X", "Y", "Z"}, m.position);
    AddVector(lines, {"V", "U", "W"}, m.velocity);
    lines.push_back({"Speed", ExtendedToExactText(m.speed)});
    lines.push_back({"Kinetic energy", ExtendedToExactText(m.kineticEnergy)});
    const char* const accelerationNames[3] = {"Acceleration along x", "Acceleration along y", "Acceleration along z"};
    // A slot that is not live still gets three acceleration lines reading "none", so a single
    // mivon's page always has the same 14 lines.
    if (m.acceleration) {
        AddVector(lines, accelerationNames, *m.acceleration);
    } else {
        for (const char* name : accelerationNames) lines.push_back({name, "none"});
    }
}

void AddPair(std::vector<InspectorLine>& lines, const PairValues& p) {
    lines.push_back({"Slots", std::to_string(p.first) + " and " + std::to_string(p.second)});
    lines.push_back({"Distance", ExtendedToExactText(p.distance)});
    lines.push_back({"Relative speed", ExtendedToExactText(p.relativeSpeed)});
    lines.push_back({"Opposite parity", YesNo(p.oppositeParity)});
    lines.push_back({"Equal A and B", YesNo(p.equalParameters)});
    lines.push_back({"Inside the annihilation box", YesNo(p.insideBox)});
    lines.push_back({"Annihilation on", YesNo(p.annihilationOn)});
    lines.push_back({"Would annihilate", YesNo(p.wouldAnnihilate)});
}

void AddAngle(std::vector<InspectorLine>& lines, const AngleValues& a) {
    const std::string vertex = std::to_string(a.vertex);
    lines.push_back({"Slots", std::to_string(a.first) + ", " + vertex + " and " + std::to_string(a.last)});
    lines.push_back({"Angle at " + vertex + " in radians", a.radians ? ExtendedToExactText(*a.radians) : "none"});
    lines.push_back({"Angle at " + vertex + " in degrees", a.degrees ? ExtendedToExactText(*a.degrees) : "none"});
}

}  // namespace

MivonValues InspectMivon(const SimState& sim, LawKind law, int slot) {
    MivonValues m;
    m.slot = slot;
    m.live = IsLive(sim, slot);
    m.A = sim.A[slot];
    m.B = sim.B[slot];
    m.position = PositionOf(sim, slot);
    m.velocity = VelocityOf(sim, slot);
    // The observables' sums over this mivon alone.
    const Extended speedSquared = SumOfSquares(m.velocity.x, m.velocity.y, m.velocity.z);
    m.speed = sqrtl(speedSquared);
    // Unit mass, so half the squared speed: a velocity of (3, 4, 0) gives a squared speed of 25, a
    // speed of 5 and a kinetic energy of 12.5.
    m.kineticEnergy = speedSquared / 2;
    if (m.live) {
        // The step's own computation: the very bits the next step adds to this slot.
        Accelerations all;
        // Every live slot's sum is formed and only this slot's entries are kept, so the value
        // matches the step bit for bit.
        ComputeAccelerations(sim, law, all);
        m.acceleration = Vector3{all.X[slot], all.Y[slot], all.Z[slot]};
    }
    return m;
}

PairValues InspectPair(const SimState& sim, int first, int second) {
    PairValues p;
    p.first = first;
    p.second = second;
    // Second less first, although the length is the same in either order.
    p.distance = Length(Difference(PositionOf(sim, second), PositionOf(sim, first)));
    p.relativeSpeed = Length(Difference(VelocityOf(sim, second), VelocityOf(sim, first)));
    p.oppositeParity = OppositeParity(first, second);
    p.equalParameters = EqualParameters(sim, first, second);
    p.insideBox = InsideAnnihilationBox(sim, first, second);
    p.annihilationOn = sim.AnnOn != 0;
    // A slot paired with itself never annihilates, whatever the three tests say.
    p.wouldAnnihilate = p.annihilationOn && first != second && IsLive(sim, first) && IsLive(sim, second) &&
                        p.oppositeParity && p.equalParameters && p.insideBox;
    return p;
}

AngleValues InspectAngle(const SimState& sim, int first, int vertex, int last) {
    AngleValues a;
    a.first = first;
    a.vertex = vertex;
    a.last = last;
    const Vector3 u = Difference(PositionOf(sim, first), PositionOf(sim, vertex));
    const Vector3 v = Difference(PositionOf(sim, last), PositionOf(sim, vertex));
    // If either direction has zero length, the angle is undefined: radians and degrees stay empty
    // and show as "none".
    if (SumOfSquares(u.x, u.y, u.z) == 0 || SumOfSquares(v.x, v.y, v.z) == 0) return a;
    // From the sine and the cosine together: an arc cosine loses its digits near 0 and pi.
    const Vector3 cross{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
    // The products are grouped as x plus y first, then z, the same order that SumOfSquares is
    // given its arguments.
    const Extended dot = (u.x * v.x + u.y * v.y) + u.z * v.z;
    // The cross product's length is never negative, so atan2l stays within 0..pi. For u = (1,0,0)
    // and v = (0,1,0), the cross product is (0,0,1) with length 1 and the dot product is 0, giving
    // pi/2.
    a.radians = atan2l(Length(cross), dot);
    // Multiplied by 180 before dividing by Pi; pi/2 gives 90.
    a.degrees = (*a.radians * 180) / Pi;
    return a;
}

std::vector<InspectorLine> InspectSelection(const SimState& sim, LawKind law, std::span<const int> slots) {
    std::vector<InspectorLine> lines;
    for (const int slot : slots)
        if (slot < 1 || slot > MaxSlots) return lines;
    switch (slots.size()) {
    case 1: AddMivon(lines, InspectMivon(sim, law, slots[0])); break;
    case 2: AddPair(lines, InspectPair(sim, slots[0], slots[1])); break;
    case 3: AddAngle(lines, InspectAngle(sim, slots[0], slots[1], slots[2])); break;
    // No slots, or more than three, give an empty list.
    default: break;
    }
    return lines;
}

std::string InspectorText(const std::vector<InspectorLine>& lines) {
    std::string text;
    // Each line becomes name, tab, text, newline; {"Distance", "2"} adds "Distance\t2\n".
    for (const InspectorLine& line : lines) text += line.name + '\t' + line.text + '\n';
    return text;
}
