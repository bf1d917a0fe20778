/*
 * Turns the text of the case table into a Table, then gives that data the forms a test needs. load
 * goes line by line, adding fixtures and cases as they come, and stops with an exception at a line
 * it rejects. write_fixtures puts the bytes on disk, and path_of builds names by the same scheme,
 * so both need the same dir and the writing has to come before a path is opened.
 */
#include "case_table.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace cases {

namespace {

double number(const std::string &word, int line_number)
{
    char *end = nullptr;
    double value = std::strtod(word.c_str(), &end);
    // An empty word leaves end on its terminator, as a full parse does, so it needs its own test.
    // Words such as nan, inf or 1e10 pass, which lets a case hold out-of-range arguments.
    if (word.empty() || *end != '\0')
        throw std::runtime_error("cases.txt:" + std::to_string(line_number) + ": not a number: " + word);
    return value;
}

} // namespace

Table load(const std::string &path)
{
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("cannot open " + path);
    Table table;
    std::string line;
    for (int line_number = 1; std::getline(in, line); line_number++) {
        std::istringstream words(line);
        std::string kind;
        if (!(words >> kind) || kind[0] == '#')
            continue;
        auto fail = [&] { throw std::runtime_error(path + ":" + std::to_string(line_number) + ": cannot read: " + line); };
        if (kind == "file") {
            std::string name, byte;
            if (!(words >> name))
                fail();
            // The entry exists even when no bytes follow, which gives an empty fixture; a second
            // line of the same name appends to the first.
            std::vector<unsigned char> &bytes = table.files[name];
            while (words >> byte)
                bytes.push_back((unsigned char)std::stoul(byte, nullptr, 16));
        } else if (kind == "case") {
            Case c;
            std::string leads, initial, end, equals, first;
            if (!(words >> c.name >> c.file >> leads >> initial >> end >> equals >> first) || equals != "=")
                fail();
            c.leads = number(leads, line_number);
            c.initial = number(initial, line_number);
            c.end = number(end, line_number);
            // The word after the equals sign is an error keyword or the row count: "= 2 2 : 10 30
            // -20 -40" gives 2 rows, 2 columns and 4 values, lead 0 holding 10 and 30.
            if (first == "outside" || first == "open" || first == "read" || first == "range") {
                c.error = first;
            } else {
                std::string colon, value;
                c.rows = std::stol(first);
                if (!(words >> c.cols >> colon) || colon != ":")
                    fail();
                while (words >> value)
                    c.values.push_back(number(value, line_number));
                if ((long)c.values.size() != c.rows * c.cols)
                    fail();
            }
            // Only lines already read count, so a fixture must stand above its cases.
            if (c.file != "-" && c.file != "/" && !table.files.count(c.file))
                fail();
#if defined(_WIN32)
            if (c.file == "/") { // a folder does not open there
                c.error = "open";
                c.rows = c.cols = 0;
                c.values.clear();
            }
#endif
            table.cases.push_back(c);
        } else {
            fail();
        }
    }
    return table;
}

// Repeats the LEADGRAB_ texts of leadgrab.h, final newline included, so a change there is needed
// here too.
std::string message(const std::string &error)
{
    if (error == "outside")
        return "Error: Requested samples lie outside the input file.\n";
    if (error == "open")
        return "Error: Unable to open input file.\n";
    if (error == "read")
        return "Error: Unable to read input file.\n";
    if (error == "range")
        return "Error: Numeric arguments must be finite and within the 32-bit integer range.\n";
    throw std::runtime_error("no such error: " + error);
}

void write_fixtures(const Table &table, const std::string &dir)
{
    for (const auto &[name, bytes] : table.files) {
        std::ofstream out(dir + "/" + name + ".dat", std::ios::binary);
        out.write(reinterpret_cast<const char *>(bytes.data()), (std::streamsize)bytes.size());
        if (!out)
            throw std::runtime_error("cannot write fixture " + name + " in " + dir);
    }
    std::error_code failed;
    // A folder left by an earlier run is no error.
    std::filesystem::create_directory(dir + "/folder.dat", failed);
    if (failed)
        throw std::runtime_error("cannot make the folder in " + dir);
}

std::string path_of(const Case &c, const std::string &dir)
{
    // "folder" must match the directory that write_fixtures makes.
    const char *special = c.file == "-" ? "no-such-file" : c.file == "/" ? "folder" : nullptr;
    return dir + "/" + (special ? std::string(special) : c.file) + ".dat";
}

} // namespace cases
