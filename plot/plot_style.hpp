#pragma once
// Colours and small drawing helpers shared by the pictures.

#include <string>

// Colour-map-0 indices set by use_palette().
inline constexpr int kInk = 1;        // frames, ticks, text
inline constexpr int kInterface = 2;  // interface lines and labels
inline constexpr int kFirstCurve = 3; // curve colours follow
inline constexpr int kCurveColours = 8;

// Sets colour map 0: white background, black ink, grey interfaces, eight curve colours that
// stay apart for common colour blindness.
void use_palette();

// Colour index of curve i (colours repeat after kCurveColours).
int curve_colour(int i);

// PLplot scales its default text height with the page; the pictures want the same size in
// page units whatever the page. Call after plinit with the page's size in page units.
void set_text_page(double page_width, double page_height);

// Sets the text height to `scale` times the pictures' base height.
void text_size(double scale);

// The factor PLplot's own text-scale arguments (as pllegend's) take for `scale`.
double text_scale(double scale);

// Height of one line of text at the current size, in world units of the current window's y.
double text_height_in_y();

// A major tick interval for a range of values: 1, 2 or 5 times a power of ten giving at most
// `ticks` intervals.
double tick_step(double range, int ticks);

// The window's frame as one closed line in the current colour (the box's edges drawn again,
// whole, so that a reader of the picture finds each panel as one rectangle).
void frame(double x0, double x1, double y0, double y1);

// A number as a label shows it: up to `digits` significant digits, no trailing zeros.
std::string label_number(double value, int digits = 4);
