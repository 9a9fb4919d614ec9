/*
 * breeding_settings.h - the thirteen breeding settings, declared once.
 *
 * A setting is a field of both records, a field of the population image,
 * a default for a new population, an acceptance rule and the status a
 * setter refuses a value with.  TESMO_BREEDING_SETTINGS lists them, one
 * line each, and every reader is made from that list: MakePopulation's
 * defaults (SetDefaultSettings), the setters' tests and stores
 * (StoreSetting, evolution/settings.cpp), the image's writer, checker and
 * loader (image_save.cpp, image_load.cpp, which call StoreSetting too) and
 * the walk of tests/unit/settings_records.cpp.  A rule widened here is
 * widened for the setter and for the loader at once, so an image saved
 * with a newly accepted value loads.
 *
 * A setting's value type is the type of its setter's argument:
 *   int16_t  a kind or a count: 16 bits in the image (two's complement),
 *            widened into the record's field as the setter stores it;
 *   float    a probability or a factor: the 32-bit pattern in the image,
 *            stored as received.
 * The rules are single-precision acceptance tests: -0.0 passes a bound
 * closed at 0 and is stored as received, an open bound refuses both zeros,
 * and NaN and infinities pass none.
 */
#ifndef TESMO_POPULATION_BREEDING_SETTINGS_H
#define TESMO_POPULATION_BREEDING_SETTINGS_H

#include <cstdint>
#include <type_traits>

#include "tesmo32.h"
#include "limits.h"
#include "assertions.h"
#include "population/record.h"
#include "population/slot.h"

namespace tesmo {

/* ---- The acceptance rules ------------------------------------------------- */

/* 0 <= v <= 1 */
constexpr bool ClosedUnit(float v) { return v >= 0.0f && v <= 1.0f; }
/* 0 < v <= 1 */
constexpr bool OpenUnit(float v) { return v > 0.0f && v <= 1.0f; }
/* 1 < v <= 100: the best individual's expected share of the wheel. */
constexpr bool ScalingRange(float v) { return v > 1.0f && v <= 100.0f; }
/* A kind with two meanings, 0 and 1. */
constexpr bool ZeroOrOne(int16_t v) { return v == 0 || v == 1; }
/* The one crossover kind there is. */
constexpr bool OnlyOne(int16_t v) { return v == 1; }
/* 0..32767: a number of generations. */
constexpr bool NotNegative(int16_t v) { return v >= 0; }

/* ---- The list ---------------------------------------------------------------
 * X(field of PopulationRecord, value type, offset in the image header,
 *   default, acceptance rule, refusal status), grouped by setter in the
 * order of its arguments: SetStrategy, SetOperators, SetDiversity,
 * SetEnumOperators, SetExtinction.  The image offsets are docs/format.md's. */
#define TESMO_BREEDING_SETTINGS(X)                                                                 \
    X(strategy, int16_t, 30, 1, ZeroOrOne, StatusBadStrategy)                                      \
    X(generationGap, float, 36, 1.0f, OpenUnit, StatusBadGenerationGap)                            \
    X(scalingMultiple, float, 40, 2.0f, ScalingRange, StatusBadScaling)                            \
    X(crossoverKind, int16_t, 32, 1, OnlyOne, StatusBadCrossoverKind)                              \
    X(crossoverProbability, float, 44, 0.8f, ClosedUnit, StatusBadCrossoverProbability)            \
    X(mutationProbability, float, 48, 0.02f, ClosedUnit, StatusBadMutationProbability)             \
    X(diversityProbability, float, 60, 0.0f, ClosedUnit, StatusBadDiversityProbability)            \
    X(diversityAmplitude, float, 64, 0.0f, ClosedUnit, StatusBadDiversityAmplitude)                \
    X(enumOperatorKind, int16_t, 34, 1, ZeroOrOne, StatusBadEnumOperatorKind)                      \
    X(enumCrossoverProbability, float, 52, 0.7f, OpenUnit, StatusBadEnumCrossoverProbability)      \
    X(enumMutationProbability, float, 56, 0.0f, ClosedUnit, StatusBadEnumMutationProbability)      \
    X(extinctionThreshold, int16_t, 28, kExtinctionOff, NotNegative, StatusBadExtinctionThreshold) \
    X(extinctionRate, float, 68, 0.0f, ClosedUnit, StatusBadExtinctionRate)

/* ---- What is made from it ------------------------------------------------- */

enum class Setting : int {
#define TESMO_SETTING_ID(field, ...) field,
    TESMO_BREEDING_SETTINGS(TESMO_SETTING_ID)
#undef TESMO_SETTING_ID
};

#define TESMO_SETTING_ONE(...) +1
constexpr int kSettingCount = 0 TESMO_BREEDING_SETTINGS(TESMO_SETTING_ONE);
#undef TESMO_SETTING_ONE

/* Everything about one setting, for the code that walks them all. */
template <Setting S> struct SettingOf;

#define TESMO_SETTING_TRAITS(field_, type, at, initial, rule, refusal)                             \
    template <> struct SettingOf<Setting::field_> {                                                \
        using Value = type;                                                                        \
        static constexpr Setting kId = Setting::field_;                                            \
        static constexpr const char *kName = #field_;                                              \
        static constexpr uint32_t kImageOffset = at;                                               \
        static constexpr Value kDefault = initial;                                                 \
        static constexpr StatusCode kRefusal = refusal;                                            \
        static constexpr bool Accepts(Value v) { return rule(v); }                                 \
        static auto &Field(PopulationRecord &r) { return r.field_; }                               \
        static const auto &Field(const PopulationRecord &r) { return r.field_; }                   \
    };
TESMO_BREEDING_SETTINGS(TESMO_SETTING_TRAITS)
#undef TESMO_SETTING_TRAITS

/* Calls f(SettingOf<S>{}) for every setting, in the list's order. */
template <class F> constexpr void ForEachSetting(F &&f) {
#define TESMO_SETTING_VISIT(field, ...) f(SettingOf<Setting::field>{});
    TESMO_BREEDING_SETTINGS(TESMO_SETTING_VISIT)
#undef TESMO_SETTING_VISIT
}

/* A setting's value as its record field holds it, in the value type. */
template <class S> typename S::Value SettingValue(const PopulationRecord &r) {
    return (typename S::Value)S::Field(r);
}

/* The one test and store of a setting: refuses v with the setting's
 * status, or writes it into both records of population p (widened to the
 * record's field) and returns StatusOk.  The setters call it for each
 * argument in turn; the loader for every setting of a checked image. */
template <Setting Id> StatusCode StoreSetting(int p, typename SettingOf<Id>::Value v) {
    using S = SettingOf<Id>;
    if (!S::Accepts(v)) return S::kRefusal;
    using FieldType = std::remove_cvref_t<decltype(S::Field(CurrentRecord(p)))>;
    S::Field(CurrentRecord(p)) = (FieldType)v;
    S::Field(NextRecord(p)) = (FieldType)v;
    TESMO_ASSERT(RecordsAgree(p));
    return StatusOk;
}

/* A setter's arguments, read and stored one at a time in argument order
 * through StoreSetting: the first refusal ends the call, and the settings
 * before it stay stored.  Each argument is read only when its turn comes. */
template <Setting... Ids>
StatusCode StoreSettings(int p, const typename SettingOf<Ids>::Value *...values) {
    StatusCode status = StatusOk;
    (void)(((status = StoreSetting<Ids>(p, *values)) == StatusOk) && ...);
    return status;
}

/* Every setting of r at its default (a new population). */
inline void SetDefaultSettings(PopulationRecord &r) {
    ForEachSetting([&r](auto s) {
        using S = decltype(s);
        using FieldType = std::remove_cvref_t<decltype(S::Field(r))>;
        S::Field(r) = (FieldType)S::kDefault;
    });
}

} // namespace tesmo

#endif
