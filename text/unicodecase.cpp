#include "text/unicodecase.h"

#include "text/utf8.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <span>
#include <utility>

namespace text {
namespace {

// Code points first, first + stride, ... (count of them) each move by delta; those a stride of two passes
// over are unchanged.
struct CaseRun {
    char32_t first;
    std::uint16_t count;
    std::uint16_t stride;
    std::int32_t delta;
};

// A code point that becomes more than one code point.
struct CaseSpecial {
    char32_t codePoint;
    std::uint8_t size;
    char16_t units[4];
};

struct SpaceRange {
    char32_t first;
    char32_t last;
};

#include "text/unicodecase_table.inc"

// The ASCII shortcuts below stand for the tables' first entries; a regenerated table that moves them
// stops the build here.
static_assert(kLowerRuns[0].first == u'A' && kLowerRuns[0].count == 26 && kLowerRuns[0].stride == 1 &&
              kLowerRuns[0].delta == 0x20 && kLowerRuns[1].first >= 0x80 &&
              kLowerSpecials[0].codePoint >= 0x80);
static_assert(kFoldedRuns[0].first == u'A' && kFoldedRuns[0].count == 26 && kFoldedRuns[0].stride == 1 &&
              kFoldedRuns[0].delta == 0x20 && kFoldedRuns[1].first >= 0x80 &&
              kFoldedSpecials[0].codePoint >= 0x80);
static_assert(kSpaceRanges[0].first == 0x09 && kSpaceRanges[0].last == 0x0D &&
              kSpaceRanges[1].first == u' ' && kSpaceRanges[1].last == u' ' && kSpaceRanges[2].first >= 0x80);

const CaseSpecial *findSpecial(std::span<const CaseSpecial> specials, char32_t codePoint) {
    const auto it = std::lower_bound(specials.begin(), specials.end(), codePoint,
                                     [](const CaseSpecial &s, char32_t cp) { return s.codePoint < cp; });
    return it != specials.end() && it->codePoint == codePoint ? &*it : nullptr;
}

char32_t mapByRuns(std::span<const CaseRun> runs, char32_t codePoint) {
    const auto it = std::upper_bound(runs.begin(), runs.end(), codePoint,
                                     [](char32_t cp, const CaseRun &r) { return cp < r.first; });
    if (it == runs.begin())
        return codePoint;
    const CaseRun &run = *std::prev(it);
    const char32_t offset = codePoint - run.first;
    if (offset % run.stride != 0 || offset / run.stride >= run.count)
        return codePoint;
    return static_cast<char32_t>(static_cast<std::int32_t>(codePoint) + run.delta);
}

bool isHighSurrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(char32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// A unit's converted form looked up directly (kNotOneUnit for the units that go the long way): folding an
// article's words converts each of its units, and searching the runs for each was most of the time an
// import spent folding.
using DirectUnits = std::array<char16_t, 0x10000>;

DirectUnits directUnits(std::span<const CaseRun> runs, std::span<const CaseSpecial> specials) {
    DirectUnits units;
    for (std::size_t unit = 0; unit < units.size(); ++unit)
        units[unit] = char16_t(unit);
    // As mapByRuns reads them: a code point belongs to the last run that begins at or before it.
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const char32_t limit = r + 1 < runs.size() ? runs[r + 1].first : 0x110000;
        for (std::size_t k = 0; k < runs[r].count; ++k) {
            const char32_t codePoint = runs[r].first + char32_t(k * runs[r].stride);
            if (codePoint >= limit || codePoint >= units.size())
                break;
            const char32_t mapped = char32_t(std::int32_t(codePoint) + runs[r].delta);
            units[codePoint] =
                mapped < 0x10000 && !(mapped >= 0xD800 && mapped <= 0xDFFF) ? char16_t(mapped) : kNotOneUnit;
        }
    }
    for (const CaseSpecial &special : specials)
        if (special.codePoint < units.size())
            units[special.codePoint] = kNotOneUnit;
    for (char32_t unit = 0xD800; unit <= 0xDFFF; ++unit)
        units[unit] = kNotOneUnit;
    return units;
}

struct CaseTables {
    std::span<const CaseRun> runs;
    std::span<const CaseSpecial> specials;
    const DirectUnits &direct;

    bool changes(char32_t codePoint) const {
        if (codePoint < 0x80)
            return codePoint >= u'A' && codePoint <= u'Z';
        return findSpecial(specials, codePoint) != nullptr || mapByRuns(runs, codePoint) != codePoint;
    }

    void append(std::u16string &out, char32_t codePoint) const {
        if (codePoint < 0x80)
            out.push_back(
                static_cast<char16_t>(codePoint >= u'A' && codePoint <= u'Z' ? codePoint + 0x20 : codePoint));
        else if (const CaseSpecial *special = findSpecial(specials, codePoint))
            out.append(special->units, special->size);
        else
            appendUtf16(out, mapByRuns(runs, codePoint));
    }
};

// The code point at s[i] and its length in units; a lone surrogate reads as U+FFFD, as Qt's string
// iterator reads it.
std::pair<char32_t, std::size_t> codePointAt(std::u16string_view s, std::size_t i) {
    const char32_t unit = s[i];
    if (isHighSurrogate(unit) && i + 1 < s.size() && isLowSurrogate(s[i + 1]))
        return {0x10000 + ((unit - 0xD800) << 10) + (s[i + 1] - 0xDC00), 2};
    if (isHighSurrogate(unit) || isLowSurrogate(unit))
        return {0xFFFD, 1};
    return {unit, 1};
}

// Qt's way, lone surrogates included: high surrogates at the very end are never looked at; up to the
// first code point that changes the string is copied as it is; from there on every code point is
// converted, and a lone surrogate, read as U+FFFD, is written as U+FFFD. Appends to `out`.
void appendConverted(std::u16string &out, std::u16string_view s, const CaseTables &tables) {
    // ASCII text (setting names, most keys) changes only in A-Z, in both tables: no table search and no
    // surrogates to look for. Settings lookups fold their names on every call.
    if (std::all_of(s.begin(), s.end(), [](char16_t unit) { return unit < 0x80; })) {
        const std::size_t at = out.size();
        out.append(s);
        for (std::size_t k = at; k < out.size(); ++k)
            if (out[k] >= u'A' && out[k] <= u'Z')
                out[k] = static_cast<char16_t>(out[k] + 0x20);
        return;
    }
    std::size_t end = s.size();
    while (end > 0 && isHighSurrogate(s[end - 1]))
        --end;
    const std::u16string_view body = s.substr(0, end);
    std::size_t i = 0;
    while (i < body.size()) {
        const char16_t unit = body[i];
        const char16_t direct = tables.direct[unit];
        if (direct == unit) {
            ++i;
            continue;
        }
        if (direct != kNotOneUnit)
            break;
        const auto [codePoint, length] = codePointAt(body, i);
        if (tables.changes(codePoint))
            break;
        i += length;
    }
    out.append(s.substr(0, i));
    if (i == body.size()) {
        out.append(s.substr(i));
        return;
    }
    out.reserve(out.size() + (s.size() - i) + 8);
    while (i < body.size()) {
        const char16_t unit = body[i];
        if (const char16_t direct = tables.direct[unit]; direct != kNotOneUnit || unit == kNotOneUnit) {
            out.push_back(direct);
            ++i;
            continue;
        }
        const auto [codePoint, length] = codePointAt(body, i);
        tables.append(out, codePoint);
        i += length;
    }
    out.append(s.substr(end));
}

} // namespace

const std::array<char16_t, 0x10000> &lowerUnits() {
    static const DirectUnits direct = directUnits(kLowerRuns, kLowerSpecials);
    return direct;
}

std::u16string toLower(std::u16string_view s) {
    std::u16string out;
    appendConverted(out, s, CaseTables{kLowerRuns, kLowerSpecials, lowerUnits()});
    return out;
}

std::u16string toCaseFolded(std::u16string_view s) {
    std::u16string out;
    appendCaseFolded(out, s);
    return out;
}

void appendCaseFolded(std::u16string &out, std::u16string_view s) {
    static const DirectUnits direct = directUnits(kFoldedRuns, kFoldedSpecials);
    appendConverted(out, s, CaseTables{kFoldedRuns, kFoldedSpecials, direct});
}

bool isSpace(char32_t codePoint) {
    if (codePoint < 0x80)
        return codePoint == u' ' || (codePoint >= 0x09 && codePoint <= 0x0D);
    const auto it = std::upper_bound(std::begin(kSpaceRanges), std::end(kSpaceRanges), codePoint,
                                     [](char32_t cp, const SpaceRange &r) { return cp < r.first; });
    return it != std::begin(kSpaceRanges) && codePoint <= std::prev(it)->last;
}

std::u16string_view trimmed(std::u16string_view s) {
    std::size_t begin = 0;
    std::size_t end = s.size();
    while (begin < end && isSpace(s[begin]))
        ++begin;
    while (end > begin && isSpace(s[end - 1]))
        --end;
    return s.substr(begin, end - begin);
}

} // namespace text
