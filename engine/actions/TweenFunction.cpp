/*
 * Computes easing curves as stateless functions of a normalised time. The in-out forms join two
 * half-size curves at t = 0.5, and the bounce family is built from the single shape in bounceTime.
 * Nothing clamps t, so input outside 0..1 goes through the same formulas.
 */
#include "engine/actions/TweenFunction.h"

#include <cmath>

namespace engine::easing {

namespace {
constexpr float kPi = 3.1415927f;
// What a zero period stands for: without it the curve divides by zero and
// every eased position turns into NaN.
constexpr float kDefaultElasticPeriod = 0.45f;

float usablePeriod(float period) { return period == 0.0f ? kDefaultElasticPeriod : period; }
}  // namespace

float powerIn(float t, float rate) { return std::pow(t, rate); }

// Undoes powerIn at the same rate: with rate 2, 0.25 gives 0.5.
float powerOut(float t, float rate) { return std::pow(t, 1.0f / rate); }

float powerInOut(float t, float rate) {
    float x = t * 2.0f;
    if (x < 1.0f) return 0.5f * std::pow(x, rate);
    return 1.0f - 0.5f * std::pow(2.0f - x, rate);
}

float elasticIn(float t, float period) {
    // The exponential is still 2^-10 at its far end, so the formula alone would miss the exact end
    // value.
    if (t == 0.0f || t == 1.0f) return t;
    float p = usablePeriod(period);
    float u = t - 1.0f;
    return std::exp2(10.0f * u) * std::sin((u - p * 0.25f) * (-kPi) * 2.0f / p);
}

float elasticOut(float t, float period) {
    if (t == 0.0f || t == 1.0f) return t;
    float p = usablePeriod(period);
    return std::exp2(-10.0f * t) * std::sin((t - p * 0.25f) * kPi * 2.0f / p) + 1.0f;
}

float elasticInOut(float t, float period) {
    if (t == 0.0f || t == 1.0f) return t;
    float u = t * 2.0f - 1.0f;
    float p = usablePeriod(period);
    // The quarter-period shift makes the sine -1 at u = 0, so both halves meet at 0.5.
    float s = p * 0.25f;
    if (u < 0.0f) return -0.5f * std::exp2(10.0f * u) * std::sin((u - s) * kPi * 2.0f / p);
    return std::exp2(-10.0f * u) * std::sin((u - s) * kPi * 2.0f / p) * 0.5f + 1.0f;
}

float bounceTime(float t) {
    double d = t;
    if (d < 1.0 / 2.75) return 7.5625f * t * t;
    if (d < 2.0 / 2.75) {
        // Centred on its low point of 0.75; at either edge u is 0.5 / 2.75 in size, which adds
        // 0.25 and returns the arc to 1.
        float u = t - 1.5f / 2.75f;
        return 7.5625f * u * u + 0.75f;
    }
    if (d < 2.5 / 2.75) {
        float u = t - 2.25f / 2.75f;
        return 7.5625f * u * u + 0.9375f;
    }
    float u = t - 2.625f / 2.75f;
    return 7.5625f * u * u + 0.984375f;
}

float bounceIn(float t) { return 1.0f - bounceTime(1.0f - t); }

float bounceOut(float t) { return bounceTime(t); }

float bounceInOut(float t) {
    if (t < 0.5f) return (1.0f - bounceTime(1.0f - t * 2.0f)) * 0.5f;
    return bounceTime(t * 2.0f - 1.0f) * 0.5f + 0.5f;
}

float backIn(float t) { return t * t * (2.70158f * t - 1.70158f); }

float backOut(float t) {
    float u = t - 1.0f;
    return u * u * (2.70158f * u + 1.70158f) + 1.0f;
}

float backInOut(float t) {
    float x = t * 2.0f;
    // The two constants differ by 1, so both halves give 0.5 at x = 1.
    if (x < 1.0f) return x * x * (3.5949094f * x - 2.5949094f) * 0.5f;
    float u = x - 2.0f;
    return u * u * (3.5949094f * u + 2.5949094f) * 0.5f + 1.0f;
}

}  // namespace engine::easing
