#pragma once
// Movement candidates: an AI object's provider gives them, a navigation test
// context judges them. What a candidate holds is theirs to agree on.

#include <cstdint>

struct zefVector4;

struct NavigationCandidate;

class AICandidateProvider {
public:
    virtual ~AICandidateProvider() = default;
    // Writes a candidate for the scale and variant, or null.
    virtual void GetCandidate(const NavigationCandidate** out, float scale, int32_t variant) = 0;
};

class CandidateTestContext {
public:
    virtual ~CandidateTestContext() = default;
    // Whether the candidate passes at the position within the two limits.
    virtual bool TestCandidate(const zefVector4& position, const NavigationCandidate* candidate, float firstLimit,
                               float secondLimit) = 0;
};
