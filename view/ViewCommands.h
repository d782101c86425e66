#pragma once

#include "core/Global.h"
#include "view/Canvas.h"
#include "view/SceneDrawing.h"
#include "view/ViewState.h"

// What a view command works on: the two states, the canvas and the current drawing area.
struct Scene {
    SimState& sim;
    ViewState& view;
    Canvas& canvas;
    DrawingArea area;
};

enum class MouseButton { Left, Middle, Right };
enum class TurnButton { MivTeta, MivTeta1, MivPsi, MivPsi1, MivPhi, MivPhi1 };
enum class ShiftDirection { Left, Right, Up, Down };

// Each command changes the view state and, where it redraws, draws into scene.canvas.
void MouseDown(ViewState& view, MouseButton button, int x, int y);  // no redraw
void MouseUp(Scene& scene, MouseButton button, int x, int y);
void Turn(Scene& scene, TurnButton button);
void StopSpin(Scene& scene);              // MivStop
void ZoomOut(Scene& scene);               // MivBack
void ZoomIn(Scene& scene);                // MivForvard
void SetStepsFromTrackBar(ViewState& view, int position);  // no redraw; outside 0..10 nothing
void SetShowNumbers(Scene& scene, bool on);
void ShiftPicture(Scene& scene, ShiftDirection direction);
void MoveToCenter(Scene& scene);
void TimerTick(Scene& scene);             // redraws only while SpinOn
