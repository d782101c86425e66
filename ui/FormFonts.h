#pragma once

class QWidget;

// The windows are laid out in pixels, and so are their fonts; a form's font holds point sizes only,
// so a control's size in pixels is the form's property "fontPixelSize", applied here to the window
// and every control that has it, keeping the rest of each font.
void ApplyFontPixelSizes(QWidget& window);
