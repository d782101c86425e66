#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/Global.h"
#include "view/Canvas.h"
#include "view/ViewState.h"

// Keeps every drawing call in order; a line is kept with the pen position it started from.
class RecordingCanvas : public Canvas {
public:
    enum class Kind { Fill, Pixel, Move, Line, Text };
    struct Op {
        Kind kind;
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // Pixel/Text/Move use x1, y1
        Rgb color;
        std::string text;
    };

    void FillRect(int x1, int y1, int x2, int y2, Rgb color) override {
        ops.push_back({Kind::Fill, x1, y1, x2, y2, color, {}});
    }
    void SetPixel(int x, int y, Rgb color) override { ops.push_back({Kind::Pixel, x, y, 0, 0, color, {}}); }
    void MoveTo(int x, int y) override {
        penX = x;
        penY = y;
        ops.push_back({Kind::Move, x, y, 0, 0, Black, {}});
    }
    void LineTo(int x, int y, Rgb pen) override {
        ops.push_back({Kind::Line, penX, penY, x, y, pen, {}});
        penX = x;
        penY = y;
    }
    void TextOut(int x, int y, std::string_view text, Rgb color) override {
        ops.push_back({Kind::Text, x, y, 0, 0, color, std::string(text)});
    }

    std::vector<Op> Only(Kind kind) const {
        std::vector<Op> result;
        for (const Op& op : ops)
            if (op.kind == kind) result.push_back(op);
        return result;
    }
    // Index of the first / last operation of a kind, or -1.
    int First(Kind kind) const {
        for (std::size_t i = 0; i < ops.size(); ++i)
            if (ops[i].kind == kind) return static_cast<int>(i);
        return -1;
    }
    int Last(Kind kind) const {
        for (std::size_t i = ops.size(); i-- > 0;)
            if (ops[i].kind == kind) return static_cast<int>(i);
        return -1;
    }

    std::vector<Op> ops;
    int penX = 0, penY = 0;
};

// The view as start-up leaves it in a 605 x 204 drawing area.
inline ViewState StartupView() {
    ViewState view;
    view.CenterX = 302;
    view.CenterY = 102;
    view.Scale = 120;
    view.FigureKind = 1;
    view.MoveStep = 5;
    view.ScaleStep = 3;
    view.AngleStep = 0.01L;
    return view;
}

// The start-up view turned by the view angles, zoomed and shifted.
inline ViewState TurnedView(Extended teta, Extended psi, Extended phi, Extended scale, Extended shiftX = 0,
                            Extended shiftY = 0) {
    ViewState view = StartupView();
    view.Teta = teta;
    view.Psi = psi;
    view.Phi = phi;
    view.Scale = scale;
    view.ShiftX = shiftX;
    view.ShiftY = shiftY;
    return view;
}

inline SimState EmptySim() {
    SimState sim;
    sim.SlotCount = 48;
    return sim;
}
