// The shared case table (tests/cases.txt): fixtures and what every build of
// leadgrab must answer for them.
#ifndef LEADGRAB_CASE_TABLE_H
#define LEADGRAB_CASE_TABLE_H

#include <map>
#include <string>
#include <vector>

namespace cases {

struct Case {
    std::string name;
    std::string file;   // fixture name, "-" for a file that does not exist, "/" for a folder
    double leads, initial, end;
    std::string error;  // "outside", "open", "read", "range"; empty when a matrix is expected
    long rows = 0, cols = 0;
    std::vector<double> values; // column-major
};

struct Table {
    std::map<std::string, std::vector<unsigned char>> files;
    std::vector<Case> cases;
};

// Reads the table; throws std::runtime_error naming the line it cannot read.
Table load(const std::string &path);

// The text that the gateway hands the host's error call for an error keyword.
std::string message(const std::string &error);

// Writes every fixture, and the folder, into `dir` (which must exist); returns
// the path that a case's FILE names there ("-" gives a path that does not exist).
void write_fixtures(const Table &table, const std::string &dir);
std::string path_of(const Case &c, const std::string &dir);

} // namespace cases

#endif
