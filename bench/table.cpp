// The one table make bench prints.
#include "table.h"

std::string fixed(double value, int decimals)
{
    // NAN marks a figure that was not measured, and it survives division, so a ratio with a
    // missing operand also prints as a dash.
    if (std::isnan(value))
        return "–";
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string mark(bool met) { return met ? "yes" : "**no**"; }

void print_table(const std::vector<Row> &rows, FILE *to)
{
    std::fprintf(to, "| side | data | leads | start | samples | reader ns/sample | floor ns/sample | reference ns/sample "
                     "| gateway ns/sample | reader ÷ floor | reference ÷ reader | instructions/sample reader · floor · "
                     "reference | peak memory ÷ result reader · floor | targets |\n");
    std::fprintf(to, "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    // The arguments must keep the order of the fourteen headings above. Both ratios are computed
    // here: reader 1.5, floor 1.2 and reference 6 give 1.25 and 4.0. The strings from fixed live
    // until the call ends, so their c_str pointers stay valid.
    for (const Row &r : rows)
        std::fprintf(to, "| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", r.side.c_str(),
                     r.data.c_str(), r.leads.c_str(), r.start.c_str(), r.samples.c_str(), fixed(r.reader, 2).c_str(),
                     fixed(r.floor, 2).c_str(), fixed(r.reference, 2).c_str(), fixed(r.gateway, 2).c_str(),
                     fixed(r.reader / r.floor, 2).c_str(), fixed(r.reference / r.reader, 1).c_str(),
                     r.instructions.c_str(), r.peak.c_str(), r.targets.c_str());
}
