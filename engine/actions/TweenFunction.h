#pragma once

// Easing curves: plain functions from a normalised time t (0..1) to the
// time an eased action hands its inner action. Every curve maps 0 to 0 and
// 1 to 1; the elastic and back curves overshoot in between, so callers must
// accept values outside 0..1.
//
// All arithmetic is 32-bit float; the bounce segments are chosen by
// comparing t in double precision so that the segment edges do not move
// with float rounding.

namespace engine::easing {

// Power curves with rate r: t^r, t^(1/r), and the two halves joined at 0.5.
float powerIn(float t, float rate);
float powerOut(float t, float rate);
float powerInOut(float t, float rate);

// Elastic curves with the given period (seconds of normalised time per
// oscillation). A period of 0 would divide by zero; it stands for 0.45.
float elasticIn(float t, float period);
float elasticOut(float t, float period);
float elasticInOut(float t, float period);

// The bounce shape: four parabolic arcs that settle on 1.
float bounceTime(float t);
float bounceIn(float t);
float bounceOut(float t);
float bounceInOut(float t);

// Back curves: pull back before leaving (in) or overshoot before settling
// (out), with the overshoot 1.70158.
float backIn(float t);
float backOut(float t);
float backInOut(float t);

}  // namespace engine::easing
