#pragma once
// The depth-profile picture: one panel per response, depth downward, one curve per offset.

#include <string>
#include <vector>

#include "plot_problem.hpp"
#include "profile_sampling.hpp"
#include "responses.hpp"

// Draws the curves into `file` (.svg, .png or .pdf) through a temporary file; stops with
// ErrorStopped naming the file when it cannot be written.
void draw_profile_picture(const std::string& file, const PlotProblem& problem,
                          const std::vector<Response>& responses,
                          const std::vector<ProfileCurve>& curves, double bottom);
