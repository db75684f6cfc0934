#pragma once
// Where a single-precision accumulator stands after many equal additions. The stroke walk moves
// its position, pressure and distance by repeated float additions, and a recording replays only if
// every dab lands where those additions put it; a walk that passes far outside the paper may take
// millions of steps that lay nothing. These routines give the exact value after n steps without
// taking them one by one: inside one binade every addition rounds to the same multiple of the
// binade's unit, so a whole run of them is one multiplication.

#include <cstdint>

// a after n times a := a + delta in float arithmetic (round to nearest, ties to even).
float AccumulateFloat(float a, float delta, uint64_t n);

// The same by taking every step; the definition the fast form must match.
float AccumulateFloatReference(float a, float delta, uint64_t n);

// True when a + delta == a: the accumulator has stopped moving and never moves again.
inline bool FloatStepIsStuck(float a, float delta) { return a + delta == a; }
